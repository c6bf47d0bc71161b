#pragma once

// A deliberately plain reference for the discount calculation, for tests to
// compare the real implementation against. It shares no code with it: numbers
// are vectors of decimal digits, the amount and the rate are fractions over
// powers of ten, and the result is one fraction rounded by long division.
//
//   A = a / 10^p, R = r / 10^q, k = 10 (tenths) or 100 (per cent)
//   D = A - (A / k) * R = (a * k * 10^q - a * r) / (k * 10^(p + q))
//   truncate: N = floor(D)        half up: N = floor((2 * num + den) / (2 * den))
//   discount = A - N
//
// The long division is quadratic in the length of the numbers and slow for
// rates of many thousand digits; keep the inputs of comparisons short.

#include "discount.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velkor::test {

struct OracleDiscount
{
    std::string afterDiscount;
    std::string discount;
};

namespace oracle_detail {

// A non-negative whole number, least significant digit first, no leading
// zeros; zero is the empty vector.
using Digits = std::vector<int>;

inline void trim(Digits &n)
{
    while (!n.empty() && n.back() == 0) {
        n.pop_back();
    }
}

inline Digits fromText(std::string_view digits)
{
    Digits n;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        n.push_back(*it - '0');
    }
    trim(n);
    return n;
}

inline Digits fromSmall(int value)
{
    Digits n;
    for (; value > 0; value /= 10) {
        n.push_back(value % 10);
    }
    return n;
}

inline int compare(const Digits &a, const Digits &b)
{
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    for (std::size_t i = a.size(); i-- > 0;) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    return 0;
}

inline Digits add(const Digits &a, const Digits &b)
{
    Digits sum;
    int carry = 0;
    for (std::size_t i = 0; i < std::max(a.size(), b.size()) || carry != 0; ++i) {
        const int digit = (i < a.size() ? a[i] : 0) + (i < b.size() ? b[i] : 0) + carry;
        sum.push_back(digit % 10);
        carry = digit / 10;
    }
    trim(sum);
    return sum;
}

// a - b, for a >= b.
inline Digits subtract(const Digits &a, const Digits &b)
{
    Digits difference;
    int borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        int digit = a[i] - (i < b.size() ? b[i] : 0) - borrow;
        borrow = digit < 0 ? 1 : 0;
        difference.push_back(digit + 10 * borrow);
    }
    trim(difference);
    return difference;
}

inline Digits multiply(const Digits &a, const Digits &b)
{
    if (a.empty() || b.empty()) {
        return {};
    }
    std::vector<long long> columns(a.size() + b.size(), 0);
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (std::size_t j = 0; j < b.size(); ++j) {
            columns[i + j] += a[i] * b[j];
        }
    }
    Digits product;
    long long carry = 0;
    for (long long column : columns) {
        carry += column;
        product.push_back(static_cast<int>(carry % 10));
        carry /= 10;
    }
    for (; carry > 0; carry /= 10) {
        product.push_back(static_cast<int>(carry % 10));
    }
    trim(product);
    return product;
}

inline Digits timesPowerOfTen(const Digits &n, std::size_t power)
{
    if (n.empty()) {
        return n;
    }
    Digits shifted(power, 0);
    shifted.insert(shifted.end(), n.begin(), n.end());
    return shifted;
}

// Quotient and remainder of a / b for b > 0, by schoolbook long division.
inline std::pair<Digits, Digits> divide(const Digits &a, const Digits &b)
{
    Digits quotient(a.size(), 0);
    Digits remainder;
    for (std::size_t i = a.size(); i-- > 0;) {
        remainder.insert(remainder.begin(), a[i]);
        trim(remainder);
        while (compare(remainder, b) >= 0) {
            remainder = subtract(remainder, b);
            ++quotient[i];
        }
    }
    trim(quotient);
    return {quotient, remainder};
}

struct Signed
{
    bool negative = false; // never set for zero
    Digits magnitude;
};

inline Signed makeSigned(bool negative, Digits magnitude)
{
    return Signed{negative && !magnitude.empty(), std::move(magnitude)};
}

inline Signed add(const Signed &a, const Signed &b)
{
    if (a.negative == b.negative) {
        return makeSigned(a.negative, add(a.magnitude, b.magnitude));
    }
    if (compare(a.magnitude, b.magnitude) >= 0) {
        return makeSigned(a.negative, subtract(a.magnitude, b.magnitude));
    }
    return makeSigned(b.negative, subtract(b.magnitude, a.magnitude));
}

inline Signed negated(const Signed &a)
{
    return makeSigned(!a.negative, a.magnitude);
}

inline Signed multiply(const Signed &a, const Signed &b)
{
    return makeSigned(a.negative != b.negative, multiply(a.magnitude, b.magnitude));
}

// floor(a / b) for b > 0.
inline Signed floorDivide(const Signed &a, const Digits &b)
{
    auto [quotient, remainder] = divide(a.magnitude, b);
    if (a.negative && !remainder.empty()) {
        quotient = add(quotient, Digits{1});
    }
    return makeSigned(a.negative, quotient);
}

// A canonical decimal text as numerator / 10^fractionDigits.
struct Fraction
{
    Signed numerator;
    std::size_t fractionDigits = 0;
    std::size_t significantIntegerDigits = 0;
    std::size_t significantFractionDigits = 0;
};

inline Fraction parse(std::string_view text)
{
    Fraction f;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) {
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    const std::string_view integerPart = text.substr(0, point);
    const std::string_view fractionPart =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    const auto allDigits = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if ((integerPart.empty() && fractionPart.empty()) || !allDigits(integerPart) ||
        !allDigits(fractionPart)) {
        throw std::invalid_argument("discount oracle: not a canonical decimal text");
    }
    f.numerator =
        makeSigned(negative, fromText(std::string(integerPart) + std::string(fractionPart)));
    f.fractionDigits = fractionPart.size();
    const std::size_t firstNonZero = integerPart.find_first_not_of('0');
    f.significantIntegerDigits =
        firstNonZero == std::string_view::npos ? 0 : integerPart.size() - firstNonZero;
    const std::size_t lastNonZero = fractionPart.find_last_not_of('0');
    f.significantFractionDigits = lastNonZero == std::string_view::npos ? 0 : lastNonZero + 1;
    return f;
}

// numerator / 10^fractionDigits written in the plain canonical form.
inline std::string print(const Signed &numerator, std::size_t fractionDigits)
{
    std::string digits;
    for (auto it = numerator.magnitude.rbegin(); it != numerator.magnitude.rend(); ++it) {
        digits += static_cast<char>('0' + *it);
    }
    if (digits.size() <= fractionDigits) {
        digits.insert(0, fractionDigits + 1 - digits.size(), '0');
    }
    std::string text = digits.substr(0, digits.size() - fractionDigits);
    std::string fraction = digits.substr(digits.size() - fractionDigits);
    while (!fraction.empty() && fraction.back() == '0') {
        fraction.pop_back();
    }
    if (!fraction.empty()) {
        text += '.' + fraction;
    }
    if (numerator.negative) {
        text.insert(0, 1, '-');
    }
    return text;
}

} // namespace oracle_detail

// The exact discount for canonical decimal texts (as ExactDecimal::fromString
// reads them); nothing when the amount has more significant digits than the
// calculation accepts.
inline std::optional<OracleDiscount> oracleDiscount(std::string_view amount, DiscountMethod method,
                                                    std::string_view rate, RoundingRule rounding)
{
    using namespace oracle_detail;
    const Fraction a = parse(amount);
    const Fraction r = parse(rate);
    if (a.significantIntegerDigits > static_cast<std::size_t>(kMaxAmountIntegerDigits) ||
        a.significantFractionDigits > static_cast<std::size_t>(kMaxAmountFractionDigits)) {
        return std::nullopt;
    }
    const Digits k = fromSmall(method == DiscountMethod::Tenths ? 10 : 100);

    const Signed kTimesPowerOfTen = makeSigned(false, timesPowerOfTen(k, r.fractionDigits));
    Signed numerator = multiply(a.numerator, add(kTimesPowerOfTen, negated(r.numerator)));
    Digits denominator = timesPowerOfTen(k, a.fractionDigits + r.fractionDigits);
    if (rounding == RoundingRule::HalfUp) {
        numerator = add(multiply(numerator, makeSigned(false, fromSmall(2))),
                        makeSigned(false, denominator));
        denominator = multiply(denominator, fromSmall(2));
    }
    const Signed n = floorDivide(numerator, denominator);

    const Signed nOverPowerOfTen =
        makeSigned(n.negative, timesPowerOfTen(n.magnitude, a.fractionDigits));
    const Signed discount = add(a.numerator, negated(nOverPowerOfTen));
    return OracleDiscount{print(n, 0), print(discount, a.fractionDigits)};
}

} // namespace velkor::test
