#include "settings_file.h"

#include <QStringDecoder>

#include <algorithm>

namespace velkor::settings_file {

namespace {

constexpr char kByteOrderMark[] = "\xef\xbb\xbf";

// A key's or a section's name, trimmed. A byte order mark in front of it (a
// file pasted together from pieces that each had one) is dropped too.
QByteArrayView nameOf(QByteArrayView bytes)
{
    bytes = bytes.trimmed();
    return bytes.startsWith(kByteOrderMark) ? bytes.sliced(3) : bytes;
}

QByteArrayView upTo(QByteArrayView bytes, char end)
{
    return bytes.first(bytes.contains(end) ? bytes.indexOf(end) : bytes.size());
}

// The file as far as the store cares: where the value in force for each
// wanted key sits (its first byte and its size), and where a new line joins
// the last "Setting" section.
struct Layout
{
    std::vector<std::optional<std::pair<qsizetype, qsizetype>>> values;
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
        const QByteArrayView line = contents.sliced(start, end - start).trimmed();
        if (line.startsWith('[')) {
            // A header without its ']' runs to the end of the line.
            isOurs = QLatin1String(nameOf(upTo(line.sliced(1), ']'))) ==
                     QStringView(settings_values::kSection);
        } else if (const qsizetype equals = line.indexOf('='); isOurs && equals >= 0) {
            const QLatin1String key(nameOf(line.first(equals)));
            const QByteArrayView value = upTo(line.sliced(equals + 1), ';').trimmed();
            for (std::size_t k = 0; k < keys.size(); ++k) {
                if (key == keys[k]) {
                    layout.values[k] = std::pair(value.data() - contents.data(), value.size());
                }
            }
        }
        if (isOurs && !line.isEmpty() && !line.startsWith(';') && !line.startsWith('#')) {
            layout.sectionEnd = end;
        }
    }
    return layout;
}

bool isOurKey(QStringView key)
{
    using namespace settings_values;
    return key == QStringView(kTopKey) || key == QStringView(kLeftKey) ||
           key == QStringView(kMethodKey) || key == QStringView(kRoundingKey);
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
    qsizetype size = 0;
    QByteArray text;
};

// New lines go after the last line of the last "Setting" section, or in a
// section of their own at the end of the file.
Edit addition(QByteArrayView contents, std::optional<qsizetype> sectionEnd, const QByteArray &lines,
              const QByteArray &lineEnd)
{
    const qsizetype size = contents.size();
    if (sectionEnd) {
        return {*sectionEnd, 0, *sectionEnd == size ? lines + lineEnd : lines};
    }
    const QByteArray gap = size == 0 ? "" : contents.endsWith('\n') ? lineEnd : lineEnd + lineEnd;
    const QByteArray header = '[' + QStringView(settings_values::kSection).toLatin1() + ']';
    return {size, 0, gap + header + lines + lineEnd};
}

} // namespace

std::vector<StoredValue> valuesOf(QByteArrayView contents, std::span<const QStringView> keys)
{
    const Layout layout = layoutOf(contents, keys);
    std::vector<StoredValue> values(keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (const auto &range = layout.values[k]) {
            const QByteArrayView value = contents.sliced(range->first, range->second);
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
    const auto range = layoutOf(contents, {&key, 1}).values.front();
    return range ? std::optional(std::pair(range->first, range->first + range->second))
                 : std::nullopt;
}

std::optional<QByteArray> withValues(QByteArrayView contents,
                                     std::span<const Assignment> assignments)
{
    std::vector<QStringView> keys;
    for (const auto &[key, text] : assignments) {
        if (!isOurKey(key) || std::find(keys.begin(), keys.end(), key) != keys.end() ||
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
        const QByteArray text = assignments[k].second.toUtf8();
        if (const auto &range = layout.values[k]) {
            edits.push_back({range->first, range->second, text});
        } else {
            added += lineEnd + keys[k].toLatin1() + '=' + text;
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
        result.replace(edit.start, edit.size, edit.text);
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
