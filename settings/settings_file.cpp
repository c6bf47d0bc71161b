#include "settings_file.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <iterator>

namespace velkor::settings_file {

namespace {

// The file is split into logical lines the way QSettings splits it: a line
// ends at a line break or a ';' outside double quotes, a quoted part may run
// over line breaks, a backslash joins the next character (a line break too),
// and a ';' that starts a line starts a comment that runs to the line's end.
// Our own parser rather than a general INI library: the meaning of every
// existing file is QSettings' reading of it, quirks included.
bool isLineSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isSpecial(char c)
{
    return c == '\n' || c == '\r' || c == '"' || c == ';' || c == '=' || c == '\\';
}

struct Line
{
    qsizetype start = 0;   // first character, after leading blanks and comments
    qsizetype end = 0;     // one past the last character; the line end is not part of it
    qsizetype equals = -1; // the first '=' outside quotes, or -1

    friend bool operator==(const Line &, const Line &) = default;
};

// The logical line at pos or after it; false at the end of the data.
bool nextLine(QByteArrayView data, qsizetype &pos, Line &line)
{
    const qsizetype size = data.size();
    bool inQuotes = false;
    qsizetype equals = -1;
    qsizetype start = pos;
    while (start < size && isLineSpace(data[start])) {
        ++start;
    }
    qsizetype i = start;
    while (i < size) {
        const char ch = data[i];
        if (!isSpecial(ch)) {
            ++i;
            continue;
        }
        ++i;
        if (ch == '=') {
            if (!inQuotes && equals == -1) {
                equals = i - 1;
            }
        } else if (ch == '\n' || ch == '\r') {
            if (!inQuotes) {
                --i;
                break;
            }
        } else if (ch == '\\') {
            if (i < size) {
                const char escaped = data[i++];
                if (i < size) {
                    const char next = data[i];
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n')) {
                        ++i;
                    }
                }
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else if (i == start + 1) { // ';' starting the line: a comment
            while (i < size && data[i] != '\n' && data[i] != '\r') {
                ++i;
            }
            while (i < size && isLineSpace(data[i])) {
                ++i;
            }
            start = i;
        } else if (!inQuotes) { // ';' after something: ends the line
            --i;
            break;
        }
    }
    pos = i;
    line = {start, i, equals};
    return i > start;
}

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

QByteArrayView trimmed(QByteArrayView bytes)
{
    while (!bytes.isEmpty() && isAsciiSpace(bytes.front())) {
        bytes = bytes.sliced(1);
    }
    while (!bytes.isEmpty() && isAsciiSpace(bytes.back())) {
        bytes.chop(1);
    }
    return bytes;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

void chopTrailingBlanks(QString &text, qsizetype limit)
{
    while (text.size() > limit && (text.back() == u' ' || text.back() == u'\t')) {
        text.chop(1);
    }
}

// A value's text with QSettings' escapes and quotes undone. Nothing when the
// value is a list (a comma outside quotes), which is not a single text.
std::optional<QString> unescapedValue(QByteArrayView value)
{
    // Runs of plain bytes are UTF-8; one decoder for the whole value, so a
    // character split by a quote still decodes as QSettings decodes it.
    QStringDecoder fromUtf8(QStringDecoder::Utf8);
    QString text;
    bool inQuotes = false;
    bool isQuoted = false;
    // Trailing blanks of an unquoted value are dropped, but not those before
    // an escape, nor any when the value ends in the middle of an escape.
    bool isChopped = true;
    qsizetype chopLimit = 0;
    qsizetype i = 0;
    const qsizetype size = value.size();
    const auto skipBlanks = [&] {
        while (i < size && (value[i] == ' ' || value[i] == '\t')) {
            ++i;
        }
    };
    skipBlanks();
    while (i < size) {
        const char ch = value[i];
        if (ch == '\\') {
            ++i;
            if (i >= size) {
                isChopped = false;
                break;
            }
            const char code = value[i++];
            static constexpr char kSimple[][2] = {
                {'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},  {'r', '\r'}, {'t', '\t'},
                {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
            const auto simple =
                std::find_if(std::begin(kSimple), std::end(kSimple),
                             [code](const char(&pair)[2]) { return pair[0] == code; });
            if (simple != std::end(kSimple)) {
                text += QLatin1Char((*simple)[1]);
            } else if (code == 'x' && i >= size) {
                isChopped = false;
                break;
            } else if ((code == 'x' && hexValue(value[i]) >= 0) || (code >= '0' && code <= '7')) {
                // As many hex or octal digits as follow, kept to 16 bits.
                const bool isHex = code == 'x';
                char16_t escaped = isHex ? 0 : char16_t(code - '0');
                for (; i < size; ++i) {
                    const int digit = isHex                                  ? hexValue(value[i])
                                      : (value[i] >= '0' && value[i] <= '7') ? value[i] - '0'
                                                                             : -1;
                    if (digit < 0) {
                        break;
                    }
                    escaped = char16_t((escaped << (isHex ? 4 : 3)) + digit);
                }
                text += QChar(escaped);
            } else if (code == '\n' || code == '\r') {
                // An escaped line end joins the next line; \r\n and \n\r count as one.
                if (i < size && (value[i] == '\n' || value[i] == '\r') && value[i] != code) {
                    ++i;
                }
            }
            // Any other escaped character stands for nothing.
            chopLimit = text.size();
            continue;
        }
        if (ch == '"') {
            ++i;
            isQuoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipBlanks();
                chopLimit = text.size();
            }
            continue;
        }
        if (ch == ',' && !inQuotes) {
            return std::nullopt;
        }
        qsizetype j = i + 1;
        while (j < size && value[j] != '\\' && value[j] != '"' && value[j] != ',') {
            ++j;
        }
        text += fromUtf8(value.sliced(i, j - i));
        i = j;
    }
    if (isChopped && !isQuoted) {
        chopTrailingBlanks(text, chopLimit);
    }
    return text;
}

// What a value holds. QSettings writes a text that starts with '@' with a
// second '@' in front, and one holding a NUL character as "@String(...)";
// every other value starting with '@' is another type, kept but not read.
StoredEntry decodedValue(QByteArrayView value)
{
    std::optional<QString> text = unescapedValue(value);
    if (!text) {
        return {StoredEntry::Kind::NotText, {}};
    }
    if (text->startsWith(u'@')) {
        if (text->startsWith(QLatin1String("@@"))) {
            return {StoredEntry::Kind::Text, text->sliced(1)};
        }
        if (text->startsWith(QLatin1String("@String(")) && text->endsWith(u')')) {
            return {StoredEntry::Kind::Text, text->sliced(8).chopped(1)};
        }
        return {StoredEntry::Kind::NotText, {}};
    }
    return {StoredEntry::Kind::Text, *std::move(text)};
}

// A name (of a key or a section) as QSettings compares it: trimmed, and
// decoded as UTF-8 on its own, which drops a byte order mark in front.
QByteArrayView nameIn(QByteArrayView bytes)
{
    bytes = trimmed(bytes);
    return bytes.startsWith("\xef\xbb\xbf") ? bytes.sliced(3) : bytes;
}

bool isOurSection(QByteArrayView header)
{
    // "[Setting]"; a header without its ']' runs to the end of the line.
    QByteArrayView name = header.sliced(1);
    if (const qsizetype close = name.indexOf(']'); close >= 0) {
        name = name.first(close);
    }
    return nameIn(name) == QByteArrayView("Setting");
}

bool keyIs(QByteArrayView lineKey, QStringView key)
{
    const QByteArrayView name = nameIn(lineKey);
    if (name.size() != key.size()) {
        return false;
    }
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (char16_t(uchar(name[i])) != key[i].unicode()) {
            return false;
        }
    }
    return true;
}

// The shape of the file as far as the store cares: the lines in force for the
// wanted keys and where new lines would go.
struct Layout
{
    std::vector<std::optional<Line>> entries; // per wanted key, its last line
    std::optional<Line> lastHeader;           // the last "[Setting]" header
    std::optional<Line> lastLineOfSection;    // the last line of that section
    qsizetype bomSize = 0;                    // the byte order mark's, if there is one
};

Layout layoutOf(QByteArrayView contents, std::span<const QStringView> keys)
{
    Layout layout;
    layout.entries.resize(keys.size());
    QByteArrayView data = contents;
    qsizetype offset = 0;
    if (data.startsWith("\xef\xbb\xbf")) { // a UTF-8 byte order mark
        offset = 3;
        layout.bomSize = 3;
        data = data.sliced(3);
    }
    bool isOurs = false;
    qsizetype pos = 0;
    Line line;
    while (nextLine(data, pos, line)) {
        const QByteArrayView text = data.sliced(line.start, line.end - line.start);
        Line inFile{line.start + offset, line.end + offset,
                    line.equals < 0 ? -1 : line.equals + offset};
        if (text.startsWith('[')) {
            isOurs = isOurSection(text);
            if (isOurs) {
                layout.lastHeader = inFile;
                layout.lastLineOfSection = inFile;
            }
            continue;
        }
        if (!isOurs) {
            continue;
        }
        layout.lastLineOfSection = inFile;
        if (line.equals < 0) {
            continue;
        }
        const QByteArrayView lineKey = text.first(line.equals - line.start);
        for (std::size_t k = 0; k < keys.size(); ++k) {
            if (keyIs(lineKey, keys[k])) {
                layout.entries[k] = inFile;
            }
        }
    }
    return layout;
}

// QSettings' escapes for a text value: control characters as escapes, '"'
// and '\' escaped, the whole in quotes when it holds ';', ',' or '=' or
// starts or ends with a blank. Other characters are written as UTF-8.
void appendEscaped(QByteArray &out, QStringView text)
{
    const qsizetype start = out.size();
    bool needsQuotes = false;
    bool escapeNextIfHexDigit = false; // after "\x1" or "\0", a hex digit would join it
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    for (const QChar qch : text) {
        const char16_t ch = qch.unicode();
        if (ch == ';' || ch == ',' || ch == '=') {
            needsQuotes = true;
        }
        if (escapeNextIfHexDigit && ch < 0x80 && hexValue(char(ch)) >= 0) {
            out += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeNextIfHexDigit = false;
        switch (ch) {
        case u'\0':
            out += "\\0";
            escapeNextIfHexDigit = true;
            break;
        case u'\a':
            out += "\\a";
            break;
        case u'\b':
            out += "\\b";
            break;
        case u'\f':
            out += "\\f";
            break;
        case u'\n':
            out += "\\n";
            break;
        case u'\r':
            out += "\\r";
            break;
        case u'\t':
            out += "\\t";
            break;
        case u'\v':
            out += "\\v";
            break;
        case u'"':
        case u'\\':
            out += '\\';
            out += char(ch);
            break;
        default:
            if (ch <= 0x1f) {
                out += "\\x" + QByteArray::number(ch, 16);
                escapeNextIfHexDigit = true;
            } else {
                out += QByteArray(toUtf8(QStringView(&qch, 1)));
            }
        }
    }
    if (needsQuotes ||
        (start < out.size() && (out.at(start) == ' ' || out.at(out.size() - 1) == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

} // namespace

bool isPlainKey(QStringView key)
{
    if (key.isEmpty()) {
        return false;
    }
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        const bool isPlain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                             (u >= '0' && u <= '9') || u == '_' || u == '-' || u == '.';
        if (!isPlain) {
            return false;
        }
    }
    return true;
}

std::vector<StoredEntry> findEntries(QByteArrayView contents, std::span<const QStringView> keys)
{
    const Layout layout = layoutOf(contents, keys);
    std::vector<StoredEntry> entries(keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (const std::optional<Line> &line = layout.entries[k]) {
            entries[k] =
                decodedValue(contents.sliced(line->equals + 1, line->end - line->equals - 1));
        }
    }
    return entries;
}

StoredEntry findEntry(QByteArrayView contents, QStringView key)
{
    return findEntries(contents, std::span<const QStringView>(&key, 1)).front();
}

std::optional<std::pair<qsizetype, qsizetype>> entryLine(QByteArrayView contents, QStringView key)
{
    const Layout layout = layoutOf(contents, std::span<const QStringView>(&key, 1));
    if (const std::optional<Line> &line = layout.entries.front()) {
        return std::pair{line->start, line->end};
    }
    return std::nullopt;
}

QByteArray entryLineText(QStringView key, QStringView text)
{
    QByteArray line = key.toLatin1() + '=';
    if (text.contains(QChar(u'\0'))) {
        appendEscaped(line, QStringLiteral("@String(") + text.toString() + u')');
    } else if (text.startsWith(u'@')) {
        appendEscaped(line, u'@' + text.toString());
    } else {
        appendEscaped(line, text);
    }
    return line;
}

std::optional<QByteArray> withEntries(QByteArrayView contents,
                                      std::span<const Assignment> assignments)
{
    std::vector<QStringView> keys;
    for (const Assignment &assignment : assignments) {
        if (!isPlainKey(assignment.first) ||
            std::find(keys.begin(), keys.end(), assignment.first) != keys.end()) {
            return std::nullopt; // one line per key and save
        }
        keys.push_back(assignment.first);
    }
    const Layout layout = layoutOf(contents, keys);

    // Lines that are there are replaced where they stand, from the last one
    // back so that the earlier offsets stay right; the others are added.
    struct Replacement
    {
        qsizetype start, end;
        QByteArray text;
    };
    std::vector<Replacement> replacements;
    QByteArray added;
    // The file's own line end for added lines.
    const QByteArray lineEnd = contents.contains("\r\n") ? QByteArray("\r\n") : QByteArray("\n");
    for (std::size_t k = 0; k < assignments.size(); ++k) {
        const QByteArray text = entryLineText(assignments[k].first, assignments[k].second);
        if (const std::optional<Line> &line = layout.entries[k]) {
            replacements.push_back({line->start, line->end, text});
        } else {
            added += lineEnd + text;
        }
    }
    std::sort(replacements.begin(), replacements.end(),
              [](const Replacement &a, const Replacement &b) { return a.start > b.start; });

    const auto applied = [&](std::optional<qsizetype> insertAt,
                             const QByteArray &insertion) -> QByteArray {
        QByteArray result = contents.toByteArray();
        bool isInserted = !insertAt;
        for (const Replacement &replacement : replacements) {
            if (!isInserted && *insertAt >= replacement.end) {
                result.insert(*insertAt, insertion);
                isInserted = true;
            }
            result.replace(replacement.start, replacement.end - replacement.start,
                           replacement.text);
        }
        if (!isInserted) {
            result.insert(*insertAt, insertion);
        }
        return result;
    };
    const auto readsBack = [&](const QByteArray &result) {
        const std::vector<StoredEntry> entries = findEntries(result, keys);
        for (std::size_t k = 0; k < assignments.size(); ++k) {
            if (entries[k] != StoredEntry{StoredEntry::Kind::Text, assignments[k].second}) {
                return false;
            }
        }
        return true;
    };

    std::vector<std::pair<std::optional<qsizetype>, QByteArray>> candidates;
    if (added.isEmpty()) {
        candidates.push_back({std::nullopt, QByteArray()});
    } else {
        // After the section's last line, else right after its header, else a
        // section of our own at the end.
        const bool endsAtEnd = [&] {
            return layout.lastLineOfSection && layout.lastLineOfSection->end == contents.size();
        }();
        if (layout.lastLineOfSection) {
            candidates.push_back(
                {layout.lastLineOfSection->end, endsAtEnd ? added + lineEnd : added});
        }
        if (layout.lastHeader && layout.lastHeader != layout.lastLineOfSection) {
            candidates.push_back({layout.lastHeader->end, added});
        }
        QByteArray section;
        if (!contents.isEmpty()) {
            section += contents.endsWith('\n') ? lineEnd : lineEnd + lineEnd;
        }
        section += QByteArray("[Setting]") + added + lineEnd;
        candidates.push_back({contents.size(), section});
        // Last, a section of our own at the very start, for a file whose end
        // swallows anything added there (junk with a stray quote). Whatever
        // stood before the first header stays in the root section, which
        // "[General]" names.
        if (!contents.isEmpty()) {
            candidates.push_back({layout.bomSize, QByteArray("[Setting]") + added + lineEnd +
                                                      "[General]" + lineEnd});
        }
    }
    for (const auto &[insertAt, insertion] : candidates) {
        QByteArray result = applied(insertAt, insertion);
        if (readsBack(result)) {
            return result;
        }
    }
    return std::nullopt;
}

} // namespace velkor::settings_file
