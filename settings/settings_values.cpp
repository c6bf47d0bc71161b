#include "settings_values.h"

#include "locale_number.h"
#include "rounding.h"

namespace velkor::settings_values {

QString encodeMethod(DiscountMethod method)
{
    switch (method) {
    case DiscountMethod::Tenths:
        return QString::fromUtf16(kTenths);
    case DiscountMethod::PerCent:
        return QString::fromUtf16(kPerCent);
    }
    return QString::fromUtf16(kTenths);
}

std::optional<DiscountMethod> decodeMethod(QStringView text)
{
    // Exact comparison: no trimming, no case folding.
    if (text == QStringView(kTenths)) {
        return DiscountMethod::Tenths;
    }
    if (text == QStringView(kPerCent)) {
        return DiscountMethod::PerCent;
    }
    return std::nullopt;
}

QString encodeRounding(RoundingRule rule)
{
    switch (rule) {
    case RoundingRule::HalfUp:
        return QString::fromUtf16(kHalfUp);
    case RoundingRule::Truncate:
        return QString::fromUtf16(kTruncate);
    }
    return QString::fromUtf16(kHalfUp);
}

std::optional<RoundingRule> decodeRounding(QStringView text)
{
    if (text == QStringView(kHalfUp)) {
        return RoundingRule::HalfUp;
    }
    if (text == QStringView(kTruncate)) {
        return RoundingRule::Truncate;
    }
    return std::nullopt;
}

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

std::optional<DiscountMethod> methodOf(const StoredValue &value)
{
    return value.isAbsent()                        ? DiscountMethod::Tenths
           : value.kind == StoredValue::Kind::Text ? decodeMethod(value.text)
                                                   : std::nullopt;
}

std::optional<RoundingRule> roundingOf(const StoredValue &value)
{
    return value.isAbsent()                        ? RoundingRule::HalfUp
           : value.kind == StoredValue::Kind::Text ? decodeRounding(value.text)
                                                   : std::nullopt;
}

qint32 positionOf(const StoredValue &value, QStringView defaultText, const LocaleNumbers &numbers)
{
    // Stored but not a text: the same as a text that is not a number.
    return value.isAbsent()                        ? decodePosition(defaultText, numbers)
           : value.kind == StoredValue::Kind::Text ? decodePosition(value.text, numbers)
                                                   : 0;
}

QString encodePosition(qint32 twips)
{
    return QString::number(twips);
}

} // namespace velkor::settings_values
