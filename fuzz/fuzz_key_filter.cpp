// The key filter of the amount and rate fields. Input: one byte of choices
// (bit 0: the rate rule instead of the amount rule, bit 1: the typed text as
// raw UTF-16, lone surrogates and all, instead of UTF-8), two bytes placing
// the selection, then the typed text, a 0xFF byte, and the field's current
// text as UTF-8.
//
// What must hold whatever arrives: digits and control characters always pass,
// characters that are double-byte in code page 932 pass, half-width katakana,
// the other single-byte characters and the characters code page 932 has no
// code for never do, a rate field never ends up with two decimal points,
// filtering what passed changes nothing, and a commit string is filtered
// exactly as its characters typed one at a time. Which characters are
// double-byte is asked of the platform's own windows-31j codec (Qt with ICU),
// independently of the program's table.

#include "code_page_932_additions.h"
#include "fuzz_support.h"
#include "key_filter.h"

#include <QChar>
#include <QStringEncoder>

using namespace velkor;
using velkor::fuzz::describe;

namespace {

[[noreturn]] void fail(const char *property, KeyFilterRule rule, const QString &typed,
                       const QString &text, qsizetype start, qsizetype length,
                       const QString &accepted)
{
    std::fprintf(stderr,
                 "\nPROPERTY BROKEN: %s\n  %s rule, typed %s\n  into %s, selection %lld+%lld\n"
                 "  accepted %s\n",
                 property, rule == KeyFilterRule::Amount ? "amount" : "rate",
                 describe(typed).c_str(), describe(text).c_str(), static_cast<long long>(start),
                 static_cast<long long>(length), describe(accepted).c_str());
    std::abort();
}

// One character of the typed text: a surrogate pair stays together, a lone
// surrogate is a character of its own.
struct Piece
{
    char32_t character;
    QString text;
};

std::vector<Piece> piecesOf(const QString &typed)
{
    std::vector<Piece> pieces;
    for (qsizetype i = 0; i < typed.size();) {
        if (typed[i].isHighSurrogate() && i + 1 < typed.size() && typed[i + 1].isLowSurrogate()) {
            pieces.push_back({QChar::surrogateToUcs4(typed[i], typed[i + 1]), typed.mid(i, 2)});
            i += 2;
        } else {
            pieces.push_back({typed[i].unicode(), typed.mid(i, 1)});
            i += 1;
        }
    }
    return pieces;
}

bool isControl(char32_t c)
{
    return QChar::category(c) == QChar::Other_Control;
}

bool isHalfWidthKatakana(char32_t c)
{
    return c >= 0xFF61 && c <= 0xFF9F;
}

// How many bytes code page 932 gives the character, 0 for none.
int codePageBytes(char32_t c)
{
    static const bool hasCodec = QStringEncoder("windows-31j").isValid();
    if (!hasCodec) {
        std::fprintf(stderr, "this Qt has no windows-31j codec to check against\n");
        std::abort();
    }
    for (const auto &addition : velkor::kCodePage932Additions) {
        if (addition.character == c) {
            return addition.code > 0xFF ? 2 : 1; // a character the codec lacks
        }
    }
    QStringEncoder encoder("windows-31j", QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder.encode(QString::fromUcs4(&c, 1));
    return encoder.hasError() ? 0 : int(bytes.size());
}

// Every character but the decimal point whose fate the rule decides alone.
bool alwaysPasses(char32_t c)
{
    return isControl(c) || (c >= U'0' && c <= U'9') || (c >= 0x80 && codePageBytes(c) == 2);
}

bool isSubsequence(const QString &part, const QString &whole)
{
    qsizetype at = 0;
    for (const QChar c : part) {
        while (at < whole.size() && whole[at] != c) {
            ++at;
        }
        if (at == whole.size()) {
            return false;
        }
        ++at;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::Input input(data, size);
    const std::uint8_t choices = input.byte();
    const KeyFilterRule rule = (choices & 1) != 0 ? KeyFilterRule::Rate : KeyFilterRule::Amount;
    const std::uint8_t startByte = input.byte();
    const std::uint8_t lengthByte = input.byte();
    const QByteArray typedBytes = input.bytesUntil(0xFF);
    const QString typed = (choices & 2) != 0
                              ? QString(reinterpret_cast<const QChar *>(typedBytes.constData()),
                                        typedBytes.size() / 2)
                              : QString::fromUtf8(typedBytes);
    const QString text = input.rest();

    // A selection inside the text, or none (start -1).
    const qsizetype start = qsizetype(startByte) % (text.size() + 2) - 1;
    const qsizetype length = start < 0 ? 0 : qsizetype(lengthByte) % (text.size() - start + 1);
    const FieldText field{text, start, length};

    const QString accepted = acceptedKeyText(rule, typed, field);
    const auto require = [&](bool holds, const char *property) {
        if (!holds) {
            fail(property, rule, typed, text, start, length, accepted);
        }
    };

    for (const Piece &piece : piecesOf(typed)) {
        const qint16 code = codePageCode(piece.character);
        if (piece.character < 0x80) {
            require(code == qint16(piece.character), "ASCII keeps its byte value");
        } else if (isHalfWidthKatakana(piece.character)) {
            require(code >= 0xA1 && code <= 0xDF, "half-width katakana are single bytes");
        } else {
            switch (codePageBytes(piece.character)) {
            case 0:
                require(code == UnmappedCode, "a character without a code arrives as ?");
                break;
            case 1:
                require(code > 0 && code <= 0xFF, "a single-byte character has its byte");
                break;
            default:
                require(code < 0, "a double-byte character has a negative code");
                break;
            }
        }
    }

    require(isSubsequence(accepted, typed), "only typed characters are accepted, in order");

    // Apart from decimal points, exactly the characters that always pass.
    QString expectedWithoutPoints;
    for (const Piece &piece : piecesOf(typed)) {
        if (alwaysPasses(piece.character)) {
            expectedWithoutPoints += piece.text;
        }
    }
    QString acceptedWithoutPoints = accepted;
    acceptedWithoutPoints.remove(u'.');
    require(acceptedWithoutPoints == expectedWithoutPoints,
            "digits, controls and double-byte characters pass, other characters never do");

    const qsizetype acceptedPoints = accepted.count(u'.');
    if (rule == KeyFilterRule::Amount) {
        require(acceptedPoints == 0, "the amount field never takes a decimal point");
    } else {
        const QString outside = length > 0 ? text.left(start) + text.mid(start + length) : text;
        // The text may already hold two (the pad writes past the filter);
        // the filter must not add to them.
        require(acceptedPoints <= 1 && (acceptedPoints == 0 || !outside.contains(u'.')),
                "a rate field never takes a second decimal point");
        if (text.contains(u'.')) {
            for (const Piece &piece : piecesOf(accepted)) {
                if (!isControl(piece.character)) {
                    require(piece.character != U'.',
                            "a point is refused while the text, selection included, has one");
                    break;
                }
            }
        }
    }

    require(acceptedKeyText(rule, accepted, field) == accepted,
            "filtering what passed changes nothing");

    // The same characters typed one at a time: each accepted one replaces the
    // selection or goes in at the cursor; control characters edit nothing
    // here (the field applies them, not the filter).
    QString current = text;
    qsizetype selectionStart = start;
    qsizetype selectionLength = length;
    qsizetype cursor = start < 0 ? text.size() : start + length;
    QString oneByOne;
    for (const Piece &piece : piecesOf(typed)) {
        const QString passed =
            acceptedKeyText(rule, piece.text, FieldText{current, selectionStart, selectionLength});
        oneByOne += passed;
        if (passed.isEmpty() || isControl(piece.character)) {
            continue;
        }
        if (selectionStart >= 0 && selectionLength > 0) {
            current.replace(selectionStart, selectionLength, passed);
            cursor = selectionStart + passed.size();
            selectionStart = -1;
            selectionLength = 0;
        } else {
            current.insert(cursor, passed);
            cursor += passed.size();
        }
    }
    require(oneByOne == accepted, "a commit string is filtered as its characters one at a time");
    return 0;
}
