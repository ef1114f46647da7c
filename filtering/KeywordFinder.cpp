// SPDX-License-Identifier: MIT
#include "KeywordFinder.h"

#include "text/CaseFold.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

#if defined(__SSE2__)
// a-z become A-Z; bytes 80-FF compare as negative and are left alone.
inline __m128i FoldAsciiLetters(__m128i Bytes)
{
    const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(Bytes, _mm_set1_epi8('a' - 1)),
                                        _mm_cmplt_epi8(Bytes, _mm_set1_epi8('z' + 1)));
    return _mm_sub_epi8(Bytes, _mm_and_si128(lower, _mm_set1_epi8(0x20)));
}
#endif

} // namespace

TKeywordFinder::TKeywordFinder(std::string_view UpperKeyword) : FKeyword(UpperKeyword) {}

bool TKeywordFinder::MiddleMatches(const char* Candidate) const
{
    for (std::size_t j = 1; j + 1 < FKeyword.size(); ++j)
        if (AsciiUpper(Candidate[j]) != FKeyword[j])
            return false;
    return true;
}

bool TKeywordFinder::FoundIn(std::string_view Text) const
{
    const std::size_t length = FKeyword.size();
    if (length == 0 || Text.size() < length)
        return false;
    const char* text = Text.data();
    const std::size_t lastCandidate = Text.size() - length;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(FKeyword.front());
    const __m128i last = _mm_set1_epi8(FKeyword.back());
    for (std::size_t i = 0; i <= lastCandidate; i += 16) {
        const __m128i heads = FoldAsciiLetters(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)));
        const __m128i tails =
            FoldAsciiLetters(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + length - 1)));
        auto mask = static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(heads, first), _mm_cmpeq_epi8(tails, last))));
        if (lastCandidate - i < 15)
            mask &= (2u << (lastCandidate - i)) - 1;
        for (; mask != 0; mask &= mask - 1)
            if (MiddleMatches(text + i + static_cast<std::size_t>(__builtin_ctz(mask))))
                return true;
    }
    return false;
#else
    for (std::size_t i = 0; i <= lastCandidate; ++i)
        if (AsciiUpper(text[i]) == FKeyword.front() && AsciiUpper(text[i + length - 1]) == FKeyword.back() &&
            MiddleMatches(text + i))
            return true;
    return false;
#endif
}
