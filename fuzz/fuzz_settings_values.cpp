// Decoding the stored settings values. Input: two bytes choosing the locale,
// four bytes of a position (high byte first), then the stored text as UTF-8.
//
// Only the exact texts decode to a choice, and they encode back to themselves;
// a position the program wrote reads back as itself in every locale; any other
// position text gives the nearest whole number, a half to the even one, or 0.

#include "fuzz_support.h"
#include "settings_values.h"

#include <climits>

using namespace velkor;
using velkor::fuzz::check;
using velkor::fuzz::describe;
namespace sv = velkor::settings_values;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::Input input(data, size);
    const LocaleNumbers &numbers = fuzz::numbersFor(input.word());
    const unsigned high = input.word();
    const auto twips = static_cast<qint32>(high << 16 | input.word());
    const QString text = input.rest();

    const sv::StoredValue stored{sv::StoredValue::Kind::Text, text};
    const std::optional<DiscountMethod> method = sv::methodOf(stored);
    const bool isMethodText = text == u"Wari" || text == u"Per";
    check(method.has_value() == isMethodText, numbers, "only the exact method texts decode",
          [&] { return describe(text); });
    if (method) {
        check(sv::encode(sv::kMethod, *method) == text, numbers, "a method encodes to its own text",
              [&] { return describe(text); });
    }

    const std::optional<RoundingRule> rounding = sv::roundingOf(stored);
    const bool isRoundingText = text == u"4sha5nyu" || text == u"Kirisute";
    check(rounding.has_value() == isRoundingText, numbers, "only the exact rounding texts decode",
          [&] { return describe(text); });
    if (rounding) {
        check(sv::encode(sv::kRounding, *rounding) == text, numbers,
              "a rounding rule encodes to its own text", [&] { return describe(text); });
    }

    // Positions are stored as their plain digits.
    const QString written = QString::number(twips);
    const qint32 back = sv::decodePosition(written, numbers);
    check(back == twips, numbers, "a stored position reads back as itself", [&] {
        return std::to_string(twips) + " is stored " + describe(written) + " and reads as " +
               std::to_string(back);
    });

    // Any other text: the nearest whole number when there is one that fits.
    // A plain decimal text ("7080.5", as stored and as the defaults come) has
    // its plain value in every locale; any other text is read by the locale.
    const qint32 position = sv::decodePosition(text, numbers);
    std::optional<ExactDecimal> value = ExactDecimal::fromString(text.toStdString());
    if (!value) {
        value = numbers.read(text, NumberRole::Amount);
    }
    const ExactDecimal half = *ExactDecimal::fromString("0.5");
    const bool fits = value && *value > ExactDecimal::fromInteger(INT32_MIN) - half &&
                      *value < ExactDecimal::fromInteger(INT32_MAX) + half;
    if (!fits) {
        check(position == 0, numbers, "a text that is no position that fits places the edge at 0",
              [&] { return describe(text) + " gives " + std::to_string(position); });
    } else {
        const ExactDecimal distance = *value - ExactDecimal::fromInteger(position);
        check(distance >= -half && distance <= half &&
                  ((distance != half && distance != -half) || position % 2 == 0),
              numbers, "a position is the nearest whole number, a half to the even one", [&] {
                  return describe(text) + " is " + describe(*value) + " and gives " +
                         std::to_string(position);
              });
    }
    return 0;
}
