#pragma once

// The check that a save touched nothing but its own line, shared by the
// settings store's tests and its fuzz target.

#include "settings_testing.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <algorithm>

namespace velkor::test {

// Empty when after is before with key's value replaced in place, or, where
// before had no line for key, with the line added (with its line end, and a
// "[Setting]" header where the file had no such section). Otherwise what else
// changed.
inline QString changeBeyondTheSavedLine(QByteArrayView before, QByteArrayView after,
                                        QStringView key)
{
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype prefix = 0;
    while (prefix < shorter && before[prefix] == after[prefix]) {
        ++prefix;
    }
    qsizetype suffix = 0;
    while (suffix < shorter - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
        ++suffix;
    }
    const qsizetype removedEnd = before.size() - suffix;
    const qsizetype addedEnd = after.size() - suffix;
    if (removedEnd == prefix && addedEnd == prefix) {
        return {}; // the line held the saved text already
    }
    const auto newValue = settings_file::valueRange(after, key);
    if (!newValue) {
        return QStringLiteral("the saved entry has no line");
    }
    if (const auto oldValue = settings_file::valueRange(before, key)) {
        // In place: everything before the value and after it is as it was.
        // (Compared as such, since a diff may align a value with its
        // neighbours: "Per Per ;" saved as "Per ;".)
        if (before.first(oldValue->first) != after.first(newValue->first) ||
            before.sliced(oldValue->second) != after.sliced(newValue->second)) {
            return QStringLiteral("bytes outside the value, %1 to %2, changed")
                .arg(oldValue->first)
                .arg(oldValue->second);
        }
        return {};
    }
    if (removedEnd != prefix) {
        return QStringLiteral("bytes %1 to %2 were removed").arg(prefix).arg(removedEnd);
    }
    // Added: the new bytes, line ends aside, are the line, or a header and
    // the line (seen from wherever the comparison aligned them).
    const QByteArray value =
        after.sliced(newValue->first, newValue->second - newValue->first).toByteArray();
    QByteArray added = after.sliced(prefix, addedEnd - prefix).toByteArray();
    added.replace('\r', QByteArray()).replace('\n', QByteArray());
    const QByteArray line = key.toLatin1() + '=' + value;
    for (const QByteArray &expected : {line, QByteArray("[Setting]") + line}) {
        if (added.size() == expected.size() && (expected + expected).contains(added)) {
            return {};
        }
    }
    return QStringLiteral("added more than the line: ") +
           QString::fromLatin1(added.toPercentEncoding());
}

} // namespace velkor::test
