/*
 * Does exact decimal arithmetic on numbers held as a sign, a magnitude and a scale, where the
 * value is the magnitude divided by 10^scale. The magnitude is a vector of base 10^9 limbs, least
 * significant first, and zero is the empty vector. Parsing and the arithmetic operators produce
 * raw limbs and pass them to fromParts, which brings them to one canonical form. Equality,
 * ordering, isInteger and floor depend on that form, so a new operation should build its result
 * there too. The helpers at the top know only magnitudes; signs and scales are settled by their
 * callers.
 */
#include "exact_decimal.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <stdexcept>

namespace velkor {

namespace {

using Limbs = std::vector<std::uint32_t>;

// At this base a limb holds nine whole decimal digits, the sum of two limbs and a carry fits in 32
// bits, and a product of two limbs fits in 64.
constexpr std::uint32_t kBase = 1'000'000'000;
constexpr int kLimbDigits = 9;
constexpr std::uint32_t kPowersOfTen[] = {
    1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000, 1'000'000'000};

// Removes zero limbs at the most significant end. Digit counting and comparison read the size and
// the top limb directly, so they need magnitudes in this form.
void trimTop(Limbs &m)
{
    while (!m.empty() && m.back() == 0) {
        m.pop_back();
    }
}

std::int64_t decimalDigitCount(const Limbs &m)
{
    if (m.empty()) {
        return 0;
    }
    int top = 1;
    while (top < kLimbDigits && m.back() >= kPowersOfTen[top]) {
        ++top;
    }
    // Every limb below the top counts as nine digits, even if it is small: limbs {5, 12} stand for
    // 12000000005, which gives 1 * 9 + 2 = 11.
    return static_cast<std::int64_t>(m.size() - 1) * kLimbDigits + top;
}

int compareMagnitudes(const Limbs &a, const Limbs &b)
{
    // With no zero limbs on top, the longer magnitude is the larger one, and only equal lengths
    // need a limb by limb look from the top down.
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

Limbs addMagnitudes(const Limbs &a, const Limbs &b)
{
    const Limbs &longer = a.size() >= b.size() ? a : b;
    const Limbs &shorter = a.size() >= b.size() ? b : a;
    Limbs sum;
    sum.reserve(longer.size() + 1);
    std::uint32_t carry = 0;
    for (std::size_t i = 0; i < longer.size(); ++i) {
        // At most 999999999 + 999999999 + 1 = 1999999999, so the sum cannot wrap and the carry is
        // 0 or 1.
        std::uint32_t digit = longer[i] + carry + (i < shorter.size() ? shorter[i] : 0);
        carry = digit >= kBase ? 1 : 0;
        sum.push_back(digit - carry * kBase);
    }
    if (carry != 0) {
        sum.push_back(carry);
    }
    return sum;
}

// a - b for a >= b.
Limbs subtractMagnitudes(const Limbs &a, const Limbs &b)
{
    // Because a >= b, no borrow is left after the top limb; with the arguments swapped it would be
    // lost silently. Taking {1} from {0, 1} borrows in the low limb, giving 999999999 there and 0
    // above, which trimTop removes.
    Limbs difference;
    difference.reserve(a.size());
    std::uint32_t borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::uint32_t subtrahend = (i < b.size() ? b[i] : 0) + borrow;
        if (a[i] >= subtrahend) {
            difference.push_back(a[i] - subtrahend);
            borrow = 0;
        } else {
            difference.push_back(a[i] + kBase - subtrahend);
            borrow = 1;
        }
    }
    trimTop(difference);
    return difference;
}

// m *= factor for factor <= 10^9.
void multiplySmall(Limbs &m, std::uint32_t factor)
{
    std::uint64_t carry = 0;
    for (std::uint32_t &limb : m) {
        const std::uint64_t product = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(product % kBase);
        carry = product / kBase;
    }
    // The carry stays below 10^9, so a single extra limb is enough.
    if (carry != 0) {
        m.push_back(static_cast<std::uint32_t>(carry));
    }
}

// m /= divisor for 0 < divisor <= 10^9, truncating.
void divideSmall(Limbs &m, std::uint32_t divisor)
{
    // Long division from the top limb down. The remainder stays below the divisor, so each
    // quotient fits in one limb; what is left at the end is discarded.
    std::uint64_t remainder = 0;
    for (std::size_t i = m.size(); i-- > 0;) {
        const std::uint64_t current = remainder * kBase + m[i];
        m[i] = static_cast<std::uint32_t>(current / divisor);
        remainder = current % divisor;
    }
    trimTop(m);
}

// m * 10^digits.
Limbs shiftedUp(const Limbs &m, std::int64_t digits)
{
    // Zero must stay empty here, or the low limbs added below would turn it into a magnitude of
    // nothing but zeros.
    if (m.empty() || digits == 0) {
        return m;
    }
    // Whole groups of nine digits become zero limbs at the low end, and the rest is one small
    // multiplication: 11 digits give one zero limb and a factor of 100.
    Limbs shifted(static_cast<std::size_t>(digits / kLimbDigits), 0);
    shifted.insert(shifted.end(), m.begin(), m.end());
    multiplySmall(shifted, kPowersOfTen[digits % kLimbDigits]);
    return shifted;
}

// Schoolbook product, O(n * m) limb operations. Each step stays below
// (10^9 - 1)^2 + 2 * 10^9 < 2^64, so a 64-bit accumulator cannot overflow.
Limbs multiplyMagnitudes(const Limbs &a, const Limbs &b)
{
    if (a.empty() || b.empty()) {
        return {};
    }
    const Limbs &outer = a.size() <= b.size() ? a : b;
    const Limbs &inner = a.size() <= b.size() ? b : a;
    Limbs product(a.size() + b.size(), 0);
    for (std::size_t i = 0; i < outer.size(); ++i) {
        const std::uint64_t factor = outer[i];
        // Skipping the row is sound because its top slot, not yet written by earlier rows, already
        // holds 0.
        if (factor == 0) {
            continue;
        }
        std::uint64_t carry = 0;
        std::uint32_t *row = product.data() + i;
        for (std::size_t j = 0; j < inner.size(); ++j) {
            const std::uint64_t current = row[j] + factor * inner[j] + carry;
            row[j] = static_cast<std::uint32_t>(current % kBase);
            carry = current / kBase;
        }
        // Assigned, not added: earlier rows end one limb lower, so this slot is still untouched.
        row[inner.size()] = static_cast<std::uint32_t>(carry);
    }
    trimTop(product);
    return product;
}

std::int64_t checkedScale(std::int64_t scale)
{
    // The scale is stored as an int, so a larger one throws here instead of being cut down by the
    // cast.
    if (scale > std::numeric_limits<int>::max()) {
        throw std::overflow_error("ExactDecimal: too many fractional digits");
    }
    return scale;
}

int saturatedInt(std::int64_t value)
{
    return static_cast<int>(std::min<std::int64_t>(value, std::numeric_limits<int>::max()));
}

} // namespace

// Builds the canonical form: no zero limbs on top and no trailing zeros in the fraction. An empty
// magnitude drops the given sign and scale, so "-0" and "0.000" both become plain zero.
ExactDecimal ExactDecimal::fromParts(std::vector<std::uint32_t> limbs, std::int64_t scale,
                                     bool negative)
{
    trimTop(limbs);
    ExactDecimal value;
    if (limbs.empty()) {
        return value;
    }
    // Drop trailing fractional zeros: whole zero limbs first, then the rest
    // of the lowest limb with one short division.
    std::size_t zeroLimbs = 0;
    while (zeroLimbs < limbs.size() && limbs[zeroLimbs] == 0) {
        ++zeroLimbs;
    }
    // Only zeros behind the point may go. Limbs {0, 5} with scale 9 become {5} with scale 0, but
    // with scale 0 they mean 5000000000 and stay as they are.
    zeroLimbs = std::min<std::size_t>(zeroLimbs, static_cast<std::size_t>(scale / kLimbDigits));
    if (zeroLimbs > 0) {
        limbs.erase(limbs.begin(), limbs.begin() + static_cast<std::ptrdiff_t>(zeroLimbs));
        scale -= static_cast<std::int64_t>(zeroLimbs) * kLimbDigits;
    }
    int zeroDigits = 0;
    // 1.50 arrives as 150 with scale 2: one zero is found, the limb becomes 15 and the scale 1.
    // Eight is the most needed here, as either the lowest limb is non-zero or fewer than nine
    // fractional digits remain.
    while (zeroDigits < scale && zeroDigits < kLimbDigits - 1 &&
           limbs.front() % kPowersOfTen[zeroDigits + 1] == 0) {
        ++zeroDigits;
    }
    if (zeroDigits > 0) {
        divideSmall(limbs, kPowersOfTen[zeroDigits]);
        scale -= zeroDigits;
    }
    value.m_limbs = std::move(limbs);
    value.m_scale = static_cast<int>(checkedScale(scale));
    value.m_negative = negative;
    return value;
}

ExactDecimal ExactDecimal::fromInteger(std::int64_t value)
{
    // Through unsigned so that the most negative value has a magnitude too.
    std::uint64_t magnitude =
        value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
    Limbs limbs;
    while (magnitude != 0) {
        limbs.push_back(static_cast<std::uint32_t>(magnitude % kBase));
        magnitude /= kBase;
    }
    return fromParts(std::move(limbs), 0, value < 0);
}

// Accepts an optional minus and digits with at most one point, which may stand first or last
// (".5", "5."). Empty text, a lone "-" or ".", a plus sign, spaces, exponents and group separators
// give nothing.
std::optional<ExactDecimal> ExactDecimal::fromString(std::string_view text)
{
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) {
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    std::string_view integerPart = text.substr(0, point);
    std::string_view fractionPart =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (integerPart.empty() && fractionPart.empty()) {
        return std::nullopt;
    }
    // Bounds the number of fractional digits as well, so the scale always fits in an int.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return std::nullopt;
    }
    // Characters below '0' wrap round to large unsigned values, so one comparison checks both ends
    // of the range. A second point lands in the fraction part and is refused here.
    const auto isDigit = [](char c) { return static_cast<unsigned char>(c - '0') <= 9; };
    if (!std::all_of(integerPart.begin(), integerPart.end(), isDigit) ||
        !std::all_of(fractionPart.begin(), fractionPart.end(), isDigit)) {
        return std::nullopt;
    }

    while (!integerPart.empty() && integerPart.front() == '0') {
        integerPart.remove_prefix(1);
    }
    while (!fractionPart.empty() && fractionPart.back() == '0') {
        fractionPart.remove_suffix(1);
    }

    // Pack the digits, integer part then fraction part, into limbs from the
    // least significant end.
    const std::size_t integerDigits = integerPart.size();
    const std::size_t totalDigits = integerDigits + fractionPart.size();
    const auto digitAt = [&](std::size_t i) {
        const char c = i < integerDigits ? integerPart[i] : fractionPart[i - integerDigits];
        return static_cast<std::uint32_t>(c - '0');
    };
    Limbs limbs;
    limbs.reserve(totalDigits / kLimbDigits + 1);
    // "1234567890.5" has the digits 12345678905: the last nine make the limb 345678905, the
    // remaining "12" makes the next one, and the scale is 1.
    for (std::size_t end = totalDigits; end > 0;) {
        const std::size_t begin = end > kLimbDigits ? end - kLimbDigits : 0;
        std::uint32_t limb = 0;
        for (std::size_t i = begin; i < end; ++i) {
            limb = limb * 10 + digitAt(i);
        }
        limbs.push_back(limb);
        end = begin;
    }
    return fromParts(std::move(limbs), static_cast<std::int64_t>(fractionPart.size()), negative);
}

std::string ExactDecimal::toString() const
{
    if (isZero()) {
        return "0";
    }
    std::string digits;
    digits.reserve(m_limbs.size() * kLimbDigits);
    // A limb has at most nine digits, so the conversion cannot run out of room and its error code
    // needs no check.
    char top[16];
    const auto written = std::to_chars(std::begin(top), std::end(top), m_limbs.back());
    digits.append(top, written.ptr);
    for (std::size_t i = m_limbs.size() - 1; i-- > 0;) {
        char chunk[kLimbDigits];
        std::uint32_t limb = m_limbs[i];
        // Limbs below the top are written with all nine digits, zeros included; otherwise {5, 12}
        // would print as 125 instead of 12000000005.
        for (int d = kLimbDigits; d-- > 0;) {
            chunk[d] = static_cast<char>('0' + limb % 10);
            limb /= 10;
        }
        digits.append(chunk, kLimbDigits);
    }

    std::string result;
    const std::size_t scale = static_cast<std::size_t>(m_scale);
    result.reserve(digits.size() + scale + 3);
    if (m_negative) {
        result += '-';
    }
    if (scale == 0) {
        result += digits;
    } else if (digits.size() > scale) {
        result.append(digits, 0, digits.size() - scale);
        result += '.';
        result.append(digits, digits.size() - scale);
    } else {
        // The value is below one, so zeros fill the gap after the point: magnitude 5 with scale 3
        // gives "0." + "00" + "5".
        result += "0.";
        result.append(scale - digits.size(), '0');
        result += digits;
    }
    return result;
}

bool ExactDecimal::isZero() const
{
    return m_limbs.empty();
}

bool ExactDecimal::isNegative() const
{
    return m_negative;
}

bool ExactDecimal::isInteger() const
{
    return m_scale == 0;
}

int ExactDecimal::integerDigitCount() const
{
    // 123.45 has 5 digits and scale 2, hence 3. For 0.05 the difference is -1, and the single 0
    // before the point is counted instead.
    return saturatedInt(std::max<std::int64_t>(1, decimalDigitCount(m_limbs) - m_scale));
}

int ExactDecimal::fractionDigitCount() const
{
    return m_scale;
}

ExactDecimal ExactDecimal::operator-() const
{
    ExactDecimal negated = *this;
    // Zero keeps its non-negative sign; a negative zero would compare as unequal to zero and less
    // than it.
    negated.m_negative = !isZero() && !m_negative;
    return negated;
}

ExactDecimal operator+(const ExactDecimal &a, const ExactDecimal &b)
{
    // Both magnitudes are brought to the larger scale first: 1.5 + 0.25 becomes 150 + 25 = 175
    // with scale 2. The cost therefore grows with the difference in scale, not only with the
    // digits present.
    const int scale = std::max(a.m_scale, b.m_scale);
    const Limbs alignedA = shiftedUp(a.m_limbs, scale - a.m_scale);
    const Limbs alignedB = shiftedUp(b.m_limbs, scale - b.m_scale);
    if (a.m_negative == b.m_negative) {
        return ExactDecimal::fromParts(addMagnitudes(alignedA, alignedB), scale, a.m_negative);
    }
    // With opposite signs the smaller magnitude is taken from the larger, whose sign the result
    // keeps: 2.5 + -3 gives 30 - 25 = 5 with scale 1, so -0.5.
    if (compareMagnitudes(alignedA, alignedB) >= 0) {
        return ExactDecimal::fromParts(subtractMagnitudes(alignedA, alignedB), scale, a.m_negative);
    }
    return ExactDecimal::fromParts(subtractMagnitudes(alignedB, alignedA), scale, b.m_negative);
}

ExactDecimal operator-(const ExactDecimal &a, const ExactDecimal &b)
{
    return a + -b;
}

ExactDecimal operator*(const ExactDecimal &a, const ExactDecimal &b)
{
    // Scales add up: 0.5 * 0.4 is 20 with scale 2, which fromParts reduces to 0.2. The limit
    // applies to the sum before such zeros are dropped.
    const std::int64_t scale = checkedScale(std::int64_t{a.m_scale} + b.m_scale);
    return ExactDecimal::fromParts(multiplyMagnitudes(a.m_limbs, b.m_limbs), scale,
                                   a.m_negative != b.m_negative);
}

ExactDecimal ExactDecimal::dividedByPowerOfTen(int power) const
{
    if (power < 0) {
        throw std::invalid_argument("ExactDecimal::dividedByPowerOfTen: negative power");
    }
    // Returned before the scale check, so no power is too large for zero.
    if (isZero()) {
        return *this;
    }
    // Only the scale moves, so nothing is rounded: 990 by power 2 is 990 with scale 2, normalised
    // to 9.9.
    return fromParts(m_limbs, checkedScale(std::int64_t{m_scale} + power), m_negative);
}

ExactDecimal ExactDecimal::floor() const
{
    if (m_scale == 0) {
        return *this;
    }
    // Truncate towards zero by dropping the fractional digits.
    const std::size_t droppedLimbs = static_cast<std::size_t>(m_scale / kLimbDigits);
    Limbs truncated;
    // If the fraction covers every limb, the truncation is zero and stays empty; floor then gives
    // 0, or -1 for a negative value.
    if (droppedLimbs < m_limbs.size()) {
        truncated.assign(m_limbs.begin() + static_cast<std::ptrdiff_t>(droppedLimbs),
                         m_limbs.end());
        divideSmall(truncated, kPowersOfTen[m_scale % kLimbDigits]);
    }
    // A normalised value with a scale has a non-zero fraction, so below zero
    // the floor is one further from zero than the truncation.
    if (m_negative) {
        // -2.5 truncates to magnitude 2, which becomes 3, so the floor is -3.
        truncated = addMagnitudes(truncated, Limbs{1});
    }
    return fromParts(std::move(truncated), 0, m_negative);
}

bool operator==(const ExactDecimal &a, const ExactDecimal &b)
{
    // Comparing the fields is enough because equal values have the same canonical form.
    return a.m_negative == b.m_negative && a.m_scale == b.m_scale && a.m_limbs == b.m_limbs;
}

std::strong_ordering operator<=>(const ExactDecimal &a, const ExactDecimal &b)
{
    if (a.m_negative != b.m_negative) {
        return a.m_negative ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    int magnitudeOrder = 0;
    // Zero has no leading digit to compare: its position would come out as 0, above the -1 of
    // 0.05, and put the two in the wrong order.
    if (a.isZero() || b.isZero()) {
        magnitudeOrder = a.isZero() == b.isZero() ? 0 : (a.isZero() ? -1 : 1);
    } else {
        // Compare the position of the leading digit first; when it is the
        // same, the scales differ by at most the digit count, so aligning
        // costs no more than the numbers' own length.
        const std::int64_t leadA = decimalDigitCount(a.m_limbs) - a.m_scale;
        const std::int64_t leadB = decimalDigitCount(b.m_limbs) - b.m_scale;
        // 12.5 leads at position 2 and 3.75 at position 1, which decides the order without
        // aligning anything.
        if (leadA != leadB) {
            magnitudeOrder = leadA < leadB ? -1 : 1;
        } else {
            const int scale = std::max(a.m_scale, b.m_scale);
            magnitudeOrder = compareMagnitudes(shiftedUp(a.m_limbs, scale - a.m_scale),
                                               shiftedUp(b.m_limbs, scale - b.m_scale));
        }
    }
    // Below zero the larger magnitude is the smaller number, so -2 orders before -1.
    if (a.m_negative) {
        magnitudeOrder = -magnitudeOrder;
    }
    return magnitudeOrder < 0   ? std::strong_ordering::less
           : magnitudeOrder > 0 ? std::strong_ordering::greater
                                : std::strong_ordering::equal;
}

} // namespace velkor
