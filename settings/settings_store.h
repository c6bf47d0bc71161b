#pragma once

#include "discount.h"

#include <QString>

#include <optional>

namespace velkor {

class LocaleNumbers;

// The four stored entries, per user, under application "Velkor", section
// "Setting", as text values. Every read goes to the store afresh (the numeric
// pad relies on seeing a method the main window saved a moment ago, possibly
// from another window) and every save is flushed to disk at once. Nothing here
// throws or fails loudly: an entry that cannot be read counts as absent, and a
// save that cannot be written is lost and nothing else.
//
// Tests point the store at a temporary folder with the constructor taking a
// file path; the default constructor uses the per-user location
// ($XDG_CONFIG_HOME/Velkor/Velkor.conf on Linux).
class SettingsStore
{
public:
    SettingsStore();
    explicit SettingsStore(const QString &filePath);

    // The stored text, or defaultText when the entry is absent, unreadable or
    // not a single text.
    QString read(const QString &key, const QString &defaultText) const;
    // Returns false when the save could not be written.
    bool save(const QString &key, const QString &text);

    // "Henhou" with default "Wari"; nothing for a text that is neither value.
    std::optional<DiscountMethod> method() const;
    void saveMethod(DiscountMethod method);
    // "Shosho" with default "4sha5nyu"; nothing for any other text.
    std::optional<RoundingRule> rounding() const;
    void saveRounding(RoundingRule rule);

    // "Tp" / "Lf" in twips; the default is used when nothing is stored, and an
    // unreadable or out-of-range text gives 0.
    qint32 top(const QString &defaultText, const LocaleNumbers &numbers) const;
    qint32 left(const QString &defaultText, const LocaleNumbers &numbers) const;
    void savePosition(qint32 topTwips, qint32 leftTwips);

    QString filePath() const;

private:
    QString m_filePath; // the INI file every access goes to
};

} // namespace velkor
