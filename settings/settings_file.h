#pragma once

#include "settings_values.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace velkor {

// The settings file's text, Velkor's own line format. Pure functions over the
// file's bytes; reading and writing the file is SettingsStore's job.
//
// UTF-8 (a leading byte order mark is skipped), physical lines ending in LF,
// CR LF or CR. "[Section]" starts a section; in it, "key=value" lines, with
// blanks around the key and the value dropped and a ';' ending the value
// (what follows is a comment); the last line of a key counts. Lines starting
// with ';' or '#', and any other line, say nothing. A value holding '"' or
// '\', or starting with '@', was written by another program (QSettings'
// escapes and "@Variant(...)" forms): it is kept byte for byte and is no text.
namespace settings_file {

using settings_values::StoredValue;
using Assignment = std::pair<QString, QString>; // key, text

// The value of each key in the "Setting" sections.
std::vector<StoredValue> valuesOf(QByteArrayView contents, std::span<const QStringView> keys);

// Where the value of key sits in contents (the blanks and comment around it
// excluded); nothing when the key has no line.
std::optional<std::pair<qsizetype, qsizetype>> valueRange(QByteArrayView contents, QStringView key);

// contents with each key's value replaced where it stands, or its line added
// to the last "Setting" section (a section is added at the end when there is
// none); every other byte stays. Nothing when a key is not a plain word
// (letters, digits, '_', '-', '.'), is given twice, or its text would not read
// back as itself (a line break, a ';', blanks around it, a '"' or '\', a
// leading '@').
std::optional<QByteArray> withValues(QByteArrayView contents,
                                     std::span<const Assignment> assignments);

// A file saved as UTF-16 (Notepad's "Unicode") as the same text in UTF-8,
// which every save then writes; the bytes as they are in any other case.
// Nothing for UTF-16 that does not convert losslessly.
std::optional<QByteArray> asUtf8(QByteArray contents);

} // namespace settings_file
} // namespace velkor
