#include "settings_values.h"

#include "locale_number.h"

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
    return numbers.toInt32HalfEven(text).value_or(0);
}

QString encodePosition(qint32 twips)
{
    return QString::number(twips);
}

} // namespace velkor::settings_values
