#pragma once

#include "discount.h"
#include "settings_file.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <span>

namespace velkor {

class LocaleNumbers;

// The four entries as one read of the file found them, so that start-up
// restores the position and the choices from one and the same file.
class SettingsSnapshot
{
public:
    // The stored text of "Tp", "Lf", "Henhou" or "Shosho", or defaultText
    // when it is absent, not a single text, or another key.
    QString read(QStringView key, const QString &defaultText) const;
    // The typed readings, as SettingsStore's accessors of the same names.
    std::optional<DiscountMethod> method() const;
    std::optional<RoundingRule> rounding() const;
    qint32 top(const QString &defaultText, const LocaleNumbers &numbers) const;
    qint32 left(const QString &defaultText, const LocaleNumbers &numbers) const;

private:
    friend class SettingsStore;
    using Entry = settings_file::StoredEntry;
    const Entry *entry(QStringView key) const;

    std::array<Entry, 4> m_entries; // "Tp", "Lf", "Henhou", "Shosho"
};

// The four stored entries, per user, under application "Velkor", section
// "Setting", as text values in a plain-text file of the store's own (the INI
// form QSettings writes, so older files keep their meaning). Every read goes
// to the file afresh, nothing is cached (the numeric pad relies on seeing a
// method the main window saved a moment ago, possibly from another window),
// and every save is on disk before it returns. Nothing here throws or fails
// loudly: an entry that cannot be read counts as absent, and a save that
// cannot be written is lost and nothing else; the file is then left exactly
// as it was.
//
// Tests point the store at a temporary folder with the constructor taking a
// file path; the default constructor uses the per-user location
// ($XDG_CONFIG_HOME/Velkor/Velkor.conf on Linux).
class SettingsStore
{
public:
    using Assignment = settings_file::Assignment;

    SettingsStore();
    explicit SettingsStore(const QString &filePath);

    // The stored text, or defaultText when the entry is absent, unreadable or
    // not a single text.
    QString read(const QString &key, const QString &defaultText) const;
    // All four entries from one read of the file.
    SettingsSnapshot snapshot() const;

    // Returns false when the save could not be written. Keys are plain words
    // (letters, digits, '_', '-', '.'); any other key is refused.
    bool save(const QString &key, const QString &text);
    // Several entries in one save: another process sees all of them or none.
    bool save(std::span<const Assignment> assignments);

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
    // Both edges in one save, so that two instances closing at once leave
    // the position of one of them, never the top of one and the left of the
    // other.
    void savePosition(qint32 topTwips, qint32 leftTwips);

    QString filePath() const;

private:
    QString m_filePath; // the file every access goes to
};

} // namespace velkor
