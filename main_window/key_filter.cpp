#include "key_filter.h"

#include "code_page_932_table.h"

#include <QChar>

#include <algorithm>

namespace velkor {

namespace {

constexpr qint16 SpaceCode = 32;
constexpr qint16 ZeroCode = 48;
constexpr qint16 NineCode = 57;
constexpr qint16 PointCode = 46;

bool isControlCharacter(char32_t character)
{
    return QChar::category(character) == QChar::Other_Control;
}

bool isRefusedByAmountRule(qint16 code)
{
    return code >= SpaceCode && (code < ZeroCode || code > NineCode);
}

bool isRefusedByRateRule(qint16 code, bool textHasPoint)
{
    if (code >= SpaceCode && (code < ZeroCode || code > NineCode) && code != PointCode) {
        return true;
    }
    return code == PointCode && textHasPoint;
}

} // namespace

qint16 codePageCode(char32_t character)
{
    if (character < 0x80) {
        return qint16(character);
    }
    if (character > 0xFFFF) {
        return UnmappedCode;
    }
    // A table rather than a codec: Qt reaches code page 932 only through ICU,
    // which not every Qt build has (Qt for Windows has none).
    const CodePage932Entry *const begin = kCodePage932Table;
    const CodePage932Entry *const end = kCodePage932Table + kCodePage932TableSize;
    const CodePage932Entry *const found = std::lower_bound(
        begin, end, char16_t(character),
        [](const CodePage932Entry &entry, char16_t wanted) { return entry.character < wanted; });
    if (found == end || found->character != character) {
        return UnmappedCode;
    }
    // A double-byte code is negative as a signed 16-bit value.
    return qint16(found->code - (found->code > 0xFF ? 0x10000 : 0));
}

QString acceptedKeyText(KeyFilterRule rule, QStringView typed, const FieldText &field)
{
    bool textHasPoint = field.text.contains(u'.');
    // The text outside the selection, which is what remains once the first
    // accepted character has replaced the selection.
    bool restHasPoint = textHasPoint;
    if (field.selectionStart >= 0 && field.selectionLength > 0) {
        const QStringView before = field.text.left(field.selectionStart);
        const QStringView after = field.text.mid(field.selectionStart + field.selectionLength);
        restHasPoint = before.contains(u'.') || after.contains(u'.');
    }
    bool selectionReplaced = false;

    QString accepted;
    accepted.reserve(typed.size());
    for (qsizetype i = 0; i < typed.size();) {
        // Keep a surrogate pair together: it is one character.
        qsizetype length = 1;
        char32_t character = typed.at(i).unicode();
        if (QChar::isHighSurrogate(character) && i + 1 < typed.size() &&
            typed.at(i + 1).isLowSurrogate()) {
            character = QChar::surrogateToUcs4(typed.at(i), typed.at(i + 1));
            length = 2;
        }
        const QStringView piece = typed.mid(i, length);
        i += length;

        if (isControlCharacter(character)) {
            accepted += piece;
            continue;
        }
        const qint16 code = codePageCode(character);
        const bool refused = rule == KeyFilterRule::Amount
                                 ? isRefusedByAmountRule(code)
                                 : isRefusedByRateRule(code, textHasPoint);
        if (refused) {
            continue;
        }
        accepted += piece;
        if (!selectionReplaced) {
            selectionReplaced = true;
            textHasPoint = restHasPoint;
        }
        if (code == PointCode) {
            textHasPoint = true;
        }
    }
    return accepted;
}

} // namespace velkor
