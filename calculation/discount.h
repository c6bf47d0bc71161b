#pragma once

#include "exact_decimal.h"

#include <optional>

namespace velkor {

enum class DiscountMethod {
    Tenths,  // 割: 1 means ten per cent
    PerCent, // ％
};

enum class RoundingRule {
    HalfUp,   // 四捨五入: floor(D + 1/2)
    Truncate, // 切り捨て: floor(D)
};

// Amounts longer than this are refused (the caller beeps) rather than risk a
// figure nobody can check by hand.
inline constexpr int kMaxAmountIntegerDigits = 15;
inline constexpr int kMaxAmountFractionDigits = 15;

struct Discount
{
    ExactDecimal afterDiscount; // N, always a whole number
    ExactDecimal discount;      // amount - N
};

// D = A - (A / 10) * R for tenths, D = A - (A / 100) * R for per cent, in
// exactly that order, then rounded by the rule. Returns nothing when the amount
// has more digits than the limits above allow.
std::optional<Discount> computeDiscount(const ExactDecimal &amount, DiscountMethod method,
                                        const ExactDecimal &rate, RoundingRule rounding);

} // namespace velkor
