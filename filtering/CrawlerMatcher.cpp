// SPDX-License-Identifier: MIT
#include "CrawlerMatcher.h"

#include "text/CaseFold.h"

namespace {

// Tells whether a text holds one of a list of fragments, with both sides folded by FoldCase. The
// constructor sorts the folded fragments into a table of single bytes and a bitmap of leading
// pairs. IsCrawler slides over the text and calls FragmentAt only where a pair's bit is set.
unsigned PairAt(const unsigned char* Bytes) { return unsigned{Bytes[0]} << 8 | Bytes[1]; }

} // namespace

TCrawlerMatcher::TCrawlerMatcher(const TStrArray& Fragments) : FPairs(65536 / 64)
{
    for (const std::string& fragment : Fragments) {
        std::string folded;
        for (const char ch : fragment)
            folded += static_cast<char>(FoldCase(static_cast<unsigned char>(ch)));
        // An empty fragment enters neither table, so it matches nothing.
        if (folded.size() == 1) {
            FSingleBytes[static_cast<unsigned char>(folded[0])] = true;
        } else if (folded.size() > 1) {
            const unsigned pair = PairAt(reinterpret_cast<const unsigned char*>(folded.data()));
            // Folded bytes 0x63 0x72 make pair 25458: bit 50 of word 397.
            FPairs[pair / 64] |= std::uint64_t{1} << (pair % 64);
            FFragments.push_back(std::move(folded));
        }
    }
}

bool TCrawlerMatcher::IsCrawler(std::string_view Agent)
{
    const auto* agent = reinterpret_cast<const unsigned char*>(Agent.data());
    const std::size_t size = Agent.size();
    if (size == 0)
        return false;
    unsigned previous = FoldCase(agent[0]);
    if (FSingleBytes[previous])
        return true;
    for (std::size_t i = 1; i < size; ++i) {
        const unsigned current = FoldCase(agent[i]);
        if (FSingleBytes[current])
            return true;
        const unsigned pair = previous << 8 | current;
        previous = current;
        if ((FPairs[pair / 64] >> (pair % 64) & 1) != 0 && FragmentAt(Agent, i - 1))
            return true;
    }
    return false;
}

bool TCrawlerMatcher::FragmentAt(std::string_view Agent, std::size_t At) const
{
    for (const std::string& fragment : FFragments) {
        // At is the index of a pair's first byte, below the size, so the subtraction cannot wrap.
        if (fragment.size() > Agent.size() - At)
            continue;
        std::size_t j = 0;
        while (j < fragment.size() &&
               FoldCase(static_cast<unsigned char>(Agent[At + j])) == static_cast<unsigned char>(fragment[j]))
            ++j;
        if (j == fragment.size())
            return true;
    }
    return false;
}
