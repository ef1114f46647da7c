// SPDX-License-Identifier: MIT
#include "NeedleGroup.h"

#include "text/CaseFold.h"

#include <algorithm>
#include <cassert>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(PELORIN_NEEDLE_BUCKETS)
#include <immintrin.h>
#endif

namespace {

unsigned char Upper(unsigned char Byte) { return static_cast<unsigned char>(AsciiUpper(static_cast<char>(Byte))); }

#if defined(__SSE2__)
// a-z become A-Z; bytes 80-FF compare as negative and are left alone.
inline __m128i FoldAsciiLetters(__m128i Bytes)
{
    const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(Bytes, _mm_set1_epi8('a' - 1)),
                                        _mm_cmplt_epi8(Bytes, _mm_set1_epi8('z' + 1)));
    // Only bytes marked as lower case lose 0x20: d (64) becomes D (44), while / and digits stay.
    return _mm_sub_epi8(Bytes, _mm_and_si128(lower, _mm_set1_epi8(0x20)));
}
#endif

// The needle, in capitals, at At of the text, whose letters are compared in capitals; from
// Offset on first, where the needle's own pair stands and needles of a group differ most.
bool NeedleAt(const unsigned char* Text, std::size_t At, const std::string& Needle, std::size_t Offset)
{
    // No bounds are checked here: the caller has made sure that the whole needle fits into the
    // text at At.
    for (std::size_t j = Offset; j < Needle.size(); ++j)
        if (Upper(Text[At + j]) != static_cast<unsigned char>(Needle[j]))
            return false;
    for (std::size_t j = 0; j < Offset; ++j)
        if (Upper(Text[At + j]) != static_cast<unsigned char>(Needle[j]))
            return false;
    return true;
}

// How often a byte is met in log fields, roughly: letters and the punctuation of paths often.
int Commonness(unsigned char Byte)
{
    // Pairs are taken from needles in capitals, so a-z need no case of their own.
    if ((Byte >= 'A' && Byte <= 'Z') || Byte == '/' || Byte == '.' || Byte == '-' || Byte == '+' || Byte == '=')
        return 2;
    return Byte >= '0' && Byte <= '9' ? 1 : 0;
}

} // namespace

TNeedleGroup::TNeedleGroup(const std::vector<std::string>& UpperNeedles, std::string_view Sample, TVectors Vectors)
    : FNeedles(UpperNeedles), FAll(UpperNeedles.size() == 64 ? ~std::uint64_t{0}
                                                               : (std::uint64_t{1} << UpperNeedles.size()) - 1),
      FShortest(std::min_element(UpperNeedles.begin(), UpperNeedles.end(),
                                 [](const std::string& A, const std::string& B) { return A.size() < B.size(); })
                    ->size())
{
    assert(!UpperNeedles.empty() && UpperNeedles.size() <= MaxNeedles);
    // Each needle is looked for by the pair of its bytes that is rarest in the sample (counted
    // once per needle that holds it: a shared pair stops for each of them); without a sample,
    // or among pairs as rare, by the fewest other needles that hold it and then the kinds of
    // its bytes. Needles that share a prefix (/news/2026/0481.html and /news/2026/0482.html)
    // are then told apart where they differ, and DotBot is not looked for by the DO of every
    // "Windows".
    const auto pairAt = [](const std::string& Needle, std::size_t At) {
        return static_cast<std::size_t>(static_cast<unsigned char>(Needle[At])) << 8 |
               static_cast<unsigned char>(Needle[At + 1]);
    };
    std::vector<int> needlesHolding(1 << 16, 0); // per pair: how many needles hold it
    std::vector<int> lastHolder(1 << 16, -1);
    for (std::size_t i = 0; i < FNeedles.size(); ++i)
        for (std::size_t j = 0; j + 1 < FNeedles[i].size(); ++j)
            if (const std::size_t pair = pairAt(FNeedles[i], j); lastHolder[pair] != static_cast<int>(i)) {
                lastHolder[pair] = static_cast<int>(i);
                ++needlesHolding[pair];
            }
    // Per pair a needle holds, how often the sample does; made only with a sample, since a group
    // is built for every walk and every batch that following takes in.
    std::vector<std::int32_t> timesSeen(Sample.empty() ? 0 : 1 << 16, 0);
    const auto* sample = reinterpret_cast<const unsigned char*>(Sample.data());
    for (std::size_t i = 0; i + 1 < Sample.size(); ++i)
        if (const std::size_t pair = std::size_t{Upper(sample[i])} << 8 | Upper(sample[i + 1]); needlesHolding[pair] > 0)
            ++timesSeen[pair];
    const auto score = [&](std::size_t Pair) {
        const std::int64_t guess = needlesHolding[Pair] * 8 + Commonness(static_cast<unsigned char>(Pair >> 8)) +
                                   Commonness(static_cast<unsigned char>(Pair & 0xFF));
        const std::int64_t seen = timesSeen.empty() ? 0 : timesSeen[Pair];
        return (seen * needlesHolding[Pair]) << 16 | guess; // a guess stays below 2^16
    };
    for (std::size_t i = 0; i < FNeedles.size(); ++i) {
        const std::string& needle = FNeedles[i];
        assert(!needle.empty());
        FFinders.emplace_back(needle);
        const bool single = needle.size() == 1;
        std::size_t offset = 0;
        std::int64_t bestScore = 0;
        for (std::size_t j = 0; j + 1 < needle.size(); ++j) {
            if (const std::int64_t pairScore = score(pairAt(needle, j)); j == 0 || pairScore < bestScore) {
                bestScore = pairScore;
                offset = j;
            }
        }
        FOffsets.push_back(offset);
        const auto first = static_cast<unsigned char>(needle[offset]);
        const auto second = single ? static_cast<unsigned char>(0) : static_cast<unsigned char>(needle[offset + 1]);
        bool known = false;
        for (TPair& pair : FPairs) {
            if (pair.First == first && pair.Single == single && (single || pair.Second == second)) {
                pair.Needles |= std::uint64_t{1} << i;
                known = true;
            }
        }
        if (!known)
            FPairs.push_back({first, second, single, std::uint64_t{1} << i});
    }
    for (const TPair& pair : FPairs) {
        TBroadcast first{}, second{};
        first.Bytes.fill(pair.First);
        second.Bytes.fill(pair.Second);
        if (pair.Single) {
            FSingles.push_back(first);
        } else {
            FFirsts.push_back(first);
            FSeconds.push_back(second);
        }
    }
#if defined(PELORIN_NEEDLE_BUCKETS)
    // Two pairs or more cost the pair by pair compare more than the four lookups of the buckets
    // (two needles on a user agent: 27 against 36 ns a record); the pair compare is left for a
    // single pair and for needles of one byte, which have no second byte to look up.
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
    if (ssse3 && FSingles.empty() && FPairs.size() >= 2 && FPairs.size() <= 255)
        FBuckets = avx2 && Vectors == TVectors::Best ? TBuckets::Bytes32 : TBuckets::Bytes16;
    // The scans look the text up unfolded: a letter's bucket bits stand under the high nibble
    // of its small letter too (4 and 6, 5 and 7), and a candidate is compared folded.
    const auto setNibbles = [](TBroadcast& Low, TBroadcast& High, unsigned char Byte, unsigned char Bit) {
        Low.Bytes[Byte & 15] |= Bit;
        High.Bytes[Byte >> 4] |= Bit;
        if (Byte >= 'A' && Byte <= 'Z')
            High.Bytes[(Byte | 0x20) >> 4] |= Bit;
    };
    for (std::size_t p = 0; FBuckets != TBuckets::None && p < FPairs.size(); ++p) {
        const TPair& pair = FPairs[p];
        const std::size_t bucket = p % Buckets;
        const auto bit = static_cast<unsigned char>(1u << bucket);
        setNibbles(FFirstLow, FFirstHigh, pair.First, bit);
        setNibbles(FSecondLow, FSecondHigh, pair.Second, bit);
        FBucketPairs[bucket].push_back(static_cast<std::uint8_t>(p));
    }
#endif
}

// Compares the needles of one pair that stands at At. False means that the budget is spent, not
// that nothing matched: the caller must then stop scanning and finish with FoundByEach.
bool TNeedleGroup::CheckPair(const TPair& Pair, std::string_view Text, std::size_t At, std::uint64_t& Found,
                             std::size_t& Work, std::size_t Budget) const
{
    const auto* text = reinterpret_cast<const unsigned char*>(Text.data());
    // Needles already found are left out, so a needle that occurs often costs nothing after its
    // first match.
    for (std::uint64_t needles = Pair.Needles & ~Found; needles != 0; needles &= needles - 1) {
        const auto index = static_cast<std::size_t>(__builtin_ctzll(needles));
        const std::string& needle = FNeedles[index];
        const std::size_t offset = FOffsets[index];
        // The full length is charged even if the first byte compared differs, so the count never
        // falls below the real work.
        Work += needle.size();
        // The pair stands offset bytes into the needle, so the needle may begin before the text:
        // 0481.html with offset 2 cannot match when 81 is met at position 0. The second test drops
        // needles that run past the end, including pairs completed by a padding byte.
        if (At >= offset && At - offset + needle.size() <= Text.size() && NeedleAt(text, At - offset, needle, offset))
            Found |= std::uint64_t{1} << index;
    }
    // Tested after all needles of the pair, so a match made by the last check is kept. A text of
    // 1000 bytes has a budget of 1256: 62 checks of a 20-byte needle cost 1240 and pass, the 63rd
    // makes 1260 and ends the scan.
    return Work <= Budget;
}

// Bits already set are kept and their needles not searched again. The finders have a work limit
// and a linear fallback of their own, and write to scratch space despite the const, so threads
// must not share a group.
std::uint64_t TNeedleGroup::FoundByEach(std::string_view Text, std::uint64_t Found) const
{
    for (std::size_t i = 0; i < FNeedles.size(); ++i)
        if ((Found >> i & 1) == 0 && FFinders[i].FoundIn(Text))
            Found |= std::uint64_t{1} << i;
    return Found;
}

std::uint64_t TNeedleGroup::FoundByPairs(std::string_view Text) const
{
    const auto* text = reinterpret_cast<const unsigned char*>(Text.data());
    const std::size_t size = Text.size();
    const std::size_t budget = size + 256;
    std::size_t work = 0;
    std::uint64_t found = 0;
    const auto check = [&](const TPair& Pair, std::size_t At) { return CheckPair(Pair, Text, At, found, work, budget); };
#if defined(__SSE2__)
    for (std::size_t i = 0; i < size && found != FAll; i += 16) {
        const __m128i heads = FoldAsciiLetters(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)));
        // The last byte alone starts no pair: its next block would be read 16 bytes past the end.
        const __m128i nexts = i + 1 < size
                                  ? FoldAsciiLetters(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 1)))
                                  : _mm_setzero_si128();
        const std::uint32_t inText = size - i >= 16 ? 0xFFFFu : (1u << (size - i)) - 1;
        // Where any pair stands, first; which pair only where one does, which is seldom.
        const auto load = [](const TBroadcast& Broadcast) {
            return _mm_load_si128(reinterpret_cast<const __m128i*>(Broadcast.Bytes.data()));
        };
        __m128i any = _mm_setzero_si128();
        for (std::size_t p = 0; p < FFirsts.size(); ++p)
            any = _mm_or_si128(any, _mm_and_si128(_mm_cmpeq_epi8(heads, load(FFirsts[p])),
                                                  _mm_cmpeq_epi8(nexts, load(FSeconds[p]))));
        for (const TBroadcast& single : FSingles)
            any = _mm_or_si128(any, _mm_cmpeq_epi8(heads, load(single)));
        if ((static_cast<std::uint32_t>(_mm_movemask_epi8(any)) & inText) == 0)
            continue;
        const auto matchOf = [&](const TPair& Pair) {
            const __m128i first = _mm_cmpeq_epi8(heads, _mm_set1_epi8(static_cast<char>(Pair.First)));
            if (Pair.Single)
                return first;
            return _mm_and_si128(first, _mm_cmpeq_epi8(nexts, _mm_set1_epi8(static_cast<char>(Pair.Second))));
        };
        for (const TPair& pair : FPairs) {
            if ((pair.Needles & ~found) == 0)
                continue;
            for (auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(matchOf(pair))) & inText; mask != 0;
                 mask &= mask - 1)
                if (!check(pair, i + static_cast<std::size_t>(__builtin_ctz(mask))))
                    return FoundByEach(Text, found);
        }
    }
#else
    for (std::size_t i = 0; i < size && found != FAll; ++i)
        for (const TPair& pair : FPairs)
            if (Upper(text[i]) == pair.First && (pair.Single || (i + 1 < size && Upper(text[i + 1]) == pair.Second)))
                if (!check(pair, i))
                    return FoundByEach(Text, found);
#endif
    return found;
}

#if defined(PELORIN_NEEDLE_BUCKETS)
bool TNeedleGroup::CheckBuckets(std::string_view Text, std::size_t Block, std::uint64_t Candidates,
                                const unsigned char* BucketBits, TScan& Scan) const
{
    const auto* text = reinterpret_cast<const unsigned char*>(Text.data());
    for (; Candidates != 0; Candidates &= Candidates - 1) {
        const std::size_t at = Block + static_cast<std::size_t>(__builtin_ctzll(Candidates));
        const unsigned char head = Upper(text[at]), next = at + 1 < Text.size() ? Upper(text[at + 1]) : 0;
        for (unsigned bits = BucketBits[at - Block]; bits != 0; bits &= bits - 1)
            for (const std::uint8_t p : FBucketPairs[static_cast<std::size_t>(__builtin_ctz(bits))]) {
                const TPair& pair = FPairs[p];
                if (pair.First == head && pair.Second == next && (pair.Needles & ~Scan.Found) != 0 &&
                    !CheckPair(pair, Text, at, Scan.Found, Scan.Work, Scan.Budget))
                    return false;
            }
    }
    return true;
}

__attribute__((target("ssse3"))) std::uint64_t TNeedleGroup::FoundByBuckets(std::string_view Text) const
{
    const auto* text = reinterpret_cast<const unsigned char*>(Text.data());
    const std::size_t size = Text.size();
    TScan scan{0, 0, size + 256};
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i zero = _mm_setzero_si128();
    const auto table = [](const TBroadcast& Table) {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(Table.Bytes.data()));
    };
    const __m128i firstLow = table(FFirstLow), firstHigh = table(FFirstHigh);
    const __m128i secondLow = table(FSecondLow), secondHigh = table(FSecondHigh);
    alignas(16) unsigned char buckets[16];
    for (std::size_t i = 0; i < size && scan.Found != FAll; i += 16) { // reads up to text[i + 16] <= text[size + 15]
        const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i nexts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 1));
        const __m128i first =
            _mm_and_si128(_mm_shuffle_epi8(firstLow, _mm_and_si128(heads, nibble)),
                          _mm_shuffle_epi8(firstHigh, _mm_and_si128(_mm_srli_epi16(heads, 4), nibble)));
        const __m128i second =
            _mm_and_si128(_mm_shuffle_epi8(secondLow, _mm_and_si128(nexts, nibble)),
                          _mm_shuffle_epi8(secondHigh, _mm_and_si128(_mm_srli_epi16(nexts, 4), nibble)));
        const __m128i both = _mm_and_si128(first, second);
        const std::uint32_t inText = size - i >= 16 ? 0xFFFFu : (1u << (size - i)) - 1;
        const std::uint32_t candidates =
            ~static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(both, zero))) & inText;
        if (candidates == 0) [[likely]]
            continue;
        _mm_store_si128(reinterpret_cast<__m128i*>(buckets), both);
        if (!CheckBuckets(Text, i, candidates, buckets, scan))
            return FoundByEach(Text, scan.Found);
    }
    return scan.Found;
}

namespace {

// The buckets whose pairs may stand at each of the 32 positions from Text: the nibbles of each
// byte and of the next looked up in the four tables.
struct TBucketTables {
    __m256i FirstLow, FirstHigh, SecondLow, SecondHigh;
};

__attribute__((target("avx2"))) inline __m256i BucketsAt(const unsigned char* Text, const TBucketTables& Tables)
{
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i heads = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Text));
    const __m256i nexts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Text + 1));
    const __m256i first =
        _mm256_and_si256(_mm256_shuffle_epi8(Tables.FirstLow, _mm256_and_si256(heads, nibble)),
                         _mm256_shuffle_epi8(Tables.FirstHigh, _mm256_and_si256(_mm256_srli_epi16(heads, 4), nibble)));
    const __m256i second =
        _mm256_and_si256(_mm256_shuffle_epi8(Tables.SecondLow, _mm256_and_si256(nexts, nibble)),
                         _mm256_shuffle_epi8(Tables.SecondHigh, _mm256_and_si256(_mm256_srli_epi16(nexts, 4), nibble)));
    return _mm256_and_si256(first, second);
}

// A table of sixteen bytes in both halves of a vector, as the lookups of 32 bytes want it.
__attribute__((target("avx2"))) inline __m256i TableOf(const unsigned char* Table)
{
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(Table)));
}

// A bit for each position where some bucket's pair may stand.
__attribute__((target("avx2"))) inline std::uint64_t PositionsOf(__m256i Buckets)
{
    const __m256i none = _mm256_cmpeq_epi8(Buckets, _mm256_setzero_si256());
    return ~static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(none))) & 0xFFFFFFFFu;
}

} // namespace

// Sixty-four positions a step, two vectors of 32, up to the end: most fields take one step,
// and a user agent two or three, so the loop seldom ends where the branch predictor does not
// expect it. The last step reads up to 64 bytes past the text, within
// TKeywordFinder::ReadPastEnd, and the positions past the end are masked off.
__attribute__((target("avx2,bmi2"))) std::uint64_t TNeedleGroup::FoundByBuckets32(std::string_view Text) const
{
    const auto* text = reinterpret_cast<const unsigned char*>(Text.data());
    const std::size_t size = Text.size();
    TScan scan{0, 0, size + 256};
    const TBucketTables tables{TableOf(FFirstLow.Bytes.data()), TableOf(FFirstHigh.Bytes.data()),
                               TableOf(FSecondLow.Bytes.data()), TableOf(FSecondHigh.Bytes.data())};
    alignas(32) unsigned char buckets[64];
    static_assert(TKeywordFinder::ReadPastEnd >= 64, "a 64-byte step reads up to 64 bytes past the text");
    for (std::size_t i = 0; i < size && scan.Found != FAll; i += 64) { // reads up to text[i + 64] <= text[size + 63]
        const __m256i low = BucketsAt(text + i, tables), high = BucketsAt(text + i + 32, tables);
        // bzhi keeps every bit when 64 positions or more are left.
        const std::uint64_t candidates = _bzhi_u64(PositionsOf(low) | PositionsOf(high) << 32, size - i);
        if (candidates == 0) [[likely]]
            continue;
        _mm256_store_si256(reinterpret_cast<__m256i*>(buckets), low);
        _mm256_store_si256(reinterpret_cast<__m256i*>(buckets + 32), high);
        if (!CheckBuckets(Text, i, candidates, buckets, scan))
            return FoundByEach(Text, scan.Found);
    }
    return scan.Found;
}
#endif
