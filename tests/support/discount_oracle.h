#pragma once

// The reference the tests compare the discount calculation against, on GMP's
// exact rationals, so it shares no arithmetic with the program's own decimal:
//
//   D = A - (A / k) * R, k = 10 (tenths) or 100 (per cent)
//   truncate: N = floor(D)        half up: N = floor(D + 1/2)
//   discount = A - N

#include "discount.h"

#include <gmpxx.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velkor::test {

struct OracleDiscount
{
    std::string afterDiscount;
    std::string discount;
};

// A canonical decimal text ("[-]digits[.digits]", as ExactDecimal::fromString
// reads it) as an exact rational.
inline mpq_class rationalFromText(std::string_view text)
{
    const bool isNegative = text.starts_with('-');
    if (isNegative) {
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    std::string digits(text.substr(0, point));
    std::size_t fractionDigits = 0;
    if (point != std::string_view::npos) {
        fractionDigits = text.size() - point - 1;
        digits += text.substr(point + 1);
    }
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        throw std::invalid_argument("discount oracle: not a canonical decimal text");
    }
    mpz_class denominator;
    // GMP takes an unsigned long, 32 bits on Windows; a text is far shorter.
    mpz_ui_pow_ui(denominator.get_mpz_t(), 10, static_cast<unsigned long>(fractionDigits));
    mpq_class value(mpz_class(digits, 10), denominator);
    value.canonicalize();
    return isNegative ? mpq_class(-value) : value;
}

// How many digits after the point a finite decimal needs.
inline std::size_t decimalPlaces(const mpq_class &value)
{
    mpz_class rest = value.get_den();
    const std::size_t twos =
        mpz_remove(rest.get_mpz_t(), rest.get_mpz_t(), mpz_class(2).get_mpz_t());
    const std::size_t fives =
        mpz_remove(rest.get_mpz_t(), rest.get_mpz_t(), mpz_class(5).get_mpz_t());
    if (rest != 1) {
        throw std::invalid_argument("discount oracle: not a finite decimal");
    }
    return std::max(twos, fives);
}

// Significant digits before the point ("0.5" has none).
inline std::size_t integerDigits(const mpq_class &value)
{
    const mpz_class whole = abs(value.get_num()) / value.get_den();
    return whole == 0 ? 0 : whole.get_str().size();
}

inline mpz_class floorOf(const mpq_class &value)
{
    mpz_class whole;
    mpz_fdiv_q(whole.get_mpz_t(), value.get_num_mpz_t(), value.get_den_mpz_t());
    return whole;
}

// The plain form ExactDecimal::toString writes: no trailing fractional zeros,
// "0" for zero, '-' for negatives.
inline std::string decimalText(const mpq_class &value)
{
    const std::size_t places = decimalPlaces(value);
    mpz_class scale;
    mpz_ui_pow_ui(scale.get_mpz_t(), 10, static_cast<unsigned long>(places));
    const mpz_class scaled = abs(value.get_num()) * scale / value.get_den();
    std::string digits = scaled.get_str();
    if (digits.size() <= places) {
        digits.insert(0, places + 1 - digits.size(), '0');
    }
    if (places > 0) {
        digits.insert(digits.size() - places, 1, '.');
    }
    return value < 0 ? "-" + digits : digits;
}

// The exact discount for canonical decimal texts; nothing when the amount has
// more significant digits than the calculation accepts.
inline std::optional<OracleDiscount> oracleDiscount(std::string_view amount, DiscountMethod method,
                                                    std::string_view rate, RoundingRule rounding)
{
    const mpq_class a = rationalFromText(amount);
    const mpq_class r = rationalFromText(rate);
    if (integerDigits(a) > static_cast<std::size_t>(kMaxAmountIntegerDigits) ||
        decimalPlaces(a) > static_cast<std::size_t>(kMaxAmountFractionDigits)) {
        return std::nullopt;
    }
    const mpq_class k = method == DiscountMethod::Tenths ? 10 : 100;
    const mpq_class d = a - (a / k) * r;
    const mpz_class n =
        floorOf(rounding == RoundingRule::HalfUp ? mpq_class(d + mpq_class(1, 2)) : d);
    return OracleDiscount{n.get_str(), decimalText(a - n)};
}

} // namespace velkor::test
