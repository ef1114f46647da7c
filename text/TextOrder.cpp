// SPDX-License-Identifier: MIT
#include "TextOrder.h"

#include "Gb18030Cut.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

// Compares texts byte by byte after folding ASCII letters to capitals, and measures how far two
// texts agree under that same folding. UTF-8 needs no context, so its bytes are folded directly,
// eight at a time where a common prefix is measured. GB18030 goes through TFoldedText, which
// follows the character cut to tell a letter from a trail byte. That cut only moves forward, so
// the loops here ask for positions in rising order.
int Sign(int Difference) { return Difference < 0 ? -1 : (Difference > 0 ? 1 : 0); }

int CompareLengths(std::size_t A, std::size_t B) { return A < B ? -1 : (A > B ? 1 : 0); }

// The eight bytes of Word with a-z folded to A-Z, as FoldUtf8Byte folds each.
std::uint64_t FoldUtf8Word(std::uint64_t Word)
{
    constexpr std::uint64_t ones = 0x0101010101010101;
    // With the top bits cleared the sums below reach at most 0x7F + 0x1F = 0x9E, so each byte
    // stays within its own eight bits.
    const std::uint64_t low = Word & (0x7F * ones); // no carry leaves a byte below
    const std::uint64_t fromA = low + (0x80 - 'a') * ones;
    const std::uint64_t pastZ = low + (0x80 - 'z' - 1) * ones;
    // The top bit of a byte is left set only for a-z. For 'a' (61) fromA is 80 and pastZ is 66, so
    // it folds; for '{' (7B) pastZ reaches 80 and cancels it. ~Word rules out bytes such as E1,
    // whose low bits look like 'a'.
    const std::uint64_t lower = fromA & ~pastZ & ~Word & (0x80 * ones);
    return Word - (lower >> 2); // 0x80 >> 2 is the 0x20 between a letter's cases
}

std::uint64_t WordAt(const unsigned char* Bytes)
{
    std::uint64_t word;
    std::memcpy(&word, Bytes, sizeof word);
    return word;
}

// The first byte in which two little-endian words differ is the lowest differing one.
static_assert(std::endian::native == std::endian::little);
std::size_t FirstDifferentByte(std::uint64_t A, std::uint64_t B)
{
    // The words must differ: equal ones would give 64 / 8 = 8, which is no byte of the word. A
    // lowest differing bit of 17 gives byte 2.
    return static_cast<std::size_t>(std::countr_zero(A ^ B)) / 8;
}

} // namespace

bool TFoldedText::StandsAlone(std::size_t Position)
{
    // Moves the cut on until it covers Position, and never back. For 95 72 and position 1 the
    // character spans 0 to 2, so the 72 is a trail and stays unfolded.
    while (FCharEnd <= Position) {
        FCharStart = FCharEnd;
        FCharEnd += Gb18030CharLength(FText, FCharStart, FSize);
    }
    return FCharEnd - FCharStart == 1;
}

int CompareTextOrder(std::string_view A, TTextEncoding EncodingA, std::string_view B, TTextEncoding EncodingB)
{
    const std::size_t common = std::min(A.size(), B.size());
    const auto* a = reinterpret_cast<const unsigned char*>(A.data());
    const auto* b = reinterpret_cast<const unsigned char*>(B.data());
    if (EncodingA == TTextEncoding::Utf8 && EncodingB == TTextEncoding::Utf8) {
        for (std::size_t i = 0; i < common; ++i) {
            if (a[i] == b[i])
                continue;
            if (const int order = Sign(FoldUtf8Byte(a[i]) - FoldUtf8Byte(b[i])))
                return order;
        }
        // With all common bytes alike the shorter text comes first: "log" before "LOGS".
        return CompareLengths(A.size(), B.size());
    }
    // In one encoding a byte both share after an agreeing prefix folds alike (TextOrder.h).
    const bool oneEncoding = EncodingA == EncodingB;
    TFoldedText foldedA(A, EncodingA), foldedB(B, EncodingB);
    for (std::size_t i = 0; i < common; ++i) {
        if (oneEncoding && a[i] == b[i])
            continue;
        if (const int order = Sign(foldedA.At(i) - foldedB.At(i)))
            return order;
    }
    return CompareLengths(A.size(), B.size());
}

int CompareTextOrder(std::string_view A, std::string_view B, TTextEncoding Encoding)
{
    return CompareTextOrder(A, Encoding, B, Encoding);
}

int ComparePrefixInTextOrder(std::string_view Text, std::string_view Prefix, TTextEncoding Encoding)
{
    TFoldedText text(Text, Encoding), prefix(Prefix, Encoding);
    for (std::size_t i = 0; i < Prefix.size(); ++i) {
        // Text ran out while still agreeing, so it sorts before every text that starts with
        // Prefix: "lo" against "log" gives -1. An empty Prefix gives 0 for any text.
        if (i == Text.size())
            return -1;
        if (const int order = Sign(text.At(i) - prefix.At(i)))
            return order;
    }
    return 0;
}

std::size_t TextOrderRestart(std::string_view Text, TTextEncoding Encoding, std::size_t From, std::size_t At)
{
    if (Encoding != TTextEncoding::Gb18030)
        return At;
    const auto* text = reinterpret_cast<const unsigned char*>(Text.data());
    const auto in = [](unsigned char Byte, unsigned char Low, unsigned char High) {
        return Byte >= Low && Byte <= High;
    };
    std::size_t at = From;
    while (at < At) {
        // A character whose length a byte from At on could still change ends the walk.
        if (in(text[at], 0x81, 0xFE)) {
            // A lead byte needs its second byte before At, and a digit there means a four-byte
            // character that needs all four. With 41 81 30 81 30 and At = 4 the walk stops at 1,
            // since the last byte of the character lies at 4; with At = 5 it can step over it.
            if (at + 1 >= At || (in(text[at + 1], 0x30, 0x39) && at + 3 >= At))
                break;
        }
        // At is passed as the end of the text, so that the cut rests only on bytes before it.
        at += Gb18030CharLength(text, at, At);
    }
    return at;
}

std::size_t CommonPrefixInTextOrder(std::string_view A, TTextEncoding EncodingA, std::string_view B,
                                    TTextEncoding EncodingB, std::size_t From, std::size_t Limit)
{
    if (A.size() <= From)
        return 0;
    Limit = std::min(Limit, A.size() - From);
    const auto* a = reinterpret_cast<const unsigned char*>(A.data()) + From;
    const auto* b = reinterpret_cast<const unsigned char*>(B.data()) + From;
    std::size_t i = 0;
    if (EncodingA == TTextEncoding::Utf8 && EncodingB == TTextEncoding::Utf8) {
        for (; i + 8 <= Limit; i += 8) {
            const std::uint64_t wordA = WordAt(a + i), wordB = WordAt(b + i);
            if (wordA == wordB)
                continue;
            const std::uint64_t foldedA = FoldUtf8Word(wordA), foldedB = FoldUtf8Word(wordB);
            // Words that differ only in case are equal here and the loop goes on. "LogsXyz1"
            // against "logsxya1" first differs, once folded, at byte 6.
            if (foldedA != foldedB)
                return i + FirstDifferentByte(foldedA, foldedB);
        }
        while (i < Limit && FoldUtf8Byte(a[i]) == FoldUtf8Byte(b[i]))
            ++i;
        return i;
    }
    TFoldedText foldedA(A, EncodingA), foldedB(B, EncodingB);
    // The folded readers count from the start of the whole text, while i counts from From.
    const auto agree = [&](std::size_t At) { return foldedA.At(From + At) == foldedB.At(From + At); };
    if (EncodingA != EncodingB) { // equal bytes may fold apart
        while (i < Limit && agree(i))
            ++i;
        return i;
    }
    // In one encoding equal bytes after an agreeing prefix fold alike (TextOrder.h): only
    // the bytes that differ are folded.
    for (; i + 8 <= Limit; i += 8) {
        const std::uint64_t wordA = WordAt(a + i), wordB = WordAt(b + i);
        std::uint64_t differ = wordA ^ wordB;
        // Takes the differing bytes from the lowest up, which keeps the positions rising as
        // TFoldedText needs. "ABcdefgh" against "abcdefgh" differs in bytes 0 and 1; both agree
        // once folded, and clearing them ends the loop.
        while (differ != 0) {
            const std::size_t byte = FirstDifferentByte(differ, 0);
            if (!agree(i + byte))
                return i + byte;
            differ &= ~(std::uint64_t{0xFF} << (8 * byte));
        }
    }
    // The last bytes, fewer than eight, under the same rule.
    while (i < Limit && (a[i] == b[i] || agree(i)))
        ++i;
    return i;
}
