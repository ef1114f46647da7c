// SPDX-License-Identifier: MIT
#include "TextEncoding.h"

#include <cstring>

// Walks the bytes as a small state machine whose state outlives the call, so a character may be
// split between blocks: after E4 B8 at the end of one block, one byte is still pending and AD at
// the start of the next completes it. Each lead byte sets how many continuation bytes follow and
// the range of the first. The first error is kept and ends all further checking. Finish must
// follow the last block, as only it can report a sequence left open.
void TUtf8Validator::Feed(const unsigned char* Bytes, std::size_t Size)
{
    const unsigned char* p = Bytes;
    const unsigned char* const end = Bytes + Size;
    const auto offsetOf = [&](const unsigned char* At) {
        return FOffset + static_cast<std::uint64_t>(At - Bytes);
    };
    while (p < end && FFirstError == NoError) {
        if (FPending == 0) {
            // Logs are nearly all ASCII: skip it 32 bytes at a time, then 8.
            while (end - p >= 32) {
                std::uint64_t words[4];
                std::memcpy(words, p, 32);
                // One test covers all 32 bytes, as a byte outside ASCII has its top bit set. On a
                // hit p stays put, and the finer loops below find the byte.
                if (((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ULL) != 0)
                    break;
                p += 32;
            }
            while (end - p >= 8) {
                std::uint64_t word;
                std::memcpy(&word, p, 8);
                if ((word & 0x8080808080808080ULL) != 0)
                    break;
                p += 8;
            }
            if (p == end)
                break;
            const unsigned char lead = *p;
            FSequenceStart = offsetOf(p);
            ++p;
            FLow = 0x80;
            FHigh = 0xBF;
            if (lead < 0x80) {
                continue;
            } else if (lead >= 0xC2 && lead <= 0xDF) {
                FPending = 1;
            } else if (lead >= 0xE0 && lead <= 0xEF) {
                FPending = 2;
                if (lead == 0xE0)
                    FLow = 0xA0; // no overlong forms
                else if (lead == 0xED)
                    FHigh = 0x9F; // no surrogates
            } else if (lead >= 0xF0 && lead <= 0xF4) {
                FPending = 3;
                if (lead == 0xF0)
                    FLow = 0x90;
                else if (lead == 0xF4)
                    FHigh = 0x8F; // nothing above U+10FFFF
            } else {
                // Reached by 80 to C1 and F5 to FF, which can start no character.
                FFirstError = FSequenceStart;
            }
        } else {
            const unsigned char next = *p;
            // The error is placed at the lead byte, not here: E0 80 is reported at the offset of
            // E0.
            if (next < FLow || next > FHigh) {
                FFirstError = FSequenceStart;
                break;
            }
            ++p;
            --FPending;
            // Only the first continuation byte has a narrowed range; later ones may be anything
            // from 80 to BF.
            FLow = 0x80;
            FHigh = 0xBF;
        }
    }
    // Added last, because offsetOf counts from the offset at which this block began.
    FOffset += Size;
}

void TUtf8Validator::Finish()
{
    if (FPending > 0 && FFirstError == NoError)
        FFirstError = FSequenceStart;
    FPending = 0;
}

bool IsValidUtf8(const unsigned char* Bytes, std::size_t Size)
{
    TUtf8Validator validator;
    validator.Feed(Bytes, Size);
    validator.Finish();
    return validator.FirstError() == TUtf8Validator::NoError;
}
