#pragma once

#include "discount.h"
#include "settings_file.h"

#include <QString>

#include <span>

namespace velkor {

// The four entries from one read of the file, so that start-up restores the
// position and the choices from the same file.
struct SettingsSnapshot
{
    settings_values::StoredValue top;      // "Tp"
    settings_values::StoredValue left;     // "Lf"
    settings_values::StoredValue method;   // "Henhou"
    settings_values::StoredValue rounding; // "Shosho"
};

// The four stored entries, per user, in a file of the store's own format
// (settings_file.h). Every read goes to the file afresh and every save is on
// disk before it returns. Nothing fails loudly: a file that cannot be read
// holds nothing, and a save that cannot be written is lost, the file left as
// it was, with one line on standard error saying why (once per cause in a
// run).
class SettingsStore
{
public:
    using Assignment = settings_file::Assignment;

    SettingsStore(); // $XDG_CONFIG_HOME/Velkor/Velkor.conf on Linux, roaming AppData on Windows
    explicit SettingsStore(const QString &filePath);

    SettingsSnapshot snapshot() const;

    // Each is false when the save was not written (settings_file::withValues refuses some).
    bool save(const QString &key, const QString &text);
    // Several entries in one save: another process sees all of them or none.
    bool save(std::span<const Assignment> assignments);
    bool saveMethod(DiscountMethod method);
    bool saveRounding(RoundingRule rule);
    // Both edges in one save: two instances closing at once leave the
    // position of one of them, never the top of one and the left of the other.
    bool savePosition(qint32 topTwips, qint32 leftTwips);

    QString filePath() const;

private:
    QString m_filePath;
};

} // namespace velkor
