// SPDX-License-Identifier: MIT
#include "filtering/KeywordFinder.h"
#include "filtering/NeedleGroup.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// What each needle's own finder says, as a bit per needle.
std::uint64_t FoundOneByOne(const std::vector<std::string>& Needles, std::string_view Text)
{
    std::uint64_t found = 0;
    for (std::size_t i = 0; i < Needles.size(); ++i)
        if (TKeywordFinder(Needles[i]).FoundIn(Text))
            found |= std::uint64_t{1} << i;
    return found;
}

// The text with readable bytes past its end that hold needle bytes, so that reading them as
// candidates would show.
std::string Padded(const std::string& Text) { return Text + std::string(TKeywordFinder::ReadPastEnd, 'B'); }

TEST(NeedleGroup, AgreesWithEachNeedlesOwnFinder)
{
    std::mt19937 random(7);
    // Letters of both halves of the ASCII table (a and z differ in their high nibbles, as do A
    // and Z), and the bytes beside them that are no letters: ` @ [ {.
    const std::string alphabet = "abyzABYZ`@[{/.-\xE4\xB8\xAD";
    const auto text = [&](std::size_t Length) {
        std::string out;
        for (std::size_t i = 0; i < Length; ++i)
            out += alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
        return out;
    };
    // Up to twenty needles: more pairs than buckets, and a sample or none to choose them by.
    for (int round = 0; round < 4000; ++round) {
        std::vector<std::string> needles;
        for (int i = std::uniform_int_distribution<int>(2, 20)(random); i > 0; --i) {
            std::string needle = text(std::uniform_int_distribution<std::size_t>(1, 4)(random));
            for (char& ch : needle)
                ch = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch; // in capitals, as given
            needles.push_back(needle);
        }
        const std::string haystack = text(std::uniform_int_distribution<std::size_t>(0, 100)(random));
        const std::string buffer = Padded(haystack);
        const std::string_view view(buffer.data(), haystack.size());
        const std::string sample = round % 2 == 0 ? std::string() : text(200);
        const std::uint64_t expected = FoundOneByOne(needles, view);
        for (const auto vectors : {TNeedleGroup::TVectors::Best, TNeedleGroup::TVectors::Sixteen})
            ASSERT_EQ(TNeedleGroup(needles, sample, vectors).Found(view), expected)
                << testing::PrintToString(needles) << " in " << testing::PrintToString(haystack) << " by "
                << testing::PrintToString(sample);
    }
}

// A text full of the needles' first pairs: past its budget the group leaves the needles to
// their own linear finders, and still answers rightly.
TEST(NeedleGroup, AHostileTextIsLeftToTheLinearFinders)
{
    const std::vector<std::string> needles = {std::string(300, 'A') + "B", std::string(200, 'A') + "C", "AAD"};
    const std::string haystack = std::string(100000, 'a') + "c";
    const std::string buffer = Padded(haystack);
    const std::string_view view(buffer.data(), haystack.size());
    EXPECT_EQ(TNeedleGroup(needles).Found(view), std::uint64_t{2});

    // Five long needles, each stopped at by every "ab" of the text.
    std::vector<std::string> many;
    for (const char last : std::string("BCDEF"))
        many.push_back(std::string(100 * static_cast<std::size_t>(last - 'A'), 'A') + last);
    std::string manyHaystack;
    for (int i = 0; i < 2000; ++i)
        manyHaystack += std::string(50, 'a') + "b";
    manyHaystack += std::string(300, 'a') + "c";
    const std::string manyBuffer = Padded(manyHaystack);
    const std::string_view manyView(manyBuffer.data(), manyHaystack.size());
    for (const auto vectors : {TNeedleGroup::TVectors::Best, TNeedleGroup::TVectors::Sixteen})
        EXPECT_EQ(TNeedleGroup(many, {}, vectors).Found(manyView), FoundOneByOne(many, manyView));
    EXPECT_EQ(FoundOneByOne(many, manyView), std::uint64_t{2});
}

} // namespace
