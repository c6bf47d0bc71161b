// Reading a text as a number under a locale. Input: two bytes choosing the
// locale, then the text as UTF-8.
//
// Whatever read() accepts must survive the ways the program writes it back:
// the currency text reads back as the same value in the amount field, and the
// plain text reads back in a rate field (where "." is a decimal point in every
// locale) and as a canonical decimal. Blanks around the text change nothing,
// and a character that has no place in a number (a NUL or another control, an
// invisible format character, half a surrogate pair) makes it no number
// wherever it is put.

#include "fuzz_support.h"

#include <algorithm>
#include <climits>
#include <iterator>

using namespace velkor;
using velkor::fuzz::check;
using velkor::fuzz::describe;

namespace {

const ExactDecimal kHalf = *ExactDecimal::fromString("0.5");

void checkRoundTrips(const LocaleNumbers &numbers, const QString &text, NumberRole role,
                     const ExactDecimal &value)
{
    const char *roleName = role == NumberRole::Amount ? "amount" : "rate";

    const QString currency = numbers.currency(value);
    const std::optional<ExactDecimal> fromCurrency = numbers.read(currency, NumberRole::Amount);
    check(fromCurrency == value, numbers, "the currency text reads back as the same value", [&] {
        return std::string(roleName) + " text " + describe(text) + " is " + describe(value) +
               ", currency " + describe(currency) + " reads as " +
               (fromCurrency ? describe(*fromCurrency) : std::string("nothing"));
    });

    const QString plain = LocaleNumbers::plain(value);
    const std::optional<ExactDecimal> canonical = ExactDecimal::fromString(plain.toStdString());
    check(canonical == value, numbers, "the plain text is the canonical decimal",
          [&] { return describe(value) + " is written " + describe(plain); });
    const std::optional<ExactDecimal> fromPlain = numbers.read(plain, NumberRole::Rate);
    check(fromPlain == value, numbers, "the plain text reads back in a rate field", [&] {
        return describe(value) + " is written " + describe(plain) + " and reads as " +
               (fromPlain ? describe(*fromPlain) : std::string("nothing"));
    });
}

// The texts the locale writes itself, which may hold an invisible character
// of their own (kea_CV's currency symbol is a zero-width space).
QString ownTexts(const LocaleNumbers &numbers)
{
    const QLocale &locale = numbers.locale();
    return numbers.currency(ExactDecimal::fromInteger(1)) +
           numbers.currency(ExactDecimal::fromInteger(-1)) + locale.currencySymbol() +
           locale.decimalPoint() + locale.groupSeparator() + locale.negativeSign() +
           locale.positiveSign();
}

// Characters the reader must never read past, tried in turn at positions
// spread over a text that is a number.
void checkForeignCharacters(const LocaleNumbers &numbers, const QString &text, NumberRole role)
{
    const QString own = ownTexts(numbers);
    static const char16_t foreign[] = {0x0000, 0x0001, 0x001B, 0x007F, 0x0084, 0x009B,
                                       0x00AD, 0x200B, 0x200D, 0x2060, 0xFEFF, 0x0600,
                                       0xD800, 0xDBFF, 0xDC00, 0xDFFF};
    constexpr qsizetype kPositions = 48;
    const qsizetype step = std::max<qsizetype>(1, (text.size() + 1) / kPositions);
    std::size_t next = 0;
    for (qsizetype at = 0; at <= text.size(); at += step) {
        for (int n = 0; n < 2; ++n, next = (next + 1) % std::size(foreign)) {
            if (own.contains(QChar(foreign[next]))) {
                continue;
            }
            QString spoilt = text;
            spoilt.insert(at, QChar(foreign[next]));
            check(!numbers.read(spoilt, role), numbers,
                  "a character with no place in a number makes the text no number",
                  [&] { return describe(text) + " read with " + describe(spoilt); });
        }
    }
}

// toInt32HalfEven agrees with read(): the nearest integer, a half to the even
// one, and nothing exactly when there is no number or it does not fit.
void checkInt32(const LocaleNumbers &numbers, const QString &text,
                const std::optional<ExactDecimal> &value)
{
    const std::optional<qint32> rounded = numbers.toInt32HalfEven(text);
    if (!value) {
        check(!rounded, numbers, "a text that is no number gives no integer",
              [&] { return describe(text) + " gives " + std::to_string(*rounded); });
        return;
    }
    const ExactDecimal lowest = ExactDecimal::fromInteger(INT32_MIN) - kHalf;
    const ExactDecimal highest = ExactDecimal::fromInteger(INT32_MAX) + kHalf;
    const bool fits = *value > lowest && *value < highest;
    if (!rounded) {
        check(!fits, numbers, "a number that fits gives an integer",
              [&] { return describe(text) + " is " + describe(*value); });
        return;
    }
    const ExactDecimal distance = *value - ExactDecimal::fromInteger(*rounded);
    const bool isNearest = distance >= -kHalf && distance <= kHalf;
    const bool isTieToEven = (distance != kHalf && distance != -kHalf) || *rounded % 2 == 0;
    check(isNearest && isTieToEven, numbers, "the integer is the nearest, a half to the even one",
          [&] {
              return describe(text) + " is " + describe(*value) + " and gives " +
                     std::to_string(*rounded);
          });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::Input input(data, size);
    const LocaleNumbers &numbers = fuzz::numbersFor(input.word());
    const QString text = input.rest();

    // Blanks around a number, typed or pasted with it, change nothing.
    const QString padded = u' ' + text + QStringLiteral("\u3000");

    for (const NumberRole role : {NumberRole::Amount, NumberRole::Rate}) {
        const std::optional<ExactDecimal> value = numbers.read(text, role);
        const std::optional<ExactDecimal> paddedValue = numbers.read(padded, role);
        check(paddedValue == value, numbers, "blanks around a text do not change its value", [&] {
            return describe(text) + " is " + (value ? describe(*value) : std::string("nothing")) +
                   ", padded " + (paddedValue ? describe(*paddedValue) : std::string("nothing"));
        });
        if (value) {
            checkRoundTrips(numbers, text, role, *value);
            checkForeignCharacters(numbers, text, role);
        }
        if (role == NumberRole::Amount) {
            checkInt32(numbers, text, value);
        }
    }
    return 0;
}
