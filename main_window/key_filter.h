#pragma once

#include <QString>
#include <QStringView>

namespace velkor {

// The fields that filter typed characters, and the rule each follows.
enum class KeyFilterRule {
    Amount, // Text1: digits only
    Rate,   // Text2 and Text3: digits and one decimal point
};

// The code a character has in the Japanese code page (932), as the signed
// 16-bit key code a key event of that code page carries: ASCII keeps its byte
// value, a single-byte character (the half-width katakana U+FF61..U+FF9F are
// 0xA1..0xDF, the yen sign U+00A5 is 0x5C) has its byte, and a double-byte
// character (kanji, kana, full-width forms) has lead byte × 256 + trail byte,
// which is negative. A character the code page has no code for (é, €, anything
// beyond the Basic Multilingual Plane) arrives as "?", code 63, as it would
// from a code-page key event. The same table holds in every locale and on
// every platform, so a field accepts the same keys wherever the program runs.
qint16 codePageCode(char32_t character);

// The code of a character code page 932 has no code for: "?".
inline constexpr qint16 UnmappedCode = 63;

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
