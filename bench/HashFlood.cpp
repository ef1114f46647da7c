// SPDX-License-Identifier: MIT
#include "HashFlood.h"

#include "Random.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <cstring>
#include <unordered_set>

namespace {

constexpr std::uint64_t Multiplier = 0x9FB21C651E98DF25ULL; // XXH3's rrmxmx multiplier

std::uint64_t RotateLeft(std::uint64_t X, int Bits) { return (X << Bits) | (X >> (64 - Bits)); }

// The inverse of an odd number modulo 2^64, by Newton's iteration.
std::uint64_t InverseOf(std::uint64_t Odd)
{
    std::uint64_t inverse = Odd;
    for (int i = 0; i < 6; ++i)
        inverse *= 2 - Odd * inverse;
    return inverse;
}

std::uint64_t ReadWord(const unsigned char* Bytes)
{
    std::uint64_t word = 0;
    std::memcpy(&word, Bytes, 8);
    return word;
}

// The 8-byte text whose unkeyed XXH3-64 is Hash: XXH3_len_4to8_64b undone step by step.
std::string Invert(std::uint64_t Hash)
{
    std::uint64_t h = Hash;
    h = h ^ (h >> 28) ^ (h >> 56);      // h ^= h >> 28
    h *= InverseOf(Multiplier);
    h = h ^ ((h >> 35) + 8);            // h ^= (h >> 35) + len: its top bits are unchanged
    h *= InverseOf(Multiplier);
    for (int i = 0; i < 63; ++i)        // h ^= rotl(h, 49) ^ rotl(h, 24) has order 64
        h = h ^ RotateLeft(h, 49) ^ RotateLeft(h, 24);
    const std::uint64_t bitflip = ReadWord(XXH3_kSecret + 8) ^ ReadWord(XXH3_kSecret + 16);
    const std::uint64_t input = h ^ bitflip; // the second word, then the first, of the text
    const auto first = static_cast<std::uint32_t>(input >> 32);
    const auto second = static_cast<std::uint32_t>(input);
    std::string text(8, '\0');
    std::memcpy(text.data(), &first, 4);
    std::memcpy(text.data() + 4, &second, 4);
    return text;
}

// Whether a text can stand as one field of a log line: no blank, no line end, no control
// byte. Bytes from 0x80 up are fine (a visitor's header may hold any), and three texts in
// four pass, where printable ASCII alone would take thousands of tries per text.
bool Loggable(const std::string& Text)
{
    for (const char ch : Text)
        if (static_cast<unsigned char>(ch) <= ' ')
            return false;
    return true;
}

} // namespace

std::uint64_t UnkeyedXxh3(const std::string& Text) { return XXH3_64bits(Text.data(), Text.size()); }

std::vector<std::string> CraftFloodTexts(TFloodTarget Target, std::size_t Count, std::uint64_t Seed)
{
    constexpr std::uint64_t fixed = 0x5A5A5A5A5A5A5A5AULL; // the bits every hash shares
    TRandom random(Seed);
    std::unordered_set<std::uint64_t> hashes; // one text per hash: no two alike
    std::vector<std::string> texts;
    texts.reserve(Count);
    while (texts.size() < Count) {
        const std::uint64_t free = random.Next();
        const std::uint64_t hash = Target == TFloodTarget::LowBits
                                       ? (free << 32) | (fixed & 0xFFFFFFFFULL)
                                       : (fixed & 0xFFFFFF0000000000ULL) | (free & 0x000000FFFFFFFFF8ULL) | (fixed & 7);
        std::string text = Invert(hash);
        if (Loggable(text) && hashes.insert(hash).second)
            texts.push_back(std::move(text));
    }
    return texts;
}

std::vector<std::string> RandomTexts(std::size_t Count, std::uint64_t Seed)
{
    TRandom random(Seed);
    std::vector<std::string> texts(Count, std::string(8, '\0'));
    for (std::string& text : texts)
        for (char& ch : text)
            ch = static_cast<char>('!' + random.Below(256 - '!'));
    return texts;
}
