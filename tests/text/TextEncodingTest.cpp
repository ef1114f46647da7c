// SPDX-License-Identifier: MIT

#include "text/TextEncoding.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace std::string_view_literals;

namespace {

// Checks that the UTF-8 validator reports the offset of the first bad sequence, whether the bytes
// come at once, in two pieces or one by one. The same table serves all these runs. The order of
// calls matters: Feed for each piece, then Finish, then FirstError, since a sequence still open
// counts as bad only at the end. Bytes copies nothing, so its pointer is good only as long as the
// text behind it.
const unsigned char* Bytes(std::string_view Text) { return reinterpret_cast<const unsigned char*>(Text.data()); }

constexpr std::uint64_t Valid = TUtf8Validator::NoError;

struct TUtf8Case {
    std::string_view Text;
    // Offset of the lead byte of the bad sequence, not of the byte that reveals it: "abc" and a
    // cut-off E4 B8 give 3.
    std::uint64_t FirstError;
};

// The good rows sit at the edges of each sequence length and on both sides of the surrogates; bad
// rows step just past them. E0 9F BF would be U+07FF in three bytes where two are enough, and F4
// 90 80 80 would be U+110000.
const TUtf8Case Utf8Cases[] = {
    {""sv, Valid},
    {"GET /index.htm 200"sv, Valid},
    {"\xC2\x80"sv, Valid},                         // U+0080
    {"\xDF\xBF"sv, Valid},                         // U+07FF
    {"\xE0\xA0\x80"sv, Valid},                     // U+0800
    {"\xED\x9F\xBF"sv, Valid},                     // U+D7FF
    {"\xEE\x80\x80"sv, Valid},                     // U+E000
    {"\xEF\xBF\xBF"sv, Valid},                     // U+FFFF
    {"\xF0\x90\x80\x80"sv, Valid},                 // U+10000
    {"\xF4\x8F\xBF\xBF"sv, Valid},                 // U+10FFFF
    {"/\xE4\xB8\xAD\xE6\x96\x87.htm"sv, Valid},    // Chinese file name
    // Overlong forms.
    {"ab\xC0\x80"sv, 2},
    {"\xC1\xBF"sv, 0},
    {"\xE0\x80\x80"sv, 0},
    {"\xE0\x9F\xBF"sv, 0},
    {"\xF0\x80\x80\x80"sv, 0},
    {"\xF0\x8F\xBF\xBF"sv, 0},
    // Surrogates and code points above U+10FFFF.
    {"x\xED\xA0\x80"sv, 1},
    {"\xED\xBF\xBF"sv, 0},
    {"\xF4\x90\x80\x80"sv, 0},
    {"\xF5\x80\x80\x80"sv, 0},
    {"\xFE"sv, 0},
    {"\xFF"sv, 0},
    // Continuation bytes out of place, and sequences cut short.
    {"a\x80"sv, 1},
    {"\xBF"sv, 0},
    {"\xE4\xB8x"sv, 0},
    {"\xC2\xC2\x80"sv, 0},
    {"\xE4\xB8\xE4\xB8\xAD"sv, 0},
    {"abc\xE4\xB8"sv, 3},
    {"ok\xF0\x9F\x98"sv, 2},
    {"\xC2"sv, 0},
    // Only the first bad sequence counts.
    {"ab\x80" "cd\xFF"sv, 2},
    {"\xE4\xB8\xAD\xC0\x80\xED\xA0\x80"sv, 3},
};

TEST(Utf8ValidatorTest, ReportsTheStartOfTheFirstBadSequence)
{
    for (const TUtf8Case& c : Utf8Cases) {
        SCOPED_TRACE(testing::Message() << "bytes \"" << c.Text << "\"");
        // A validator keeps its state and its first error, so each case needs a new one.
        TUtf8Validator validator;
        validator.Feed(Bytes(c.Text), c.Text.size());
        validator.Finish();
        EXPECT_EQ(validator.FirstError(), c.FirstError);
        EXPECT_EQ(IsValidUtf8(Bytes(c.Text), c.Text.size()), c.FirstError == Valid);
    }
}

TEST(Utf8ValidatorTest, FeedingInPiecesGivesTheSameResultAsFeedingAtOnce)
{
    for (const TUtf8Case& c : Utf8Cases) {
        // The split runs from 0 up to and including the size, so either piece can be empty, and an
        // empty piece must change nothing.
        for (std::size_t split = 0; split <= c.Text.size(); ++split) {
            SCOPED_TRACE(testing::Message() << "bytes \"" << c.Text << "\" split at " << split);
            TUtf8Validator validator;
            validator.Feed(Bytes(c.Text), split);
            validator.Feed(Bytes(c.Text.substr(split)), c.Text.size() - split);
            validator.Finish();
            EXPECT_EQ(validator.FirstError(), c.FirstError);
        }
        SCOPED_TRACE(testing::Message() << "bytes \"" << c.Text << "\" fed one at a time");
        TUtf8Validator validator;
        for (std::size_t i = 0; i < c.Text.size(); ++i)
            validator.Feed(Bytes(c.Text.substr(i)), 1);
        validator.Finish();
        EXPECT_EQ(validator.FirstError(), c.FirstError);
    }
}

TEST(Utf8ValidatorTest, AnOpenSequenceIsBadOnlyWhenTheStreamEnds)
{
    const std::string_view head = "ab\xE4\xB8"sv;
    TUtf8Validator validator;
    validator.Feed(Bytes(head), head.size());
    // The next piece could still bring the missing third byte, so nothing is reported yet.
    EXPECT_EQ(validator.FirstError(), Valid);

    TUtf8Validator finished;
    finished.Feed(Bytes(head), head.size());
    finished.Finish();
    EXPECT_EQ(finished.FirstError(), 2u);
}

} // namespace
