// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

// How a GB18030 text is cut into characters, from a boundary: at a byte in 81-FE followed by
// three bytes in 30-39, 81-FE, 30-39, a four-byte character; else at a byte in 81-FE followed
// by a byte in 40-7E or 80-FE, a two-byte character; else one byte (ASCII, 80, FF, a lead
// byte at the end or before an invalid trail). Returns the length of the character at At,
// which may not reach End (the end of the field it lies in).
inline std::size_t Gb18030CharLength(const unsigned char* Text, std::size_t At, std::size_t End)
{
    const unsigned char lead = Text[At];
    if (lead < 0x81 || lead == 0xFF)
        return 1;
    const auto in = [](unsigned char Byte, unsigned char Low, unsigned char High) {
        return Byte >= Low && Byte <= High;
    };
    if (End - At >= 4 && in(Text[At + 1], 0x30, 0x39) && in(Text[At + 2], 0x81, 0xFE) &&
        in(Text[At + 3], 0x30, 0x39))
        return 4;
    if (End - At >= 2 && (in(Text[At + 1], 0x40, 0x7E) || in(Text[At + 1], 0x80, 0xFE)))
        return 2;
    return 1;
}
