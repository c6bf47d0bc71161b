#pragma once

#include "discount.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace velkor {

class LocaleNumbers;

// The stored texts and how they are decoded. Stored values are compared
// exactly and case-sensitively: a hand-edited "wari" is no choice at all.
namespace settings_values {

inline constexpr char16_t kApplication[] = u"Velkor";
inline constexpr char16_t kSection[] = u"Setting";
inline constexpr char16_t kTopKey[] = u"Tp";
inline constexpr char16_t kLeftKey[] = u"Lf";
inline constexpr char16_t kMethodKey[] = u"Henhou";
inline constexpr char16_t kRoundingKey[] = u"Shosho";

inline constexpr char16_t kTenths[] = u"Wari";
inline constexpr char16_t kPerCent[] = u"Per";
inline constexpr char16_t kHalfUp[] = u"4sha5nyu";
inline constexpr char16_t kTruncate[] = u"Kirisute";

QString encodeMethod(DiscountMethod method);
std::optional<DiscountMethod> decodeMethod(QStringView text);
QString encodeRounding(RoundingRule rule);
std::optional<RoundingRule> decodeRounding(QStringView text);

// A position text (twips) to an edge: rounds half to even; 0 when the text is
// not numeric or does not fit a 32-bit integer. The plain form the store and
// the callers write ("7080.5", point as the decimal separator) is read the
// same in every locale; other texts are read with the locale's conventions.
qint32 decodePosition(QStringView text, const LocaleNumbers &numbers);
// Plain text of a position, as it is stored.
QString encodePosition(qint32 twips);

} // namespace settings_values
} // namespace velkor
