// SPDX-License-Identifier: MIT
#include "filtering/Gb18030Cut.h"
#include "filtering/KeywordFinder.h"
#include "filtering/SmartSearch.h"
#include "text/CaseFold.h"

#include <gtest/gtest.h>

#include <algorithm>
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

namespace {

// A GB18030 character as the character rule compares it: its bytes, with a single ASCII
// letter in capitals.
using TChars = std::vector<std::string>;

// Fields joined by "|" cut into characters, each field from its first byte, each "|" a
// character of its own.
TChars CutFields(const std::vector<std::string>& Fields)
{
    TChars chars;
    for (std::size_t f = 0; f < Fields.size(); ++f) {
        if (f > 0)
            chars.push_back("|");
        const auto* bytes = reinterpret_cast<const unsigned char*>(Fields[f].data());
        for (std::size_t at = 0; at < Fields[f].size();) {
            const std::size_t length = Gb18030CharLength(bytes, at, Fields[f].size());
            std::string ch = Fields[f].substr(at, length);
            if (length == 1)
                ch[0] = AsciiUpper(ch[0]);
            chars.push_back(ch);
            at += length;
        }
    }
    return chars;
}

bool NaiveFindsCharacters(const std::string& Keyword, const std::vector<std::string>& Fields)
{
    const TChars keyword = CutFields({Keyword});
    const TChars text = CutFields(Fields);
    if (keyword.empty())
        return false;
    for (std::size_t at = 0; at + keyword.size() <= text.size(); ++at)
        if (std::equal(keyword.begin(), keyword.end(), text.begin() + static_cast<std::ptrdiff_t>(at)))
            return true;
    return false;
}

// The finder of a GB18030 log on fields joined by "|", both searches.
void ExpectCharacterSearches(const std::string& SearchText, const std::vector<std::string>& Fields, bool Found)
{
    std::string text;
    std::vector<std::size_t> separators;
    for (std::size_t f = 0; f < Fields.size(); ++f) {
        if (f > 0) {
            separators.push_back(text.size());
            text += '|';
        }
        text += Fields[f];
    }
    const std::string keyword = MakeSearchKeyword(SearchText, TTextEncoding::Gb18030);
    std::string buffer = text + std::string(TKeywordFinder::ReadPastEnd, keyword.empty() ? 'x' : keyword[0]);
    const std::string_view view(buffer.data(), text.size());
    TKeywordFinder finder(keyword, TTextEncoding::Gb18030);
    SCOPED_TRACE(testing::PrintToString(SearchText) + " in " + testing::PrintToString(Fields));
    ASSERT_EQ(finder.FoundIn(view, separators), Found);
    finder.SetWorkBudget(0, 0);
    ASSERT_EQ(finder.FoundIn(view, separators), Found) << "linear";
}

TEST(KeywordFinder, Gb18030MatchesWholeCharacters)
{
    struct TCase {
        std::string Keyword;
        std::vector<std::string> Fields;
        bool Found;
    };
    const TCase cases[] = {
        {"\xD5\x66", {"/\xD5\x66.htm"}, true},          // 說 finds itself
        {"\xD5\x66", {"/\xD5\x46.htm"}, false},         // 說 does not find 誇
        {"\xD5\x46", {"/\xD5\x66.htm"}, false},         // nor 誇 說
        {"\xE9\x4C", {"/\xE9\x6C"}, false},             // 長 and 閘
        {"\xE9\x6C", {"/\xE9\x4C"}, false},
        {"\xE9\x54", {"/\xE9\x74"}, false},             // 門 and 閠
        {"f", {"/\xD5\x66.htm"}, false},                // a letter is no trail byte
        {"F", {"/\xD5\x66.htm"}, false},
        {"HTM", {"/\xD5\x66.htm"}, true},               // letters still fold
        {"\xD5\x66.HTM", {"/\xD5\x66.htm"}, true},
        {"L", {"/\xE9\x4C", "Lb"}, true},               // a field starts a new cut
        {"|L", {"/\xE9", "Lb"}, true},                  // a lead byte at a field's end stands alone
        {"\xE9|", {"/\xE9", "Lb"}, false},              // E9 7C is one character of the keyword
        {"\xE9", {"/\xE9\x4C"}, false},                 // a lead byte alone is no part of 長
        {"\xE9", {"/\xE9 x"}, true},                    // but is a character before an invalid trail
        {"\x81\x30\x81\x30", {"a\x81\x30\x81\x30"}, true}, // four-byte characters
        {"\x30\x81", {"\x81\x30\x81\x30"}, false},
        {"\x81\x30", {"\x81\x30\x81\x30"}, false},
        {"HTM||", {"/\xE9\x4C.htm", "", "x"}, true},     // "|" across fields
        {"L.HTM|", {"/\xE9\x4C.htm", "-"}, false},
    };
    for (const TCase& c : cases)
        ExpectCharacterSearches(c.Keyword, c.Fields, c.Found);
}

// Random GB18030-ish fields, made of lead bytes, trail bytes that are letters or digits,
// and the odd byte, against the character rule written the slow way.
TEST(KeywordFinder, Gb18030AgreesWithANaiveCharacterSearch)
{
    const std::string alphabet = "\x81\xD5\xE9\x30\x39\x66\x46\x4C\x6C\x80\xFF|a";
    std::mt19937 random(18030);
    const auto randomText = [&](std::size_t MaxLength) {
        std::string text;
        for (auto n = random() % MaxLength; n > 0; --n)
            text += alphabet[random() % alphabet.size()];
        return text;
    };
    for (int round = 0; round < 20000; ++round) {
        std::vector<std::string> fields(1 + random() % 3);
        for (std::string& field : fields)
            field = randomText(12);
        std::string keyword = randomText(5);
        if (keyword.empty())
            keyword = "a";
        ExpectCharacterSearches(keyword, fields, NaiveFindsCharacters(MakeSearchKeyword(keyword, TTextEncoding::Gb18030), fields));
    }
}

} // namespace
