#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace velkor {

// The settings file's text format: the INI dialect QSettings reads and
// writes, so that every file written so far keeps its meaning. Pure functions
// over the file's bytes; reading and writing the file is SettingsStore's job.
//
// Only what the store needs is understood: the entries of the "Setting"
// section whose value is a single text. Anything else a value may hold (a
// list, or one of QSettings' "@Type(...)" forms) is recognised by its shape
// and never decoded: a settings file is outside input, and those payloads are
// binary streams of arbitrary depth and size.
namespace settings_file {

struct StoredEntry
{
    enum class Kind {
        Absent,  // no such entry in the section
        Text,    // a single text
        NotText, // something is stored, but not a single text (a list, "@Variant(...)")
    };
    Kind kind = Kind::Absent;
    QString text;

    friend bool operator==(const StoredEntry &, const StoredEntry &) = default;
};

// True for a key the file can hold as it is written: letters, digits, '_',
// '-' and '.'. Keys are compared exactly, case included.
bool isPlainKey(QStringView key);

// The entry of each key in the "Setting" section. A key given more than once
// in the section (or in several sections of that name) has its last value.
std::vector<StoredEntry> findEntries(QByteArrayView contents, std::span<const QStringView> keys);
StoredEntry findEntry(QByteArrayView contents, QStringView key);

// Where the entry in force for key sits in contents: the byte range of its
// line, from the first character of the key to the end of the value (the line
// end itself excluded). Nothing when the key is absent.
std::optional<std::pair<qsizetype, qsizetype>> entryLine(QByteArrayView contents, QStringView key);

// The line "key=text" as it is written, text escaped and quoted as needed.
QByteArray entryLineText(QStringView key, QStringView text);

using Assignment = std::pair<QString, QString>; // key, text

// contents with each key's line replaced by its new line, or the new lines
// added to the "Setting" section (which is added at the end when there is
// none). Every other byte stays as it was, so every other entry keeps its
// meaning. Nothing when a key is not a plain key, or when no such change would
// read back as the assignments (a quote left open at the end of a damaged file
// swallows whatever follows it). A key given twice is refused too.
std::optional<QByteArray> withEntries(QByteArrayView contents,
                                      std::span<const Assignment> assignments);

} // namespace settings_file
} // namespace velkor
