#include "settings_values.h"

#include "locale_number.h"
#include "rounding.h"

namespace velkor::settings_values {

qint32 decodePosition(QStringView text, const LocaleNumbers &numbers)
{
    // Stored positions and the caller's defaults are plain decimal texts with
    // "." for the point ("7080.5"), whatever the locale. Read by the locale
    // alone, German would take that point for a group separator (70805, far
    // off the screen) and French would not read it at all, so the plain form
    // is read first; the locale reader takes anything else (a hand-edited
    // "7080,5" or " 1 234 ").
    // Characters outside Latin-1 become '?', which the plain form refuses.
    if (const std::optional<ExactDecimal> plain =
            ExactDecimal::fromString(text.toLatin1().toStdString())) {
        return roundHalfEvenToInt32(*plain).value_or(0);
    }
    return numbers.toInt32HalfEven(text).value_or(0);
}

qint32 positionOf(const StoredValue &value, QStringView defaultText, const LocaleNumbers &numbers)
{
    if (value.kind == StoredValue::Kind::NotText) {
        return 0;
    }
    return decodePosition(value.isAbsent() ? defaultText : QStringView(value.text), numbers);
}

} // namespace velkor::settings_values
