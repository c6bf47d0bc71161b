#include "discount.h"

namespace velkor {

std::optional<Discount> computeDiscount(const ExactDecimal &amount, DiscountMethod method,
                                        const ExactDecimal &rate, RoundingRule rounding)
{
    if (amount.integerDigitCount() > kMaxAmountIntegerDigits ||
        amount.fractionDigitCount() > kMaxAmountFractionDigits) {
        return std::nullopt;
    }
    const int unitPower = method == DiscountMethod::Tenths ? 1 : 2;
    // Exact decimal arithmetic makes the order of the steps irrelevant to the
    // value, but it is kept as written so the steps can be followed by hand.
    const ExactDecimal d = amount - amount.dividedByPowerOfTen(unitPower) * rate;
    const ExactDecimal afterDiscount =
        rounding == RoundingRule::HalfUp
            ? (d + ExactDecimal::fromInteger(5).dividedByPowerOfTen(1)).floor()
            : d.floor();
    return Discount{afterDiscount, amount - afterDiscount};
}

} // namespace velkor
