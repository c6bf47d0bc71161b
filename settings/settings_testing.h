#pragma once

// What tests, fuzzers and benchmarks reach beyond the program's own use of
// the settings: any key saved with any text, several entries in one save, the
// store's file, and where a value sits among the file's bytes.

#include "settings_store.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>
#include <span>
#include <utility>

namespace velkor {

namespace settings_file {

// Where the value of key sits in contents (the blanks and comment around it
// excluded), from its first byte to the byte after it; nothing when the key
// has no line.
std::optional<std::pair<qsizetype, qsizetype>> valueRange(QByteArrayView contents, QStringView key);

} // namespace settings_file

struct SettingsTesting
{
    // Each is false when the save was not written (settings_file::withValues refuses some).
    static bool save(SettingsStore &store, const QString &key, const QString &text)
    {
        const SettingsStore::Assignment assignment{key, text};
        return store.save({&assignment, 1});
    }
    static bool save(SettingsStore &store, std::span<const SettingsStore::Assignment> assignments)
    {
        return store.save(assignments);
    }
    static QString filePath(const SettingsStore &store) { return store.m_filePath; }
};

} // namespace velkor
