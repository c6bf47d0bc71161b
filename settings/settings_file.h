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

// The settings file's text: Velkor's own line format, in pure functions over
// the file's bytes. UTF-8 (a leading byte order mark skipped), lines ending in
// LF, CR LF or CR, "[Section]" headers, "key=value" lines with blanks around
// the key and the value dropped and a ';' ending the value (a comment
// follows); the last line of a key counts; lines starting with ';' or '#' are
// comments. A value holding '"' or '\', or starting with '@' (QSettings'
// escapes and other types), is kept byte for byte and is no text.
namespace settings_file {

using settings_values::StoredValue;
using Assignment = std::pair<QString, QString>; // key, text

// The value of each key in the "Setting" sections.
std::vector<StoredValue> valuesOf(QByteArrayView contents, std::span<const QStringView> keys);

// contents with each key's value replaced where it stands, or its line added
// to the last "Setting" section (or a section added at the end); every other
// byte stays. Nothing when a key is not one of the four or is given twice, or
// a text would not read back as itself (a line break, a ';', a '"' or '\', a
// leading '@', blanks around it).
std::optional<QByteArray> withValues(QByteArrayView contents,
                                     std::span<const Assignment> assignments);

// A file saved as UTF-16 (Notepad's "Unicode") as the same text in UTF-8, for
// saves to write; other bytes as they are. Nothing for UTF-16 that does not
// convert losslessly.
std::optional<QByteArray> asUtf8(QByteArray contents);

} // namespace settings_file
} // namespace velkor
