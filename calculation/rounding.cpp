/*
 * Rounds exact decimals to whole numbers by floor and remainder, and narrows the rounded result to
 * 32 bits through its plain text.
 */
#include "rounding.h"

#include <charconv>
#include <limits>
#include <string>

namespace velkor {

ExactDecimal roundHalfEven(const ExactDecimal &value)
{
    const ExactDecimal half = ExactDecimal::fromInteger(5).dividedByPowerOfTen(1);
    const ExactDecimal below = value.floor();
    const ExactDecimal rest = value - below;
    // Halving is exact, so only an odd floor leaves a fraction: -2.5 has floor -3, half is -1.5,
    // and the tie goes up to -2.
    const bool isBelowEven = (below * half).isInteger();
    if (rest > half || (rest == half && !isBelowEven)) {
        return below + ExactDecimal::fromInteger(1);
    }
    return below;
}

std::optional<std::int32_t> roundHalfEvenToInt32(const ExactDecimal &value)
{
    using Limits = std::numeric_limits<std::int32_t>;
    const ExactDecimal rounded = roundHalfEven(value);
    // The limits apply after rounding: 2147483647.5 becomes 2147483648 and is refused, while
    // -2147483648.5 becomes -2147483648 and fits.
    if (rounded < ExactDecimal::fromInteger(Limits::min()) ||
        rounded > ExactDecimal::fromInteger(Limits::max())) {
        return std::nullopt;
    }
    // In range and whole, so the plain text is a short signed integer.
    const std::string text = rounded.toString();
    std::int32_t result = 0;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

} // namespace velkor
