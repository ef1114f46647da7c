// SPDX-License-Identifier: MIT
#include "CrawlerFlags.h"

#include "logstore/Crawlers.h"

#include <string_view>
#include <unordered_map>

std::vector<std::uint8_t> ComputeCrawlerFlags(const TWebLog& Log)
{
    std::vector<std::uint8_t> flags(static_cast<std::size_t>(Log.Count()));
    std::unordered_map<std::string_view, std::uint8_t> known;
    std::string_view previous;
    std::uint8_t previousFlag = 0;
    for (std::int32_t i = 0; i < Log.Count(); ++i) {
        const std::string_view agent = Log.GetRecord(i)->Fields[colUserAgent];
        // The same client often asks several times in a row: skip the hash then.
        if (agent != previous || i == 0) {
            const auto [entry, added] = known.try_emplace(agent, 0);
            if (added)
                entry->second = IsSpider(agent) ? 1 : 0;
            previous = agent;
            previousFlag = entry->second;
        }
        flags[static_cast<std::size_t>(i)] = previousFlag;
    }
    return flags;
}
