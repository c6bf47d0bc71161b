#pragma once

#include <QString>
#include <QStringView>

namespace velkor {

// The fields that filter typed characters, and the rule each follows.
enum class KeyFilterRule {
    Amount, // Text1: digits only
    Rate,   // Text2 and Text3: digits and one decimal point
};

// The code a character has in the Japanese code page (932), as a signed 16-bit
// key code: ASCII keeps its byte value, half-width katakana (U+FF61..U+FF9F)
// are the single bytes 0xA1..0xDF, and every other character counts as a
// double-byte character, whose code is negative. The rules only ever compare
// a double-byte code with 0, so one representative negative value stands for
// all of them. The same classification holds in every locale, so a field
// accepts the same keys wherever the program runs.
qint16 codePageCode(char32_t character);

// The code given to every double-byte character: 0x8140, the first of them.
inline constexpr qint16 DoubleByteCode = qint16(0x8140 - 0x10000);

// What a field holds when a key arrives: its text and its selection (start -1
// or length 0 when nothing is selected).
struct FieldText
{
    QStringView text;
    qsizetype selectionStart = -1;
    qsizetype selectionLength = 0;
};

// The part of `typed` (a key's text or an input method's commit string) that
// the field accepts, judged character by character as if each had been typed
// on its own: refused characters are dropped, the rest keep their order.
// Control characters (Backspace, Enter, Tab, Delete, ...) always pass.
//
// The decimal point is tested against the whole current text, selection
// included, so a second point is refused even when it would replace the first.
// After the first accepted character the selection has been replaced, so later
// characters are tested against the text as it would then read.
QString acceptedKeyText(KeyFilterRule rule, QStringView typed, const FieldText &field);

} // namespace velkor
