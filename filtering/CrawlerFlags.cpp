// SPDX-License-Identifier: MIT
#include "CrawlerFlags.h"

#include "logstore/Crawlers.h"

#include <cstring>
#include <string_view>
#include <thread>
#include <unordered_map>

namespace {

// User agents are long and few: hashing the length and four words of one is enough to tell
// them apart in a table, and far cheaper than hashing every byte.
struct TSampledHash {
    std::size_t operator()(std::string_view Text) const
    {
        std::uint64_t hash = Text.size() * 0x9E3779B97F4A7C15ULL;
        if (Text.size() >= 16) {
            const std::size_t at[4] = {0, Text.size() / 3, Text.size() * 2 / 3, Text.size() - 8};
            for (const std::size_t offset : at) {
                std::uint64_t word;
                std::memcpy(&word, Text.data() + offset, 8);
                hash = (hash ^ word) * 0xFF51AFD7ED558CCDULL;
            }
        } else {
            for (const char ch : Text)
                hash = (hash ^ static_cast<unsigned char>(ch)) * 0x100000001B3ULL;
        }
        return static_cast<std::size_t>(hash ^ (hash >> 29));
    }
};

void FlagRange(const TWebLog& Log, std::int32_t Begin, std::int32_t End, std::uint8_t* Flags)
{
    std::unordered_map<std::string_view, std::uint8_t, TSampledHash> known;
    std::string_view previous;
    std::uint8_t previousFlag = 0;
    for (std::int32_t i = Begin; i < End; ++i) {
        const std::string_view agent = Log.GetRecord(i)->Fields[colUserAgent];
        // The same client often asks several times in a row: skip the table then.
        if (i == Begin || agent != previous) {
            const auto [entry, added] = known.try_emplace(agent, 0);
            if (added)
                entry->second = IsSpider(agent) ? 1 : 0;
            previous = agent;
            previousFlag = entry->second;
        }
        Flags[i] = previousFlag;
    }
}

} // namespace

std::vector<std::uint8_t> ComputeCrawlerFlags(const TWebLog& Log, std::int32_t ParallelThreshold)
{
    std::vector<std::uint8_t> flags(static_cast<std::size_t>(Log.Count()));
    const std::int32_t count = Log.Count();
    if (count < ParallelThreshold) {
        FlagRange(Log, 0, count, flags.data());
        return flags;
    }
    const std::int32_t middle = count / 2;
    {
        std::jthread secondHalf([&] { FlagRange(Log, middle, count, flags.data()); });
        FlagRange(Log, 0, middle, flags.data());
    } // joined before flags is handed back
    return flags;
}
