// SPDX-License-Identifier: MIT
#include "CrawlerFlags.h"

#include "CrawlerMatcher.h"
#include "base/HelperThread.h"
#include "base/KeyedHash.h"
#include "logstore/Crawlers.h"

#include <exception>
#include <string_view>
#include <vector>

std::uint64_t UserAgentHash(std::string_view Agent) { return TKeyedHash()(Agent); }

namespace {

// The crawler answer of each distinct user agent met so far: an open-addressing table that
// grows by doubling, with the hash kept beside each entry so that most probes compare one
// number, not a hundred bytes. The slot comes from the low bits of a keyed hash (see
// UserAgentHash), which no visitor can aim at.
class TAgentTable {
public:
    TAgentTable() : FMatcher(SpiderList()) {}

    std::uint8_t FlagOf(std::string_view Agent)
    {
        const std::uint64_t hash = FHash(Agent);
        std::size_t slot = static_cast<std::size_t>(hash) & (FSlots.size() - 1);
        for (;; slot = (slot + 1) & (FSlots.size() - 1)) {
            TSlot& entry = FSlots[slot];
            if (!entry.Used) {
                entry = {hash, Agent, static_cast<std::uint8_t>(FMatcher.IsCrawler(Agent) ? 1 : 0), true};
                const std::uint8_t flag = entry.Flag;
                if (++FCount * 2 > FSlots.size())
                    Grow();
                return flag;
            }
            if (entry.Hash == hash && entry.Agent == Agent)
                return entry.Flag;
        }
    }

private:
    struct TSlot {
        std::uint64_t Hash = 0;
        std::string_view Agent;
        std::uint8_t Flag = 0;
        bool Used = false;
    };

    void Grow()
    {
        std::vector<TSlot> old(FSlots.size() * 2);
        old.swap(FSlots);
        for (const TSlot& entry : old) {
            if (!entry.Used)
                continue;
            std::size_t slot = static_cast<std::size_t>(entry.Hash) & (FSlots.size() - 1);
            while (FSlots[slot].Used)
                slot = (slot + 1) & (FSlots.size() - 1);
            FSlots[slot] = entry;
        }
    }

    TKeyedHash FHash;
    TCrawlerMatcher FMatcher;
    std::vector<TSlot> FSlots = std::vector<TSlot>(1024);
    std::size_t FCount = 0;
};

void FlagRange(const TWebLog& Log, std::int32_t Begin, std::int32_t End, std::uint8_t* Flags)
{
    TAgentTable known;
    constexpr std::int32_t prefetchDistance = 16; // the user agents lie too far apart to be guessed
    for (std::int32_t i = Begin; i < End; ++i) {
        if (i + prefetchDistance < End) {
            const std::string_view ahead = Log.GetRecord(i + prefetchDistance)->Fields[colUserAgent];
            if (!ahead.empty()) {
                __builtin_prefetch(ahead.data());
                __builtin_prefetch(ahead.data() + ahead.size() - 1);
            }
        }
        Flags[i] = known.FlagOf(Log.GetRecord(i)->Fields[colUserAgent]);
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
    RunOnTwoThreads([&] { FlagRange(Log, middle, count, flags.data()); },
                    [&] { FlagRange(Log, 0, middle, flags.data()); });
    return flags;
}

void ExtendCrawlerFlags(const TWebLog& Log, std::vector<std::uint8_t>& Flags)
{
    const auto first = static_cast<std::int32_t>(Flags.size());
    if (Log.Count() <= first)
        return;
    Flags.resize(static_cast<std::size_t>(Log.Count()));
    FlagRange(Log, first, Log.Count(), Flags.data());
}
