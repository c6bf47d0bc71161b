#include "settings_file.h"

#include <QStringDecoder>

#include <algorithm>

namespace velkor::settings_file {

namespace {

constexpr char kByteOrderMark[] = "\xef\xbb\xbf";

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView trimmed(QByteArrayView bytes)
{
    while (!bytes.isEmpty() && isBlank(bytes.front())) {
        bytes = bytes.sliced(1);
    }
    while (!bytes.isEmpty() && isBlank(bytes.back())) {
        bytes.chop(1);
    }
    return bytes;
}

// A key's or a section's name, trimmed. A byte order mark in front of it (a
// file pasted together from pieces that each had one) is dropped too.
QByteArrayView nameOf(QByteArrayView bytes)
{
    bytes = trimmed(bytes);
    return bytes.startsWith(kByteOrderMark) ? bytes.sliced(3) : bytes;
}

struct Range
{
    qsizetype start = 0;
    qsizetype end = 0;
};

// The value of a "key=value" line, from just after its '=' to a ';' or the
// line's end, blanks dropped.
Range valueAfter(QByteArrayView contents, qsizetype start, qsizetype lineEnd)
{
    qsizetype end = start;
    while (end < lineEnd && contents[end] != ';') {
        ++end;
    }
    while (start < end && isBlank(contents[start])) {
        ++start;
    }
    while (end > start && isBlank(contents[end - 1])) {
        --end;
    }
    return {start, end};
}

// The file as far as the store cares: where the value in force for each
// wanted key sits, and where a new line joins the last "Setting" section.
struct Layout
{
    std::vector<std::optional<Range>> values;
    std::optional<qsizetype> sectionEnd; // the end of that section's last line
};

Layout layoutOf(QByteArrayView contents, std::span<const QStringView> keys)
{
    Layout layout;
    layout.values.resize(keys.size());
    bool isOurs = false;
    for (qsizetype start = contents.startsWith(kByteOrderMark) ? 3 : 0, end = start;
         start < contents.size(); start = end + 1) {
        end = start;
        while (end < contents.size() && contents[end] != '\n' && contents[end] != '\r') {
            ++end;
        }
        const QByteArrayView line = trimmed(contents.sliced(start, end - start));
        if (line.startsWith('[')) {
            // A header without its ']' runs to the end of the line.
            const QByteArrayView name = line.sliced(1);
            isOurs = nameOf(name.first(name.contains(']') ? name.indexOf(']') : name.size())) ==
                     QByteArrayView("Setting");
        } else if (const qsizetype equals = line.indexOf('='); isOurs && equals >= 0) {
            const QLatin1String key(nameOf(line.first(equals)));
            const qsizetype valueStart = line.data() - contents.data() + equals + 1;
            for (std::size_t k = 0; k < keys.size(); ++k) {
                if (key == keys[k]) {
                    layout.values[k] = valueAfter(contents, valueStart, end);
                }
            }
        }
        if (isOurs && !line.isEmpty() && !line.startsWith(';') && !line.startsWith('#')) {
            layout.sectionEnd = end;
        }
    }
    return layout;
}

bool isPlainKey(QStringView key)
{
    return !key.isEmpty() && std::all_of(key.begin(), key.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'_' || c == u'-' || c == u'.';
    });
}

bool readsBackAsItself(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    const QStringView key = u"k";
    return !bytes.contains('\n') && !bytes.contains('\r') &&
           valuesOf("[Setting]\nk=" + bytes, {&key, 1}).front() ==
               StoredValue{StoredValue::Kind::Text, text};
}

struct Edit
{
    qsizetype start = 0;
    qsizetype end = 0;
    QByteArray text;
};

// New lines go after the last line of the last "Setting" section, or in a
// section of their own at the end of the file.
Edit addition(QByteArrayView contents, std::optional<qsizetype> sectionEnd, const QByteArray &lines,
              const QByteArray &lineEnd)
{
    const qsizetype size = contents.size();
    if (sectionEnd) {
        return {*sectionEnd, *sectionEnd, *sectionEnd == size ? lines + lineEnd : lines};
    }
    const QByteArray gap = size == 0 ? "" : contents.endsWith('\n') ? lineEnd : lineEnd + lineEnd;
    return {size, size, gap + "[Setting]" + lines + lineEnd};
}

} // namespace

std::vector<StoredValue> valuesOf(QByteArrayView contents, std::span<const QStringView> keys)
{
    const Layout layout = layoutOf(contents, keys);
    std::vector<StoredValue> values(keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (const std::optional<Range> &range = layout.values[k]) {
            const QByteArrayView value = contents.sliced(range->start, range->end - range->start);
            const bool isText =
                !value.contains('"') && !value.contains('\\') && !value.startsWith('@');
            values[k] = isText ? StoredValue{StoredValue::Kind::Text, QString::fromUtf8(value)}
                               : StoredValue{StoredValue::Kind::NotText, {}};
        }
    }
    return values;
}

std::optional<std::pair<qsizetype, qsizetype>> valueRange(QByteArrayView contents, QStringView key)
{
    if (const std::optional<Range> range = layoutOf(contents, {&key, 1}).values.front()) {
        return std::pair{range->start, range->end};
    }
    return std::nullopt;
}

std::optional<QByteArray> withValues(QByteArrayView contents,
                                     std::span<const Assignment> assignments)
{
    std::vector<QStringView> keys;
    for (const auto &[key, text] : assignments) {
        if (!isPlainKey(key) || std::find(keys.begin(), keys.end(), key) != keys.end() ||
            !readsBackAsItself(text)) {
            return std::nullopt;
        }
        keys.push_back(key);
    }
    const Layout layout = layoutOf(contents, keys);
    const QByteArray lineEnd = contents.contains("\r\n") ? "\r\n" : "\n";
    std::vector<Edit> edits;
    QByteArray added;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (const std::optional<Range> &range = layout.values[k]) {
            edits.push_back({range->start, range->end, assignments[k].second.toUtf8()});
        } else {
            added += lineEnd + keys[k].toLatin1() + '=' + assignments[k].second.toUtf8();
        }
    }
    // The added lines go first, so that of two edits at the same place they
    // are applied first and end up last.
    if (!added.isEmpty()) {
        edits.insert(edits.begin(), addition(contents, layout.sectionEnd, added, lineEnd));
    }
    std::stable_sort(edits.begin(), edits.end(),
                     [](const Edit &a, const Edit &b) { return a.start > b.start; });
    QByteArray result = contents.toByteArray();
    for (const Edit &edit : edits) {
        result.replace(edit.start, edit.end - edit.start, edit.text);
    }
    return result;
}

std::optional<QByteArray> asUtf8(QByteArray contents)
{
    const bool isLittleEndian = contents.startsWith("\xff\xfe");
    if (!isLittleEndian && !contents.startsWith("\xfe\xff")) {
        return contents;
    }
    // The mark becomes UTF-8's, which tells Notepad what the file is.
    QStringDecoder decode(isLittleEndian ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                          QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decode(contents);
    QByteArray utf8 = text.toUtf8();
    QStringDecoder back(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    if (contents.size() % 2 != 0 || decode.hasError() || QString(back(utf8)) != text) {
        return std::nullopt;
    }
    return utf8;
}

} // namespace velkor::settings_file
