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

bool readsBackAsItself(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    const QStringView key = u"k";
    return !bytes.contains('\n') && !bytes.contains('\r') &&
           valuesOf("[Setting]\nk=" + bytes, {&key, 1}).front() ==
               StoredValue{StoredValue::Kind::Text, text};
}

// New lines go after the last line of the last "Setting" section, or in a
// section of their own at the end of the file: after every value in force.
void addLines(QByteArray &contents, std::optional<qsizetype> sectionEnd, const QByteArray &lines,
              const QByteArray &lineEnd)
{
    if (sectionEnd) {
        contents.insert(*sectionEnd, *sectionEnd == contents.size() ? lines + lineEnd : lines);
        return;
    }
    const bool isEnded = contents.endsWith('\n') || contents.endsWith('\r');
    const QByteArray gap = contents.isEmpty() ? "" : isEnded ? lineEnd : lineEnd + lineEnd;
    contents +=
        gap + '[' + QStringView(settings_values::kSection).toLatin1() + ']' + lines + lineEnd;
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
        if (std::ranges::find(settings_values::kKeys, key) == std::end(settings_values::kKeys) ||
            std::ranges::find(keys, key) != keys.end() || !readsBackAsItself(text)) {
            return std::nullopt;
        }
        keys.push_back(key);
    }
    const Layout layout = layoutOf(contents, keys);
    // Added lines end as the file's lines do: CRLF, LF or, from an old Mac
    // editor, CR alone.
    const QByteArray lineEnd = contents.contains("\r\n")                             ? "\r\n"
                               : contents.contains('\r') && !contents.contains('\n') ? "\r"
                                                                                     : "\n";
    std::vector<std::pair<std::pair<qsizetype, qsizetype>, QByteArray>> replacements;
    QByteArray added;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const QByteArray text = assignments[k].second.toUtf8();
        if (const auto &range = layout.values[k]) {
            replacements.emplace_back(*range, text);
        } else {
            added += lineEnd + keys[k].toLatin1() + '=' + text;
        }
    }
    QByteArray result = contents.toByteArray();
    if (!added.isEmpty()) {
        addLines(result, layout.sectionEnd, added, lineEnd);
    }
    // From the last value to the first, so that each stays where it was found.
    std::sort(replacements.begin(), replacements.end(), std::greater<>());
    for (const auto &[range, text] : replacements) {
        result.replace(range.first, range.second, text);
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
