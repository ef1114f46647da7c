// SPDX-License-Identifier: MIT
#pragma once

#include <array>

// The fixed case-fold table of the text searches: ASCII letters plus the lower/upper pairs of
// code page 1251. It is kept byte for byte because directive and crawler matching were
// defined with it; it is not a locale and must not be "fixed" to one.
extern const std::array<unsigned char, 256> CaseFoldTable;

inline unsigned char FoldCase(unsigned char Byte) { return CaseFoldTable[Byte]; }

// ASCII letters only: a-z become A-Z, every other byte stays. Keywords and field names are
// cased this way, never through the table above.
inline char AsciiUpper(char Ch) { return (Ch >= 'a' && Ch <= 'z') ? static_cast<char>(Ch - 32) : Ch; }
inline char AsciiLower(char Ch) { return (Ch >= 'A' && Ch <= 'Z') ? static_cast<char>(Ch + 32) : Ch; }
