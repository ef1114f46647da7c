// SPDX-License-Identifier: MIT
#include "filtering/KeywordFinder.h"
#include "text/CaseFold.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>

namespace {

// The text with the readable bytes past its end that the finder may look at; they hold
// the keyword's bytes, so that reading them as candidates would show.
bool Finds(const std::string& Keyword, const std::string& Text)
{
    std::string buffer = Text + std::string(TKeywordFinder::ReadPastEnd, Keyword.empty() ? 'x' : Keyword[0]);
    return TKeywordFinder(Keyword).FoundIn(std::string_view(buffer.data(), Text.size()));
}

TEST(KeywordFinder, AsciiLettersIgnoreCaseOtherBytesDoNot)
{
    struct TCase {
        std::string Keyword; // in capitals, as the search box gives it
        std::string Text;
        bool Found;
    };
    const TCase cases[] = {
        {"MOZILLA", "Mozilla/5.0", true},
        {"MOZILLA", "mozill", false},
        {"A", "a", true},
        {"A", "", false},
        {"", "abc", false},
        {"AB", "xxab", true},
        {"@", "`", false},         // 40 and 60 differ by 20 but are no letters
        {"[", "{", false},
        {"\xC5", "\xE5", false},   // bytes 80-FF compare exactly
        {"\xE5\x9B\xBD", "\xE5\x9B\xBE", false},
        {"\xE5\x9B\xBD", "/\xE6\x96\xB0\xE9\x97\xBB/\xE5\x9B\xBD", true},
        {"|A", "x|a", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Keyword + " in " + c.Text);
        EXPECT_EQ(Finds(c.Keyword, c.Text), c.Found);
    }
}

// Matches at every position of texts that span several 16-byte blocks, and none just past
// the end.
TEST(KeywordFinder, EveryPositionAroundBlockEdges)
{
    for (const std::size_t keywordLength : {1, 2, 3, 15, 16, 17, 40}) {
        std::string keyword;
        for (std::size_t i = 0; i < keywordLength; ++i)
            keyword += static_cast<char>('A' + i % 26);
        std::string lower = keyword;
        for (char& ch : lower)
            ch = static_cast<char>(ch + 32);
        for (std::size_t textLength : {keywordLength, keywordLength + 1, std::size_t{33}, std::size_t{70}}) {
            if (textLength < keywordLength)
                continue;
            for (std::size_t at = 0; at + keywordLength <= textLength; ++at) {
                std::string text(textLength, '.');
                text.replace(at, keywordLength, lower);
                SCOPED_TRACE(testing::Message() << keywordLength << " at " << at << " of " << textLength);
                ASSERT_TRUE(Finds(keyword, text));
                ASSERT_FALSE(Finds(keyword, text.substr(0, at + keywordLength - 1)));
            }
        }
    }
}

} // namespace

namespace {

// The byte rule, written the slow and obvious way.
bool NaiveFinds(const std::string& Keyword, const std::string& Text)
{
    for (std::size_t at = 0; !Keyword.empty() && at + Keyword.size() <= Text.size(); ++at) {
        std::size_t j = 0;
        while (j < Keyword.size() && AsciiUpper(Text[at + j]) == Keyword[j])
            ++j;
        if (j == Keyword.size())
            return true;
    }
    return false;
}

// Both searches of a finder: the usual one, and the linear one from the first candidate on.
void ExpectBothSearches(const std::string& Keyword, const std::string& Text, bool Found)
{
    std::string buffer = Text + std::string(TKeywordFinder::ReadPastEnd, Keyword.empty() ? 'x' : Keyword[0]);
    const std::string_view text(buffer.data(), Text.size());
    TKeywordFinder finder(Keyword);
    ASSERT_EQ(finder.FoundIn(text), Found) << Keyword << " in " << Text;
    finder.SetWorkBudget(0, 0);
    ASSERT_EQ(finder.FoundIn(text), Found) << Keyword << " in " << Text << ", linear";
}

TEST(KeywordFinder, BothSearchesAgreeWithTheByteRule)
{
    const std::pair<std::string, std::string> cases[] = {
        {"AAB", "aaaab"},   {"ABAB", "abaabab"}, {"ABAB", "abaaba"},   {"A", "xa"},
        {"AA", "a"},        {"XY", "xxxxxxxy"},  {"\xC5", "\xE5\xC5"}, {"|A", "x|a"},
        {"AYA", "aYaYa"},   {"@", "`"},           {"AB", "aAbB"},       {"BA", "aAbB"},
    };
    for (const auto& [keyword, text] : cases)
        ExpectBothSearches(keyword, text, NaiveFinds(keyword, text));
    // A long run of one byte, and a keyword that almost matches it everywhere.
    const std::string run(5000, 'x');
    ExpectBothSearches(std::string(300, 'X') + "YX", run, false);
    ExpectBothSearches(std::string(300, 'X') + "YX", run + "y" + run, true);
}

// Random texts and keywords on small alphabets, where partial matches abound.
TEST(KeywordFinder, RandomTextsOnSmallAlphabets)
{
    std::mt19937 random(12);
    for (const std::string alphabet : {"ab", "aAb", "xy\xC5"}) {
        for (int round = 0; round < 3000; ++round) {
            std::string text;
            for (auto n = random() % 40; n > 0; --n)
                text += alphabet[random() % alphabet.size()];
            std::string keyword;
            for (auto n = 1 + random() % 6; n > 0; --n)
                keyword += AsciiUpper(alphabet[random() % alphabet.size()]);
            ExpectBothSearches(keyword, text, NaiveFinds(keyword, text));
        }
    }
}

} // namespace
