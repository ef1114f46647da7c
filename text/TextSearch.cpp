// SPDX-License-Identifier: MIT
#include "TextSearch.h"

#include "CaseFold.h"

#include <cstring>

namespace {

// The candidate range of a search, or an empty range when there is none.
struct TCandidates {
    // Two null pointers make the range empty, so a search loop over it does not run.
    const char* First = nullptr;
    const char* End = nullptr; // one past the last candidate
};

TCandidates CandidatesOf(std::string_view Sub, std::string_view S, TTextPos Start)
{
    if (Sub.empty() || S.empty())
        return {};
    if (Start < 1)
        Start = 1;
    // Signed, because Sub may be longer than S: 10 bytes and a pattern of 3 give 8, but 2 bytes
    // and a pattern of 5 give -2, which any Start of 1 or more exceeds.
    const auto lastCandidate = static_cast<TTextPos>(S.size()) - static_cast<TTextPos>(Sub.size()) + 1;
    if (Start > lastCandidate)
        return {};
    return {S.data() + Start - 1, S.data() + lastCandidate};
}

} // namespace

TTextPos PosStr(std::string_view Sub, std::string_view S, TTextPos Start)
{
    auto [p, end] = CandidatesOf(Sub, S, Start);
    const auto first = Sub.front();
    const auto restLength = Sub.size() - 1;
    while (p < end) {
        // Only candidate positions are scanned, so the comparison of the rest below cannot run
        // past the end of S.
        p = static_cast<const char*>(std::memchr(p, first, static_cast<std::size_t>(end - p)));
        if (p == nullptr)
            return 0;
        if (std::memcmp(p + 1, Sub.data() + 1, restLength) == 0)
            return p - S.data() + 1;
        // Advances by one byte, not by the pattern's length, or "aab" would be missed in "aaab".
        ++p;
    }
    return 0;
}

TTextPos PosText(std::string_view Sub, std::string_view S, TTextPos Start)
{
    auto [p, end] = CandidatesOf(Sub, S, Start);
    const auto* sub = reinterpret_cast<const unsigned char*>(Sub.data());
    const unsigned char first = FoldCase(sub[0]);
    // Folds the first byte once and uses it to pass over most candidates before the byte-by-byte
    // comparison.
    for (; p < end; ++p) {
        const auto* candidate = reinterpret_cast<const unsigned char*>(p);
        if (FoldCase(candidate[0]) != first)
            continue;
        std::size_t i = 1;
        while (i < Sub.size() && FoldCase(candidate[i]) == FoldCase(sub[i]))
            ++i;
        if (i == Sub.size())
            return p - S.data() + 1;
    }
    return 0;
}

TTextPos CharPos(char Ch, std::string_view S, TTextPos Start)
{
    if (S.empty())
        return 0;
    if (Start < 1)
        Start = 1;
    // Keeps the pointer and the count below in range: Start 4 in 10 bytes searches the last 7.
    if (Start > static_cast<TTextPos>(S.size()))
        return 0;
    const char* from = S.data() + Start - 1;
    const void* hit = std::memchr(from, Ch, S.size() - static_cast<std::size_t>(Start - 1));
    return hit == nullptr ? 0 : static_cast<const char*>(hit) - S.data() + 1;
}
