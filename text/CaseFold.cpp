// SPDX-License-Identifier: MIT
#include "CaseFold.h"

namespace {

// Builds the 256-entry byte map behind FoldCase: identity first, then the two regular letter
// ranges, then the irregular pairs. The identity fill must come first, or it would undo the folds.
constexpr std::array<unsigned char, 256> BuildCaseFoldTable()
{
    std::array<unsigned char, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b);
    for (int b = 0x61; b <= 0x7A; ++b)
        table[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b - 0x20);
    // These letters sit 0x20 above their capitals: 0xE0 maps to 0xC0, 0xFF to 0xDF.
    for (int b = 0xE0; b <= 0xFF; ++b)
        table[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b - 0x20);
    // The irregular pairs of code page 1251: lower-case byte, then its capital.
    constexpr unsigned char pairs[][2] = {
        {0x83, 0x81}, {0x90, 0x80}, {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9D, 0x8D},
        {0x9E, 0x8E}, {0x9F, 0x8F}, {0xA2, 0xA1}, {0xB3, 0xB2}, {0xB4, 0xA5},
        {0xB8, 0xA8}, {0xBA, 0xAA}, {0xBC, 0xA3}, {0xBE, 0xBD}, {0xBF, 0xAF},
    };
    for (const auto& pair : pairs)
        table[pair[0]] = pair[1];
    return table;
}

} // namespace

// The initialiser is a constant expression, so the table is ready before any dynamic initialiser
// runs.
const std::array<unsigned char, 256> CaseFoldTable = BuildCaseFoldTable();
