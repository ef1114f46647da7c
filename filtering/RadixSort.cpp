// SPDX-License-Identifier: MIT
#include "RadixSort.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <numeric>
#include <type_traits>
#include <utility>

namespace {

// The orders a radix sort of entries knows: by (Key, Index), and by Index alone (for a range
// whose keys are all equal). Value gives the bits that are sorted on, Less the full order.
struct TByKey {
    static std::uint64_t Value(const TSortEntry& Entry) { return Entry.Key; }
    static bool Less(const TSortEntry& A, const TSortEntry& B) { return A < B; }
};
struct TByIndex {
    static std::uint64_t Value(const TSortEntry& Entry) { return static_cast<std::uint32_t>(Entry.Index); }
    static bool Less(const TSortEntry& A, const TSortEntry& B) { return A.Index < B.Index; }
};

// Ranges below this are left to std::sort.
constexpr std::ptrdiff_t SmallRange = 2048;

// Counting passes over a range this large are shared by two threads, when the sort has two.
constexpr std::ptrdiff_t CountOnTwoFrom = 1 << 16;

// The lowest bit of the highest eight in which the values of a range differ; -1 when all
// values are equal.
template <typename TOrder>
int TopDigitShift(const TSortEntry* First, const TSortEntry* Last, bool TwoThreads)
{
    const std::uint64_t first = TOrder::Value(*First);
    std::uint64_t differs[2] = {0, 0};
    const auto size = static_cast<std::int32_t>(Last - First);
    const bool onTwo = TwoThreads && size >= CountOnTwoFrom;
    ForParts(0, size, onTwo, [&](std::int32_t Begin, std::int32_t End, int Part) {
        std::uint64_t differ = 0;
        for (std::int32_t i = Begin; i < End; ++i)
            differ |= TOrder::Value(First[i]) ^ first;
        differs[Part] = differ;
    });
    const std::uint64_t differ = differs[0] | differs[1];
    return differ == 0 ? -1 : std::max(63 - __builtin_clzll(differ) - 7, 0);
}

using TBucketSizes = std::array<std::ptrdiff_t, 256>;

// Moves every entry of a range into the bucket of its eight bits from Shift, in place: each
// entry is swapped straight into the next free place of its bucket.
template <typename TOrder>
TBucketSizes DistributeByDigit(TSortEntry* First, TSortEntry* Last, int Shift, bool TwoThreads)
{
    const auto digit = [Shift](const TSortEntry& Entry) {
        return static_cast<std::size_t>(TOrder::Value(Entry) >> Shift) & 255;
    };
    TBucketSizes counts[2] = {};
    const auto size = static_cast<std::int32_t>(Last - First);
    const bool onTwo = TwoThreads && size >= CountOnTwoFrom;
    ForParts(0, size, onTwo, [&](std::int32_t Begin, std::int32_t End, int Part) {
        for (std::int32_t i = Begin; i < End; ++i)
            ++counts[Part][digit(First[i])];
    });
    TBucketSizes count{}, head{}, end{};
    std::ptrdiff_t start = 0;
    for (std::size_t bucket = 0; bucket < 256; ++bucket) {
        count[bucket] = counts[0][bucket] + counts[1][bucket];
        head[bucket] = start;
        start += count[bucket];
        end[bucket] = start;
    }
    for (std::size_t bucket = 0; bucket < 256; ++bucket) {
        while (head[bucket] < end[bucket]) {
            TSortEntry& entry = First[head[bucket]];
            const std::size_t home = digit(entry);
            if (home == bucket)
                ++head[bucket];
            else
                std::swap(entry, First[head[home]++]);
        }
    }
    return count;
}

// Calls Sort(From, To) for each bucket of [FromBucket, ToBucket) but Skip.
template <typename TSort>
void SortBuckets(TSortEntry* First, const TBucketSizes& Sizes, std::size_t FromBucket, std::size_t ToBucket,
                 std::size_t Skip, TSort&& Sort)
{
    for (std::size_t bucket = 0; bucket < ToBucket; ++bucket) {
        if (bucket >= FromBucket && bucket != Skip)
            Sort(First, First + Sizes[bucket]);
        First += Sizes[bucket];
    }
}

// A range of equal keys is left in index order, unless its texts go on: then a later step
// orders it anyway (a ranking puts it in index order first).
template <typename TOrder>
void SortEqualValues(TSortEntry* First, TSortEntry* Last, bool TwoThreads)
{
    if constexpr (std::is_same_v<TOrder, TByKey>) {
        if (First->Next == knDone)
            SortByIndex(First, Last, TwoThreads);
    }
}

// An in-place MSD radix sort on the highest eight bits in which the values of a range differ,
// down to ranges small enough for std::sort. On two threads the buckets are shared out by
// size, and a bucket that holds more than half the range is sorted on both in turn.
template <typename TOrder>
void RadixSort(TSortEntry* First, TSortEntry* Last, bool TwoThreads)
{
    const std::ptrdiff_t size = Last - First;
    if (size < SmallRange) {
        std::sort(First, Last, [](const TSortEntry& A, const TSortEntry& B) { return TOrder::Less(A, B); });
        return;
    }
    const int shift = TopDigitShift<TOrder>(First, Last, TwoThreads);
    if (shift < 0) {
        SortEqualValues<TOrder>(First, Last, TwoThreads);
        return;
    }
    const TBucketSizes sizes = DistributeByDigit<TOrder>(First, Last, shift, TwoThreads);
    const auto sortOnOne = [](TSortEntry* From, TSortEntry* To) { RadixSort<TOrder>(From, To, false); };
    if (!TwoThreads) {
        SortBuckets(First, sizes, 0, 256, 256, sortOnOne);
        return;
    }
    // A bucket that holds most of the range would keep one thread busy alone: it is sorted on
    // both first, and the other buckets are then shared out in two halves.
    const auto largest = std::max_element(sizes.begin(), sizes.end());
    const std::size_t largestBucket = static_cast<std::size_t>(largest - sizes.begin());
    std::size_t skip = 256;
    if (*largest * 2 > size) {
        TSortEntry* const from = First + std::accumulate(sizes.begin(), largest, std::ptrdiff_t{0});
        RadixSort<TOrder>(from, from + *largest, true);
        skip = largestBucket;
    }
    const std::ptrdiff_t half = (size - (skip < 256 ? *largest : 0)) / 2;
    std::size_t split = 0;
    for (std::ptrdiff_t below = 0; split < 256 && below < half; ++split)
        below += split == skip ? 0 : sizes[split];
    RunOnTwoThreads([&] { SortBuckets(First, sizes, split, 256, skip, sortOnOne); },
                    [&] { SortBuckets(First, sizes, 0, split, skip, sortOnOne); });
}

} // namespace

void RadixSortByKey(TSortEntry* First, TSortEntry* Last, bool TwoThreads)
{
    RadixSort<TByKey>(First, Last, TwoThreads);
}

void SortByIndex(TSortEntry* First, TSortEntry* Last, bool TwoThreads)
{
    if (!InIndexOrder(First, Last) && !SortByIndexBitmap(First, Last))
        RadixSort<TByIndex>(First, Last, TwoThreads);
}

// The bitmap takes 64 indices to a Key field; the Key fields all hold the same key, which
// they get back.
bool SortByIndexBitmap(TSortEntry* First, TSortEntry* Last)
{
    const auto [lowest, highest] = std::minmax_element(First, Last, TByIndex::Less);
    const std::int32_t base = lowest->Index;
    const std::size_t words = (static_cast<std::size_t>(highest->Index - base) >> 6) + 1;
    if (words > static_cast<std::size_t>(Last - First))
        return false;
    const std::uint64_t key = First->Key;
    const auto restoreKeys = [&] { // only the bitmap's words changed
        for (std::size_t word = 0; word < words; ++word)
            First[word].Key = key;
    };
    for (std::size_t word = 0; word < words; ++word)
        First[word].Key = 0;
    for (const TSortEntry* entry = First; entry != Last; ++entry) {
        const std::size_t bit = static_cast<std::size_t>(entry->Index - base);
        std::uint64_t& word = First[bit >> 6].Key;
        const std::uint64_t mask = std::uint64_t{1} << (bit & 63);
        if ((word & mask) != 0) {
            restoreKeys();
            return false;
        }
        word |= mask;
    }
    // The indices are written in order over the Index fields, never ahead of the bitmap's words.
    TSortEntry* place = First;
    for (std::size_t word = 0; word < words; ++word) {
        for (std::uint64_t bits = First[word].Key; bits != 0; bits &= bits - 1) {
            const std::size_t bit = word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
            (place++)->Index = base + static_cast<std::int32_t>(bit);
        }
    }
    restoreKeys();
    return true;
}

bool InIndexOrder(const TSortEntry* First, const TSortEntry* Last)
{
    return std::is_sorted(First, Last, TByIndex::Less);
}
