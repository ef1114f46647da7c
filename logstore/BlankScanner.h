// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Calls OnBlank(position) for each blank byte in [Begin, End), in order, until it returns
// false, and tells whether a CR byte lay in the part it scanned. This is the innermost loop
// of a load (every byte of every data line passes it), so it compares sixteen bytes at a
// time and finds the rare stray CR in the same pass. It may read up to 15 bytes past End,
// which the caller's buffer must allow (TFileText::Padding); those bytes never count.
template <typename TOnBlank>
inline bool ScanBlanks(const char* Begin, const char* End, TOnBlank&& OnBlank)
{
#if defined(__SSE2__)
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    for (const char* block = Begin; block < End; block += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
        auto blanks = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, blank)));
        auto returns = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, carriageReturn)));
        if (End - block < 16) {
            const std::uint32_t inside = (1u << (End - block)) - 1;
            blanks &= inside;
            returns &= inside;
        }
        if (returns != 0)
            return true;
        for (; blanks != 0; blanks &= blanks - 1)
            if (!OnBlank(block + __builtin_ctz(blanks)))
                return false;
    }
    return false;
#else
    if (std::memchr(Begin, '\r', static_cast<std::size_t>(End - Begin)) != nullptr)
        return true;
    for (const char* p = Begin; p < End; ++p) {
        p = static_cast<const char*>(std::memchr(p, ' ', static_cast<std::size_t>(End - p)));
        if (p == nullptr || !OnBlank(p))
            return false;
    }
    return false;
#endif
}
