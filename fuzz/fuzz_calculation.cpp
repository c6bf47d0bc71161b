// The whole calculation as the main window runs it. Input: two bytes choosing
// the locale, one byte of choices (bit 0: per cent instead of tenths, bit 1:
// truncate instead of round half up), then the amount text, the tenths text
// and the per-cent text as UTF-8, each ended by a newline.
//
// A wrong figure is a finding, not only a crash: every result is compared
// with the exact rational oracle the unit tests use, the discount must make
// up the amount exactly, the currency texts must read back, and calculating
// again from the rewritten amount must give the same figures.

#include "discount.h"
#include "discount_oracle.h"
#include "fuzz_support.h"

using namespace velkor;
using velkor::fuzz::check;
using velkor::fuzz::describe;

namespace {

std::string describeCase(const ExactDecimal &amount, DiscountMethod method,
                         const ExactDecimal &rate, RoundingRule rounding)
{
    return describe(amount) + " less " + describe(rate) +
           (method == DiscountMethod::Tenths ? " tenths" : " per cent") +
           (rounding == RoundingRule::HalfUp ? ", half up" : ", truncated");
}

void checkReadsBack(const LocaleNumbers &numbers, const ExactDecimal &value, const char *field)
{
    const QString text = numbers.currency(value);
    const std::optional<ExactDecimal> back = numbers.read(text, NumberRole::Amount);
    check(back == value, numbers, "a currency text the calculation writes reads back", [&] {
        return std::string(field) + " " + describe(value) + " is written " + describe(text) +
               " and reads as " + (back ? describe(*back) : std::string("nothing"));
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::Input input(data, size);
    const LocaleNumbers &numbers = fuzz::numbersFor(input.word());
    const std::uint8_t choices = input.byte();
    const DiscountMethod method =
        (choices & 1) != 0 ? DiscountMethod::PerCent : DiscountMethod::Tenths;
    const RoundingRule rounding =
        (choices & 2) != 0 ? RoundingRule::Truncate : RoundingRule::HalfUp;
    const QString amountText = input.textUntil('\n');
    const QString tenthsText = input.textUntil('\n');
    const QString perCentText = input.textUntil('\n');

    // As the calculate handler does it: the amount, then only the selected
    // method's rate; either one not numeric is a beep and nothing else.
    const std::optional<ExactDecimal> amount = numbers.read(amountText, NumberRole::Amount);
    if (!amount) {
        return 0;
    }
    const QString &rateText = method == DiscountMethod::Tenths ? tenthsText : perCentText;
    const std::optional<ExactDecimal> rate = numbers.read(rateText, NumberRole::Rate);
    if (!rate) {
        return 0;
    }
    const std::optional<Discount> result = computeDiscount(*amount, method, *rate, rounding);

    const std::optional<test::OracleDiscount> expected =
        test::oracleDiscount(amount->toString(), method, rate->toString(), rounding);
    check(result.has_value() == expected.has_value(), numbers,
          "the calculation refuses exactly the amounts the oracle refuses", [&] {
              return describeCase(*amount, method, *rate, rounding) +
                     (result ? " is calculated" : " is refused");
          });
    if (result) {
        check(result->afterDiscount.toString() == expected->afterDiscount &&
                  result->discount.toString() == expected->discount,
              numbers, "the figures are the exact ones", [&] {
                  return describeCase(*amount, method, *rate, rounding) + " gives " +
                         describe(result->afterDiscount) + " and " + describe(result->discount) +
                         ", exactly " + expected->afterDiscount + " and " + expected->discount;
              });
    }
    if (!result) {
        return 0;
    }

    check(result->afterDiscount.isInteger(), numbers, "the amount after discount is whole",
          [&] { return describeCase(*amount, method, *rate, rounding); });
    check(result->afterDiscount + result->discount == *amount, numbers,
          "the discount makes up the amount exactly", [&] {
              return describeCase(*amount, method, *rate, rounding) + " gives " +
                     describe(result->afterDiscount) + " and " + describe(result->discount);
          });

    checkReadsBack(numbers, *amount, "amount");
    checkReadsBack(numbers, result->afterDiscount, "after discount");
    checkReadsBack(numbers, result->discount, "discount");

    // Calculating again reads the amount in its currency form.
    const QString shownAmount = numbers.currency(*amount);
    const std::optional<ExactDecimal> amountAgain = numbers.read(shownAmount, NumberRole::Amount);
    if (amountAgain) {
        const std::optional<Discount> again =
            computeDiscount(*amountAgain, method, *rate, rounding);
        check(again && again->afterDiscount == result->afterDiscount &&
                  again->discount == result->discount,
              numbers, "calculating again gives the same figures", [&] {
                  return describeCase(*amount, method, *rate, rounding) + ", amount shown as " +
                         describe(shownAmount);
              });
    }
    return 0;
}
