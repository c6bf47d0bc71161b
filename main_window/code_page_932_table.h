#pragma once

#include <cstddef>

namespace velkor {

// One character of code page 932 outside ASCII and its code: a single byte
// (0x5C, 0x7E, the half-width katakana 0xA1..0xDF) or lead byte × 256 + trail
// byte. Made by scripts/generate-cp932-table.sh.
struct CodePage932Entry
{
    char16_t character;
    unsigned short code;
};

// Sorted by character.
extern const CodePage932Entry kCodePage932Table[];
extern const std::size_t kCodePage932TableSize;

} // namespace velkor
