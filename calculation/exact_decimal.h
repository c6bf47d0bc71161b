#pragma once

// moc before Qt 6.5.3 stops at libstdc++'s <concepts>, which <compare> pulls
// in; moc needs nothing from it, so files it scans can include this header.
#ifndef Q_MOC_RUN
#include <compare>
#endif
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velkor {

// A signed decimal number held exactly: value = sign * magnitude * 10^-scale.
// Prices and rates are decimal texts, and binary floating point cannot hold 0.1
// or 7 / 100 exactly, so every figure the program shows is computed with this
// type instead. The magnitude has no size limit; callers bound their inputs.
class ExactDecimal
{
public:
    ExactDecimal() = default; // zero

    static ExactDecimal fromInteger(std::int64_t value);

    // Reads the canonical ASCII form "[-]digits[.digits]" (at least one digit
    // overall, ".5" and "5." allowed). No blanks, signs other than a leading
    // '-', grouping or exponents: locale-aware reading lives elsewhere and
    // produces this form.
    static std::optional<ExactDecimal> fromString(std::string_view text);

    // Plain decimal form: no grouping, no trailing fractional zeros, no
    // exponent, '-' for negatives, "0" for zero; every digit is kept.
    std::string toString() const;

    bool isZero() const;
    bool isNegative() const; // false for zero
    bool isInteger() const;

    // Significant digits before and after the point ("0.50" has 1 and 1,
    // "007" has 1 and 0).
    int integerDigitCount() const;
    int fractionDigitCount() const;

    ExactDecimal operator-() const;
    friend ExactDecimal operator+(const ExactDecimal &a, const ExactDecimal &b);
    friend ExactDecimal operator-(const ExactDecimal &a, const ExactDecimal &b);
    friend ExactDecimal operator*(const ExactDecimal &a, const ExactDecimal &b);

    // value / 10^power, exact (power >= 0; std::invalid_argument otherwise,
    // std::overflow_error if the scale would leave the range of int).
    ExactDecimal dividedByPowerOfTen(int power) const;

    // Greatest integer not greater than the value (floor(-0.5) == -1).
    ExactDecimal floor() const;

    friend bool operator==(const ExactDecimal &a, const ExactDecimal &b);
    friend std::strong_ordering operator<=>(const ExactDecimal &a, const ExactDecimal &b);

private:
    // Builds a value from raw parts and normalises it.
    static ExactDecimal fromParts(std::vector<std::uint32_t> limbs, std::int64_t scale,
                                  bool negative);

    // Implementation-defined representation; kept normalised so that equal
    // values compare equal member by member.
    std::vector<std::uint32_t> m_limbs; // magnitude, little-endian, base 10^9
    int m_scale = 0;                    // number of decimal digits after the point
    bool m_negative = false;
};

} // namespace velkor
