// SPDX-License-Identifier: MIT
#pragma once

#include "text/TextEdit.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// IsSpider for many user agents: the same answer, found in one pass over the agent instead
// of one search per crawler fragment. Every byte of the agent is folded once (the fold table
// of the text searches), and fragments are only compared where the first two folded bytes of
// one stand. An agent is chosen by the visitor and may be long, so the pass matters.
class TCrawlerMatcher {
public:
    explicit TCrawlerMatcher(const TStrArray& Fragments);

    bool IsCrawler(std::string_view Agent);

private:
    bool FragmentAt(std::string_view Agent, std::size_t At) const;

    std::vector<std::string> FFragments;              // folded, two bytes or more
    std::array<bool, 256> FSingleBytes{};             // folded one-byte fragments
    std::vector<std::uint64_t> FPairs;                // a bit per folded pair that starts a fragment
};
