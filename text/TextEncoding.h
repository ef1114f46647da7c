// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

// The text encoding of a log: IIS 7 and later write UTF-8; older Chinese servers wrote the
// ANSI code page, GB18030 (of which GBK and GB2312 are subsets).
enum class TTextEncoding : std::uint8_t { Utf8, Gb18030 };

// Checks bytes for strict UTF-8 (RFC 3629: no overlong forms, no surrogates, nothing above
// U+10FFFF) a block at a time, so that a file can be judged while it is read. It remembers
// where the first bad or unfinished sequence starts.
class TUtf8Validator {
public:
    static constexpr std::uint64_t NoError = std::numeric_limits<std::uint64_t>::max();

    // Feeds the next Size bytes of the stream.
    void Feed(const unsigned char* Bytes, std::size_t Size);
    // The stream ends: a sequence still open counts as bad.
    void Finish();
    // Offset in the stream of the first byte of the first bad sequence, or NoError.
    std::uint64_t FirstError() const { return FFirstError; }

private:
    std::uint64_t FOffset = 0;          // bytes fed so far
    std::uint64_t FSequenceStart = 0;   // offset of the lead byte of the open sequence
    int FPending = 0;                   // continuation bytes still expected
    unsigned char FLow = 0x80, FHigh = 0xBF; // allowed range of the next continuation byte
    std::uint64_t FFirstError = NoError;
};

// Whether Size bytes form strict UTF-8.
bool IsValidUtf8(const unsigned char* Bytes, std::size_t Size);
