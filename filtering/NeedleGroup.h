// SPDX-License-Identifier: MIT
#pragma once

#include "KeywordFinder.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The bucket scans: x86-64, with SSSE3 or AVX2 as the processor has them (chosen at run time).
#if defined(__SSE2__) && defined(__x86_64__)
#define PELORIN_NEEDLE_BUCKETS 1
#endif

// Finds which of up to 64 needles occur in one text, ASCII letters without case and every
// other byte exactly (the byte rule of free text in UTF-8), in one pass: several contains
// terms on one column cost one scan of it instead of one each. Each needle is looked for by a
// pair of its adjacent bytes (the pair that tells it best from the others), many positions at
// once; only where a pair may stand is a needle compared. It reads up
// to TKeywordFinder::ReadPastEnd bytes past the text, and it counts its comparing work: past
// about the text's length (a hostile text full of pairs) each needle not found yet is left
// to its own linear TKeywordFinder.
class TNeedleGroup {
public:
    static constexpr std::size_t MaxNeedles = 64;

    // Needles in capitals (MakeSearchKeyword's rule), non-empty, at most MaxNeedles. Sample:
    // texts like the ones to search (TSearchQuery::Sample), by which each needle is looked
    // for by the pair of its bytes they hold least often; without one, by a guess from the
    // kinds of its bytes.
    // Vectors: the widest the search may use, the processor's best or sixteen bytes (so that a
    // test reaches that path on a processor with wider ones too).
    enum class TVectors : std::uint8_t { Best, Sixteen };
    explicit TNeedleGroup(const std::vector<std::string>& UpperNeedles, std::string_view Sample = {},
                          TVectors Vectors = TVectors::Best);

    // Bit i is set when needle i occurs in Text. Inline: a walk calls it for every record.
    std::uint64_t Found(std::string_view Text) const
    {
        if (Text.size() < FShortest)
            return 0;
#if defined(PELORIN_NEEDLE_BUCKETS)
        if (FBuckets == TBuckets::Bytes32)
            return FoundByBuckets32(Text);
        if (FBuckets == TBuckets::Bytes16)
            return FoundByBuckets(Text);
#endif
        return FoundByPairs(Text);
    }

private:
    struct TPair {
        unsigned char First;
        unsigned char Second;
        bool Single;           // a needle of one byte: the second byte does not count
        std::uint64_t Needles; // the needles that start with it
    };
    // The bytes of every pair sixteen times over, for the vector compare: the first bytes of
    // the pairs of two bytes, their second bytes, then the bytes of the needles of one byte.
    struct alignas(16) TBroadcast {
        std::array<unsigned char, 16> Bytes;
    };

    // Whether needles of Pair stand where it does, at At of Text, noting them in Found; false
    // once Work, the bytes compared, is past Budget.
    bool CheckPair(const TPair& Pair, std::string_view Text, std::size_t At, std::uint64_t& Found, std::size_t& Work,
                   std::size_t Budget) const;
    std::uint64_t FoundByEach(std::string_view Text, std::uint64_t Found) const;
    // Found pair by pair: a single pair, or needles of one byte among them.
    std::uint64_t FoundByPairs(std::string_view Text) const;
    // Found for two pairs or more, where the processor has SSSE3: the pairs in eight buckets,
    // and per vector of sixteen positions (two of 32 a step with AVX2) four table lookups tell
    // which buckets' pairs may stand there, however many pairs there are (the Teddy method of
    // Hyperscan).
    struct TScan {
        std::uint64_t Found;
        std::size_t Work;
        std::size_t Budget;
    };
    std::uint64_t FoundByBuckets(std::string_view Text) const;
    std::uint64_t FoundByBuckets32(std::string_view Text) const;
    // Compares the pairs of the buckets BucketBits[p] names at each candidate position Block + p.
    bool CheckBuckets(std::string_view Text, std::size_t Block, std::uint64_t Candidates, const unsigned char* BucketBits,
                      TScan& Scan) const;

    std::vector<std::string> FNeedles;
    std::vector<std::size_t> FOffsets;   // where in each needle its pair stands
    std::vector<TKeywordFinder> FFinders; // the linear fallback
    std::vector<TPair> FPairs;
    std::vector<TBroadcast> FFirsts;  // per pair of two bytes
    std::vector<TBroadcast> FSeconds; // per pair of two bytes
    std::vector<TBroadcast> FSingles; // per needle of one byte
    std::uint64_t FAll;
    std::size_t FShortest; // a text shorter than the shortest needle holds none (GET, for OPTIONS)
    // The buckets: per nibble of a pair's first and of its second byte, a bit for each bucket
    // that holds a pair with that nibble there; and the pairs of each bucket.
    static constexpr std::size_t Buckets = 8;
    enum class TBuckets : std::uint8_t { None, Bytes16, Bytes32 };
    TBuckets FBuckets = TBuckets::None;
    TBroadcast FFirstLow{}, FFirstHigh{}, FSecondLow{}, FSecondHigh{};
    std::array<std::vector<std::uint8_t>, Buckets> FBucketPairs; // indices of FPairs
};
