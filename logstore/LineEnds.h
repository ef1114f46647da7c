// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The LF bytes in [Text, Text + Size). The reader counts them in every block it reads, to pay
// for the records of the block (TMemoryBudget), and it runs ahead of the parser only while it
// is quick: sixteen bytes are compared at a time and the matches summed in byte lanes, which
// a plain loop compiles to at -O3 only, and four times slower.
inline std::size_t CountLineEnds(const char* Text, std::size_t Size)
{
    std::size_t lines = 0;
    std::size_t at = 0;
#if defined(__SSE2__)
    const __m128i lineEnd = _mm_set1_epi8('\n');
    while (Size - at >= 16) {
        __m128i counts = _mm_setzero_si128(); // a byte lane counts at most 255 blocks
        const std::size_t blocks = std::min<std::size_t>((Size - at) / 16, 255);
        for (std::size_t block = 0; block < blocks; ++block, at += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text + at));
            counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(bytes, lineEnd));
        }
        const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
        lines += static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
                 static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
#endif
    for (; at < Size; ++at)
        lines += Text[at] == '\n';
    return lines;
}
