#pragma once

#include "code_page_932_table.h"

namespace velkor {

// Characters the windows-31j codec has no code for, which a Japanese keyboard
// or input method still delivers for a key that code page 932 has a code for.
// The yen sign and the overline are the single bytes 0x5C and 0x7E of the
// JIS X 0201 Roman set the lower half stands for (the yen key reaches us as
// U+00A5). The others are the JIS X 0208 forms that input methods outside
// Windows produce for the keys Windows maps to full-width forms (− for －,
// 〜 for ～, and so on); Windows' own best-fit conversion gives them the same
// codes.
inline constexpr CodePage932Entry kCodePage932Additions[] = {
    {u'\u00A2', 0x8191}, // ¢
    {u'\u00A3', 0x8192}, // £
    {u'\u00A5', 0x005C}, // ¥
    {u'\u00AC', 0x81CA}, // ¬
    {u'\u2014', 0x815C}, // —
    {u'\u2016', 0x8161}, // ‖
    {u'\u203E', 0x007E}, // ‾
    {u'\u2212', 0x817C}, // −
    {u'\u301C', 0x8160}, // 〜
};

} // namespace velkor
