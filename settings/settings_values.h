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
// The only keys a save may set, in SettingsSnapshot's order.
inline const QStringView kKeys[] = {kTopKey, kLeftKey, kMethodKey, kRoundingKey};

inline constexpr char16_t kTenths[] = u"Wari";
inline constexpr char16_t kPerCent[] = u"Per";
inline constexpr char16_t kHalfUp[] = u"4sha5nyu";
inline constexpr char16_t kTruncate[] = u"Kirisute";

// What the file holds for one key.
struct StoredValue
{
    enum class Kind {
        Absent,  // no line for the key
        Text,    // a text, in text
        NotText, // something is stored, but no text the program writes ("@Variant(...)")
    };
    Kind kind = Kind::Absent;
    QString text;

    bool isAbsent() const { return kind == Kind::Absent; }
    friend bool operator==(const StoredValue &, const StoredValue &) = default;
};

QString encodeMethod(DiscountMethod method);
std::optional<DiscountMethod> decodeMethod(QStringView text);
QString encodeRounding(RoundingRule rule);
std::optional<RoundingRule> decodeRounding(QStringView text);
// The stored choice, "Wari" / "4sha5nyu" when absent; nothing for any other
// text and for a value that is not a text.
std::optional<DiscountMethod> methodOf(const StoredValue &value);
std::optional<RoundingRule> roundingOf(const StoredValue &value);

// A position text (twips) to an edge: rounds half to even; 0 when the text is
// not numeric or does not fit a 32-bit integer. The plain form the store and
// the callers write ("7080.5", point as the decimal separator) is read the
// same in every locale; other texts are read with the locale's conventions.
qint32 decodePosition(QStringView text, const LocaleNumbers &numbers);
// A stored edge: defaultText when absent, 0 when it is not a text.
qint32 positionOf(const StoredValue &value, QStringView defaultText, const LocaleNumbers &numbers);
// Plain text of a position, as it is stored.
QString encodePosition(qint32 twips);

} // namespace settings_values
} // namespace velkor
