// SPDX-License-Identifier: MIT
// The tables keyed by texts a visitor sends (the crawler flags' user agents, the statistics'
// agents, referers and URIs) hash them with a secret: texts crafted so that their unkeyed
// XXH3 hashes pick one slot spread over the slots like any others.
#include "HashFlood.h"
#include "filtering/CrawlerFlags.h"
#include "statistics/StatsTables.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

TEST(KeyedHashTest, TextsCraftedToShareASlotOfTheUnkeyedHashSpreadOut)
{
    constexpr std::size_t texts = 2048;
    const THashText statisticsHash;
    struct TCase {
        const char* Table;
        TFloodTarget Target;
        std::function<std::uint64_t(std::uint64_t)> SlotOf; // one of 2048, from a hash
        std::function<std::uint64_t(const std::string&)> Hash;
    };
    const TCase cases[] = {
        // The agent table takes the low bits.
        {"crawler flags", TFloodTarget::LowBits, [](std::uint64_t Hash) { return Hash & 2047; },
         [](const std::string& Text) { return UserAgentHash(Text); }},
        // A statistics table takes its segment from the low 3 bits, the home slot from the top.
        {"statistics", TFloodTarget::TopAndLowBits, [](std::uint64_t Hash) { return (Hash >> 56) << 3 | (Hash & 7); },
         [&](const std::string& Text) { return statisticsHash(Text); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Table);
        const std::vector<std::string> crafted = CraftFloodTexts(c.Target, texts, 1);
        std::set<std::uint64_t> unkeyed, keyed;
        for (const std::string& text : crafted) {
            unkeyed.insert(c.SlotOf(UnkeyedXxh3(text)));
            keyed.insert(c.SlotOf(c.Hash(text)));
        }
        EXPECT_EQ(unkeyed.size(), 1u); // what a visitor could do to the unkeyed hash
        // Random hashes fill about 1 - 1/e of the slots (1,294); a flood, a handful.
        EXPECT_GT(keyed.size(), texts / 2);
    }
}

} // namespace
