// SPDX-License-Identifier: MIT

#include "text/TextEdit.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using namespace std::string_view_literals;

namespace {

// Checks the text editing functions on byte strings: cutting out a range, replacing a pattern,
// splitting at a delimiter and trimming the ends. Positions count from 1, and the end position
// belongs to the range. The sv suffix gives each literal its full length, so an embedded zero byte
// is part of the text. The tables run in loops whose traces print the inputs of a failing case.
TEST(TextEditTest, SubStrClampsTheRangeToTheText)
{
    struct TCase {
        std::string_view S;
        TTextPos StartPos;
        TTextPos EndPos;
        std::string_view Expected;
    };
    // Each end is clamped on its own before the length is taken: 0..3 becomes 1..3 and gives
    // "abc", not the 3 - 0 + 1 = 4 bytes of the raw range. A range that runs backwards, such as
    // 4..3, or lies wholly outside the text gives an empty text.
    const TCase cases[] = {
        {"abcdef"sv, 0, 3, "abc"sv},    {"abcdef"sv, 4, 100, "def"sv}, {"abcdef"sv, 4, 3, ""sv},
        {"abc"sv, 5, 9, ""sv},          {""sv, 1, 5, ""sv},            {"abcdef"sv, -5, 100, "abcdef"sv},
        {"abcdef"sv, -10, -1, ""sv},    {"abcdef"sv, 2, 2, "b"sv},     {"abcdef"sv, 6, 6, "f"sv},
        {"a\0b\xFF"sv, 2, 4, "\0b\xFF"sv},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "S=\"" << c.S << "\" " << c.StartPos << ".." << c.EndPos);
        EXPECT_EQ(SubStr(c.S, c.StartPos, c.EndPos), c.Expected);
    }
}

TEST(TextEditTest, ReplaceStrReplacesNonOverlappingMatchesFromTheLeft)
{
    struct TCase {
        std::string_view S;
        std::string_view OldPattern;
        std::string_view NewPattern;
        TReplaceFlags Flags;
        std::string_view Expected;
    };
    // In "aaa" the first two bytes match and the search goes on behind them, so the third stays:
    // "ba". Without ReplaceAll only the first match changes, so "abab" gives "cab". The
    // replacement may be shorter than the pattern, as long or longer. In the last case IgnoreCase
    // also pairs the high bytes F6 and D6, while D0 matches itself.
    const TCase cases[] = {
        {"aaa"sv, "aa"sv, "b"sv, ReplaceAll, "ba"sv},
        {"aaaa"sv, "aa"sv, "a"sv, ReplaceAll, "aa"sv},
        {"abab"sv, "ab"sv, ""sv, ReplaceAll, ""sv},
        {"abc"sv, "abc"sv, ""sv, NoReplaceFlags, ""sv},
        {"abab"sv, "ab"sv, "c"sv, NoReplaceFlags, "cab"sv},
        {"a.b.c"sv, "."sv, "--"sv, ReplaceAll, "a--b--c"sv},
        {"xyxy"sv, "xy"sv, "1234"sv, ReplaceAll, "12341234"sv},
        // The inserted text is not searched again.
        {"aaaa"sv, "a"sv, "aa"sv, ReplaceAll, "aaaaaaaa"sv},
        {"abc"sv, "b"sv, "bb"sv, NoReplaceFlags, "abbc"sv},
        // No occurrence, an empty pattern or an empty text leave the text as it is.
        {"abc"sv, "x"sv, "y"sv, ReplaceAll, "abc"sv},
        {"abc"sv, ""sv, "z"sv, ReplaceAll, "abc"sv},
        {"abc"sv, ""sv, "z"sv, ReplaceAll | IgnoreCase, "abc"sv},
        {"abc"sv, ""sv, "z"sv, NoReplaceFlags, "abc"sv},
        {""sv, "a"sv, "b"sv, ReplaceAll, ""sv},
        // Letter case: only with IgnoreCase, and the new text goes in unchanged.
        {"aXbx"sv, "x"sv, "-"sv, ReplaceAll | IgnoreCase, "a-b-"sv},
        {"aXbx"sv, "x"sv, "-"sv, ReplaceAll, "aXb-"sv},
        {"aXbx"sv, "x"sv, "-"sv, IgnoreCase, "a-bx"sv},
        {"xAy"sv, "a"sv, "b"sv, ReplaceAll | IgnoreCase, "xby"sv},
        {"ABab"sv, "ab"sv, "Zz"sv, ReplaceAll | IgnoreCase, "ZzZz"sv},
        {"\xF6\xD0!"sv, "\xD6\xD0"sv, "x"sv, IgnoreCase, "x!"sv},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "S=\"" << c.S << "\" Old=\"" << c.OldPattern << "\" New=\""
                                        << c.NewPattern << "\" Flags=" << static_cast<unsigned>(c.Flags));
        EXPECT_EQ(ReplaceStr(c.S, c.OldPattern, c.NewPattern, c.Flags), c.Expected);
    }
}

TEST(TextEditTest, SplitStrDropsEmptyTokensAndCollapsesDelimiterRuns)
{
    struct TCase {
        std::string_view S;
        std::string_view Delim;
        TStrArray Expected;
    };
    // Only what lies between delimiters becomes a token, so a text of nothing but delimiters gives
    // an empty array. A delimiter of several bytes counts only as a whole: "::::" is two of them
    // in a row, while the single colon in "a:b" splits nothing. An empty delimiter leaves the text
    // as one token.
    const TCase cases[] = {
        {"  GET   /a.htm  200 "sv, " "sv, {"GET", "/a.htm", "200"}},
        {"date time cs-method"sv, " "sv, {"date", "time", "cs-method"}},
        {",,x,,y,"sv, ","sv, {"x", "y"}},
        {"abc"sv, " "sv, {"abc"}},
        {""sv, " "sv, {}},
        {"    "sv, " "sv, {}},
        {","sv, ","sv, {}},
        {"a b"sv, ""sv, {"a b"}},
        // A delimiter of several bytes.
        {"a::b::::c"sv, "::"sv, {"a", "b", "c"}},
        {"::a::"sv, "::"sv, {"a"}},
        {"::"sv, "::"sv, {}},
        {"ab"sv, "abc"sv, {"ab"}},
        {"a:b"sv, "::"sv, {"a:b"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "S=\"" << c.S << "\" Delim=\"" << c.Delim << "\"");
        EXPECT_EQ(SplitStr(c.S, c.Delim), c.Expected);
    }
}

TEST(TextEditTest, TrimTextDropsBlanksAndControlBytesAtBothEndsOnly)
{
    // The literal is broken after \x01 because a hex escape takes every hex digit that follows:
    // unbroken, it would read the letter a as part of \x01a.
    EXPECT_EQ(TrimText(" \t\r\n\x01" "a b\x1F "sv), "a b"sv);
    EXPECT_EQ(TrimText("\xA1\xA1"sv), "\xA1\xA1"sv); // bytes above 127 are never trimmed
    EXPECT_EQ(TrimText("  "sv), ""sv);
    EXPECT_EQ(TrimText(""sv), ""sv);
}

} // namespace
