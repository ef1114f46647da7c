// SPDX-License-Identifier: MIT

#include "text/TextSearch.h"

#include <gtest/gtest.h>

#include <string_view>

using namespace std::string_view_literals;

namespace {

struct TSearchCase {
    std::string_view Sub;
    std::string_view S;
    TTextPos Start;
    TTextPos ExpectedPosStr;
    TTextPos ExpectedPosText;
};

// GBK bytes: D6 D0 and F6 D0 are two different characters whose first bytes are a fold pair.
const TSearchCase SearchCases[] = {
    // Empty arguments and patterns longer than the text.
    {""sv, "abc"sv, 1, 0, 0},
    {"abc"sv, ""sv, 1, 0, 0},
    {"abcd"sv, "abc"sv, 1, 0, 0},
    // Start clamping and the last candidate.
    {"bc"sv, "abcbc"sv, 0, 2, 2},
    {"bc"sv, "abcbc"sv, -7, 2, 2},
    {"bc"sv, "abcbc"sv, 3, 4, 4},
    {"bc"sv, "abcbc"sv, 4, 4, 4},
    {"bc"sv, "abcbc"sv, 5, 0, 0},
    {"bc"sv, "abcbc"sv, 100, 0, 0},
    {"abc"sv, "abc"sv, 1, 1, 1},
    {"c"sv, "abc"sv, 1, 3, 3},
    // A partial match must not make the search skip the real one.
    {"aab"sv, "aaab"sv, 1, 2, 2},
    {"abab"sv, "ababab"sv, 2, 3, 3},
    // Bytes are compared as bytes: an embedded NUL is an ordinary byte.
    {"x\0y"sv, "ax\0y"sv, 1, 2, 2},
    {"x\0z"sv, "ax\0y"sv, 1, 0, 0},
    // Letter case.
    {"B"sv, "abc"sv, 1, 0, 2},
    {"ABC"sv, "xabcAbC"sv, 3, 0, 5},
    {"Slurp"sv, "yahoo! SLURP"sv, 0, 0, 8},
    // Only letters fold among ASCII: '[' / '{' and '@' / '`' differ by 20 hex, yet stay apart.
    {"{"sv, "["sv, 1, 0, 0},
    {"`"sv, "@"sv, 1, 0, 0},
    {"1"sv, "\x11"sv, 1, 0, 0},
    // High bytes fold through the code page 1251 pairs.
    {"\xD6\xD0"sv, "ab\xF6\xD0"sv, 0, 0, 3},
    {"\xF6\xD0"sv, "ab\xD6\xD0"sv, 0, 0, 3},
    {"\x83"sv, "x\x81"sv, 1, 0, 2},
    {"\x90"sv, "x\x80"sv, 1, 0, 2},
    {"\xBF"sv, "x\xAF"sv, 1, 0, 2},
    {"\xA1"sv, "x\x81"sv, 1, 0, 0},
    {"\xC0"sv, "x\xA0"sv, 1, 0, 0},
    // A match may begin at the second byte of a double-byte character and span two of them.
    {"\xA1\xC4"sv, "\xB0\xA1\xC4\xE3"sv, 0, 2, 2},
    {"\xA1\xE4"sv, "\xB0\xA1\xC4\xE3"sv, 0, 0, 2},
};

TEST(TextSearchTest, PosStrAndPosTextFindTheLeftmostMatchFromStart)
{
    for (const TSearchCase& c : SearchCases) {
        SCOPED_TRACE(testing::Message() << "Sub=\"" << c.Sub << "\" S=\"" << c.S << "\" Start=" << c.Start);
        EXPECT_EQ(PosStr(c.Sub, c.S, c.Start), c.ExpectedPosStr);
        EXPECT_EQ(PosText(c.Sub, c.S, c.Start), c.ExpectedPosText);
    }
}

TEST(TextSearchTest, CharPosFindsTheFirstEqualByteFromStart)
{
    struct TCase {
        char Ch;
        std::string_view S;
        TTextPos Start;
        TTextPos Expected;
    };
    const TCase cases[] = {
        {'-', "2009-05-01"sv, 1, 5},
        {'2', "2009-05-01"sv, 2, 0},
        {'0', "2009-05-01"sv, 5, 6},
        {':', "12:30"sv, 6, 0},
        {'0', "12:30"sv, 5, 5},
        {'1', "12:30"sv, -3, 1},
        {'x', ""sv, 1, 0},
        {'x', "abc"sv, 100, 0},
        {'A', "abc"sv, 1, 0},
        {'\xE4', "a\xE4"sv, 1, 2},
        {'\0', "a\0b"sv, 1, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "Ch=" << int(static_cast<unsigned char>(c.Ch)) << " S=\"" << c.S
                                        << "\" Start=" << c.Start);
        EXPECT_EQ(CharPos(c.Ch, c.S, c.Start), c.Expected);
    }
}

} // namespace
