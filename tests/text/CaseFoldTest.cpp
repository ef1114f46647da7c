// SPDX-License-Identifier: MIT

#include "text/CaseFold.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>

namespace {

// The table as documented: ASCII letters, E0-FF onto C0-DF, and the remaining lower/upper
// pairs of code page 1251; every other byte maps to itself.
std::array<unsigned char, 256> DocumentedFoldTable()
{
    std::array<unsigned char, 256> table{};
    // Start from the identity, so that a byte none of the later steps writes maps to itself.
    for (unsigned b = 0; b < 256; ++b)
        table[b] = static_cast<unsigned char>(b);
    for (unsigned b = 0x61; b <= 0x7A; ++b)
        table[b] = static_cast<unsigned char>(b - 0x20);
    // The same distance as for ASCII: 0xE0 becomes 0xC0 and 0xFF becomes 0xDF.
    for (unsigned b = 0xE0; b <= 0xFF; ++b)
        table[b] = static_cast<unsigned char>(b - 0x20);
    // Lower form first, then upper. None of these pairs lies 0x20 apart, so they have to be listed
    // one by one.
    const std::pair<unsigned char, unsigned char> pairs[] = {
        {0x83, 0x81}, {0x90, 0x80}, {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9D, 0x8D}, {0x9E, 0x8E}, {0x9F, 0x8F},
        {0xA2, 0xA1}, {0xB3, 0xB2}, {0xB4, 0xA5}, {0xB8, 0xA8}, {0xBA, 0xAA}, {0xBC, 0xA3}, {0xBE, 0xBD},
        {0xBF, 0xAF},
    };
    for (const auto& [lower, upper] : pairs)
        table[lower] = upper;
    return table;
}

TEST(TextCaseFoldTest, TableChangesSeventyThreeBytesAndKeepsTheRest)
{
    int changed = 0;
    for (unsigned b = 0; b < 256; ++b)
        changed += CaseFoldTable[b] != b ? 1 : 0;
    // 26 ASCII letters, 32 bytes from 0xE0 to 0xFF and the 15 listed pairs make 73; the other 183
    // of the 256 stay as they are.
    EXPECT_EQ(changed, 73);
    EXPECT_EQ(256 - changed, 183);
}

TEST(TextCaseFoldTest, EveryByteMapsToItsUpperCaseForm)
{
    // The expected table is built by rule, without reading CaseFoldTable, and both the table and
    // FoldCase are held to it.
    const auto expected = DocumentedFoldTable();
    for (unsigned b = 0; b < 256; ++b) {
        SCOPED_TRACE(testing::Message() << "byte " << std::hex << b);
        EXPECT_EQ(CaseFoldTable[b], expected[b]);
        EXPECT_EQ(FoldCase(static_cast<unsigned char>(b)), expected[b]);
    }
}

TEST(TextCaseFoldTest, AsciiCasingTouchesLettersOnly)
{
    EXPECT_EQ(AsciiUpper('a'), 'A');
    EXPECT_EQ(AsciiUpper('z'), 'Z');
    // '{' and '`' are the neighbours of 'z' and 'a', as '[' and '@' below are of 'Z' and 'A': a
    // range check off by one shows here.
    EXPECT_EQ(AsciiUpper('{'), '{');
    EXPECT_EQ(AsciiUpper('`'), '`');
    // CaseFoldTable takes 0xE0 to 0xC0, but the ASCII functions leave bytes above 0x7F alone.
    EXPECT_EQ(AsciiUpper('\xE0'), '\xE0');
    EXPECT_EQ(AsciiLower('A'), 'a');
    EXPECT_EQ(AsciiLower('Z'), 'z');
    EXPECT_EQ(AsciiLower('@'), '@');
    EXPECT_EQ(AsciiLower('['), '[');
    EXPECT_EQ(AsciiLower('\xC0'), '\xC0');
}

} // namespace
