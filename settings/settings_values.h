#pragma once

#include "discount.h"

#include <QString>
#include <QStringView>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace velkor {

class LocaleNumbers;

// The stored keys and texts and how they are decoded. Stored values are
// compared exactly and case-sensitively: a hand-edited "wari" is no choice at all.
namespace settings_values {

inline constexpr char16_t kApplication[] = u"Velkor";
inline constexpr char16_t kSection[] = u"Setting";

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

} // namespace settings_values

// The four entries from one read of the file, so that start-up restores the
// position and the choices from the same file.
struct SettingsSnapshot
{
    settings_values::StoredValue top;
    settings_values::StoredValue left;
    settings_values::StoredValue method;
    settings_values::StoredValue rounding;
};

namespace settings_values {

// One stored entry: its key, and where a snapshot holds what the file has for it.
struct Key
{
    QStringView name;
    StoredValue SettingsSnapshot::*value;
};

// An entry stored as one of a few exact texts, each standing for one choice.
template <typename Choice> struct ChoiceKey
{
    Key key;
    Choice byDefault; // when the entry is absent
    std::array<std::pair<Choice, QStringView>, 2> texts;
};

// The main window's edges in twips. Their default is the centred position,
// which only the window can work out.
inline constexpr Key kTop{u"Tp", &SettingsSnapshot::top};
inline constexpr Key kLeft{u"Lf", &SettingsSnapshot::left};
inline constexpr ChoiceKey<DiscountMethod> kMethod{
    {u"Henhou", &SettingsSnapshot::method},
    DiscountMethod::Tenths,
    {{{DiscountMethod::Tenths, u"Wari"}, {DiscountMethod::PerCent, u"Per"}}}};
inline constexpr ChoiceKey<RoundingRule> kRounding{
    {u"Shosho", &SettingsSnapshot::rounding},
    RoundingRule::HalfUp,
    {{{RoundingRule::HalfUp, u"4sha5nyu"}, {RoundingRule::Truncate, u"Kirisute"}}}};

// Every key: what a snapshot holds, and the only keys a save may set.
inline constexpr Key kKeys[] = {kTop, kLeft, kMethod.key, kRounding.key};

// The text a choice is stored as.
template <typename Choice> QString encode(const ChoiceKey<Choice> &key, Choice choice)
{
    return std::ranges::find(key.texts, choice, &std::pair<Choice, QStringView>::first)
        ->second.toString();
}

// The stored choice, the key's default when absent; nothing for any other
// text and for a value that is not a text.
template <typename Choice>
std::optional<Choice> choiceOf(const ChoiceKey<Choice> &key, const StoredValue &value)
{
    if (value.isAbsent()) {
        return key.byDefault;
    }
    const auto found = std::ranges::find_if(key.texts, [&](const auto &choiceText) {
        return value.kind == StoredValue::Kind::Text && choiceText.second == value.text;
    });
    return found == key.texts.end() ? std::nullopt : std::optional(found->first);
}

inline std::optional<DiscountMethod> methodOf(const StoredValue &value)
{
    return choiceOf(kMethod, value);
}

inline std::optional<RoundingRule> roundingOf(const StoredValue &value)
{
    return choiceOf(kRounding, value);
}

// A position text (twips) to an edge: rounds half to even; 0 when the text is
// not numeric or does not fit a 32-bit integer. The plain form the store and
// the callers write ("7080.5", point as the decimal separator) is read the
// same in every locale; other texts are read with the locale's conventions.
qint32 decodePosition(QStringView text, const LocaleNumbers &numbers);
// A stored edge: defaultText when absent, 0 when it is not a text.
qint32 positionOf(const StoredValue &value, QStringView defaultText, const LocaleNumbers &numbers);

} // namespace settings_values
} // namespace velkor
