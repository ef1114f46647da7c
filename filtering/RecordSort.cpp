// SPDX-License-Identifier: MIT
#include "RecordSort.h"
#include "base/HelperThread.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <exception>
#include <memory>
#include <numeric>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

// The top bit of a key puts well-formed values (numbers, dates) after malformed ones.
constexpr std::uint64_t ValueClass = std::uint64_t{1} << 63;
constexpr std::size_t MaxExactDigits = 18; // 10^18 - 1 < 2^63

inline unsigned char FoldAscii(unsigned char Byte)
{
    return (Byte >= 'a' && Byte <= 'z') ? static_cast<unsigned char>(Byte - 32) : Byte;
}

int CompareFolded(std::string_view A, std::string_view B)
{
    const std::size_t common = std::min(A.size(), B.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (A[i] == B[i])
            continue;
        const unsigned char a = FoldAscii(static_cast<unsigned char>(A[i]));
        const unsigned char b = FoldAscii(static_cast<unsigned char>(B[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    return A.size() < B.size() ? -1 : (A.size() > B.size() ? 1 : 0);
}

bool IsDigit(char Ch) { return Ch >= '0' && Ch <= '9'; }

bool IsNumber(std::string_view Text)
{
    return !Text.empty() && std::all_of(Text.begin(), Text.end(), IsDigit);
}

std::string_view WithoutLeadingZeros(std::string_view Digits)
{
    const std::size_t first = Digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view{} : Digits.substr(first);
}

int CompareNumbers(std::string_view A, std::string_view B)
{
    const bool numberA = IsNumber(A), numberB = IsNumber(B);
    if (numberA != numberB)
        return numberA ? 1 : -1;
    if (!numberA)
        return CompareFolded(A, B);
    A = WithoutLeadingZeros(A);
    B = WithoutLeadingZeros(B);
    if (A.size() != B.size())
        return A.size() < B.size() ? -1 : 1;
    const int order = A.compare(B);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// Decimal fields as one number whose order is the texts' byte order: yyyy-mm-dd gives
// yyyymmdd, hh:mm:ss gives hhmmss. False for any other shape.
bool PackDigits(std::string_view Text, std::string_view Shape, std::uint32_t& Value)
{
    if (Text.size() != Shape.size())
        return false;
    Value = 0;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (Shape[i] == 'd') {
            if (!IsDigit(Text[i]))
                return false;
            Value = Value * 10 + static_cast<std::uint32_t>(Text[i] - '0');
        } else if (Text[i] != Shape[i]) {
            return false;
        }
    }
    return true;
}

constexpr std::string_view DateShape = "dddd-dd-dd";
constexpr std::string_view TimeShape = "dd:dd:dd";

int CompareMoments(const TLogRecord& A, const TLogRecord& B)
{
    std::uint32_t ignored;
    const std::string_view dateA = A.Fields[colDate], dateB = B.Fields[colDate];
    const bool wellA = PackDigits(dateA, DateShape, ignored), wellB = PackDigits(dateB, DateShape, ignored);
    if (wellA != wellB)
        return wellA ? 1 : -1;
    if (const int order = CompareFolded(dateA, dateB))
        return order;
    const std::string_view timeA = A.Fields[colTime], timeB = B.Fields[colTime];
    const bool timeWellA = PackDigits(timeA, TimeShape, ignored), timeWellB = PackDigits(timeB, TimeShape, ignored);
    if (timeWellA != timeWellB)
        return timeWellA ? 1 : -1;
    return CompareFolded(timeA, timeB);
}

// What equal keys leave open: nothing, the next bytes of the text, or a full comparison.
enum TKeyNext : std::uint32_t { knDone, knRefine, knCompare };

// One index to sort with a key whose order never contradicts the column's: a smaller key is
// a smaller record. Entries sort by (Key, Index); a run of equal keys is then settled as
// Next says (the same for every key of the run, since Next follows from the key).
struct TSortEntry {
    std::uint64_t Key;
    std::int32_t Index;
    std::uint32_t Next;
};
static_assert(sizeof(TSortEntry) == 16, "the sort costs 16 bytes per shown record");

bool operator<(const TSortEntry& A, const TSortEntry& B)
{
    return A.Key != B.Key ? A.Key < B.Key : A.Index < B.Index;
}

// Calls Work(Begin, End, Part) for the whole range as part 0, or on two threads for its two
// halves as parts 0 and 1.
template <typename TWork>
void ForParts(std::int32_t Begin, std::int32_t End, bool TwoThreads, TWork&& Work)
{
    if (!TwoThreads) {
        Work(Begin, End, 0);
        return;
    }
    const std::int32_t middle = Begin + (End - Begin) / 2;
    RunOnTwoThreads([&] { Work(middle, End, 1); }, [&] { Work(Begin, middle, 0); });
}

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

template <typename TOrder>
void RadixSort(TSortEntry* First, TSortEntry* Last, bool TwoThreads);

// Puts a range whose entries differ in nothing but Index into index order by a bitmap of its
// indices, kept in the range's own Key fields (64 bits each, all holding the same key until
// they get it back). False, leaving the range alone, when the indices lie too far apart for
// that or are not all different.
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

// Puts a range whose entries differ in nothing but Index into index order, unless it already is.
void SortByIndex(TSortEntry* First, TSortEntry* Last, bool TwoThreads)
{
    if (!std::is_sorted(First, Last, TByIndex::Less) && !SortByIndexBitmap(First, Last))
        RadixSort<TByIndex>(First, Last, TwoThreads);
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

// Bytes of a text that one key carries: 7 for text, 6 for the texts of a numeric column,
// whose keys keep their top byte for the class bit.
constexpr std::size_t TextStep = 7;
constexpr std::size_t NumericTextStep = 6;

// Step folded bytes of Text from Offset, big-endian, zeros past its end, then one byte
// min(remaining, Step + 1) in the lowest byte: a text that ends sorts before any longer one
// ("abc" before "abc\0" and "abcd"), and Step + 1 says more follows, to be compared at
// Offset + Step.
std::uint64_t TextKey(std::string_view Text, std::size_t Offset, std::size_t Step, std::uint32_t& Next)
{
    const std::size_t remaining = Text.size() > Offset ? Text.size() - Offset : 0;
    const std::size_t length = std::min(remaining, Step);
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < length; ++i)
        key |= std::uint64_t{FoldAscii(static_cast<unsigned char>(Text[Offset + i]))} << (8 * (Step - i));
    const std::size_t mark = std::min(remaining, Step + 1);
    Next = mark > Step ? knRefine : knDone;
    return key | mark;
}

std::size_t TextStepOf(TSortKind Kind) { return Kind == soText ? TextStep : NumericTextStep; }

TSortEntry MakeEntry(const TLogRecord& Record, std::int32_t Index, int Column, TSortKind Kind)
{
    std::uint32_t next = knDone;
    std::uint64_t key = 0;
    switch (Kind) {
    case soChronological: {
        std::uint32_t date = 0, time = 0;
        if (PackDigits(Record.Fields[colDate], DateShape, date)) {
            // A malformed time sorts before every time of its day (key 0 there).
            const bool wellTime = PackDigits(Record.Fields[colTime], TimeShape, time);
            key = ValueClass | std::uint64_t{date} << 20 | (wellTime ? time + 1 : 0);
            next = wellTime ? knDone : knCompare;
        } else {
            std::uint32_t ignored;
            key = TextKey(Record.Fields[colDate], 0, NumericTextStep, ignored);
            next = knCompare; // the rest of the date and the time still decide
        }
        break;
    }
    case soNumeric: {
        const std::string_view text = Record.Fields[Column];
        if (IsNumber(text)) {
            const std::string_view digits = WithoutLeadingZeros(text);
            if (digits.size() <= MaxExactDigits) {
                std::uint64_t value = 0;
                for (const char ch : digits)
                    value = value * 10 + static_cast<std::uint64_t>(ch - '0');
                key = ValueClass | value;
            } else {
                key = ~std::uint64_t{0};
                next = knCompare;
            }
        } else {
            key = TextKey(text, 0, NumericTextStep, next);
        }
        break;
    }
    case soText: key = TextKey(Record.Fields[Column], 0, TextStep, next); break;
    }
    return {key, Index, next};
}


constexpr std::int32_t StopCheckEvery = 1 << 16;

// Records are read in the entries' order, which after a sort is random: the record is
// fetched ahead, and the field's bytes a little less far ahead.
constexpr std::int32_t RecordAhead = 16;
constexpr std::int32_t BytesAhead = 8;

// Makes the first keys of Indices[Begin, End) into Entries[Begin, End); false when stopped.
// OnBlock is called with the share made so far (0 to 1) every StopCheckEvery indices.
template <typename TOnBlock>
bool MakeEntries(const TWebLog& Log, int Column, bool Descending, const std::int32_t* Indices, TSortEntry* Entries,
                 std::int32_t Begin, std::int32_t End, std::stop_token Stop, TOnBlock&& OnBlock)
{
    const TSortKind kind = SortKindOf(Column);
    const int keyColumn = kind == soChronological ? colDate : Column;
    for (std::int32_t i = Begin; i < End; ++i) {
        if (i + RecordAhead < End)
            __builtin_prefetch(Log.GetRecord(Indices[i + RecordAhead]));
        if (i + BytesAhead < End)
            __builtin_prefetch(Log.GetRecord(Indices[i + BytesAhead])->Fields[keyColumn].data());
        Entries[i] = MakeEntry(*Log.GetRecord(Indices[i]), Indices[i], Column, kind);
        if (Descending)
            Entries[i].Key = ~Entries[i].Key; // the index still breaks ties upwards
        if ((i - Begin) % StopCheckEvery == StopCheckEvery - 1) {
            if (Stop.stop_requested())
                return false;
            OnBlock(double(i - Begin) / double(End - Begin));
        }
    }
    return !Stop.stop_requested();
}

// Settles the runs of equal keys of sorted entries: a run whose texts go on is ranked or given
// the keys of the next bytes and sorted again, until no run needs more; a run that keys cannot
// settle is sorted by full comparisons. Runs never mix, so runs can be settled on separate
// threads: a run of at least BigRun entries is settled on both threads a step at a time, the
// smaller ones are taken from a shared list by both threads.
class TRunSettler {
public:
    TRunSettler(const TWebLog& Log, int Column, bool Descending, std::stop_token Stop)
        : FLog(Log), FColumn(Column), FDescending(Descending), FStep(TextStepOf(SortKindOf(Column))),
          FStop(std::move(Stop))
    {
    }

    // False when stopped. Entries[0, Count) must be sorted by (Key, Index).
    bool Settle(TSortEntry* Entries, std::int32_t Count, bool TwoThreads, std::int32_t BigRun) const
    {
        std::vector<TRun> runs;
        FindRuns(Entries, {0, Count, 0}, runs);
        if (TwoThreads && !SettleBigRuns(Entries, runs, BigRun))
            return false;
        std::atomic<std::size_t> next{0};
        const auto settleShared = [&] { SettleShared(Entries, runs, next); };
        if (TwoThreads)
            RunOnTwoThreads(settleShared, settleShared);
        else
            settleShared();
        return !FStop.stop_requested();
    }

private:
    struct TRun {
        std::int32_t Begin, End;
        std::uint32_t Offset; // of the keys the run shares
    };

    // Sub-runs of a big run join the list; a settled big run is left in it, emptied.
    bool SettleBigRuns(TSortEntry* Entries, std::vector<TRun>& Runs, std::int32_t BigRun) const
    {
        for (std::size_t i = 0; i < Runs.size(); ++i) {
            if (Runs[i].End - Runs[i].Begin < BigRun)
                continue;
            if (FStop.stop_requested())
                return false;
            const TRun run = Runs[i];
            Runs[i].End = Runs[i].Begin;
            SettleStep(Entries, run, true, Runs);
        }
        return true;
    }

    // Takes runs from the shared list until it is exhausted; each is settled depth first here.
    void SettleShared(TSortEntry* Entries, const std::vector<TRun>& Runs,
                      std::atomic<std::size_t>& Next) const
    {
        std::vector<TRun> pending;
        for (std::size_t i = Next++; i < Runs.size(); i = Next++) {
            pending.push_back(Runs[i]);
            while (!pending.empty()) {
                if (FStop.stop_requested())
                    return;
                const TRun run = pending.back();
                pending.pop_back();
                SettleStep(Entries, run, false, pending);
            }
        }
    }

    // Adds the runs of equal keys in Within that need more to Runs.
    void FindRuns(const TSortEntry* Entries, const TRun& Within, std::vector<TRun>& Runs) const
    {
        for (std::int32_t first = Within.Begin; first < Within.End;) {
            std::int32_t last = first + 1;
            while (last < Within.End && Entries[last].Key == Entries[first].Key)
                ++last;
            if (last - first > 1 && Entries[first].Next != knDone)
                Runs.push_back({first, last, Within.Offset});
            first = last;
        }
    }

    // Settles a run, or takes it a step on and adds its sub-runs to Runs.
    void SettleStep(TSortEntry* Entries, const TRun& Run, bool TwoThreads, std::vector<TRun>& Runs) const
    {
        if (Run.End - Run.Begin < 2)
            return;
        if (Entries[Run.Begin].Next == knCompare)
            CompareRecordsOf(Entries, Run.Begin, Run.End);
        else if (!RankFewTexts(Entries, Run, TwoThreads))
            Refine(Entries, Run, TwoThreads, Runs);
    }

    // Every text of the run goes on past the bytes its keys shared. Texts that agree on more
    // bytes than that (a long URI) skip them: a sample guesses how many, the keys are made past
    // them while the common prefix of all texts is measured, and made again when it was less.
    void Refine(TSortEntry* Entries, const TRun& Run, bool TwoThreads, std::vector<TRun>& Runs) const
    {
        TSortEntry* const first = Entries + Run.Begin;
        TSortEntry* const last = Entries + Run.End;
        if (Run.End - Run.Begin >= FileOrderFrom && !std::is_sorted(first, last, TByIndex::Less))
            SortByIndexBitmap(first, last); // a failed ranking has left its run in index order
        const std::size_t offset = Run.Offset + FStep;
        const std::string_view firstText = FieldOf(Entries[Run.Begin]);
        std::size_t skip = SampledCommonPrefix(Entries, Run, offset, firstText);
        skip = skip >= FStep ? skip : 0;
        std::size_t commons[2];
        commons[0] = commons[1] = skip > 0 ? skip : firstText.size() - offset;
        ForParts(Run.Begin, Run.End, TwoThreads, [&](std::int32_t Begin, std::int32_t End, int Part) {
            std::size_t& common = commons[Part];
            MakeKeys(Entries, Begin, End, offset + skip,
                     [&](std::string_view Text) { common = CommonPrefix(Text, firstText, offset, common); });
        });
        const std::size_t common = std::min(commons[0], commons[1]);
        if (const std::size_t wanted = common >= FStep ? common : 0; wanted != skip) {
            skip = wanted;
            ForParts(Run.Begin, Run.End, TwoThreads, [&](std::int32_t Begin, std::int32_t End, int) {
                MakeKeys(Entries, Begin, End, offset + skip, [](std::string_view) {});
            });
        }
        RadixSort<TByKey>(first, last, TwoThreads);
        FindRuns(Entries, {Run.Begin, Run.End, static_cast<std::uint32_t>(offset + skip)}, Runs);
    }

    // A large run is read in file order, far faster than at random, when its indices lie close
    // enough together to be put in order by a bitmap.
    static constexpr std::int32_t FileOrderFrom = 1 << 14;

    // The bytes from Offset in which a sample of a large run's texts agree with FirstText; 0
    // for a small run, whose texts are measured as its keys are made.
    std::size_t SampledCommonPrefix(const TSortEntry* Entries, const TRun& Run, std::size_t Offset,
                                    std::string_view FirstText) const
    {
        constexpr std::int32_t samples = 64;
        const std::int32_t size = Run.End - Run.Begin;
        if (size < 16 * samples)
            return 0;
        std::size_t common = FirstText.size() - Offset;
        for (std::int32_t i = 1; i < samples && common > 0; ++i) {
            const std::string_view text = FieldOf(Entries[Run.Begin + size / samples * i]);
            common = CommonPrefix(text, FirstText, Offset, common);
        }
        return common;
    }

    // Most runs of a log's columns hold a few texts many times (user agents, referrers): a
    // run of at most MaxRanked different texts (in each part) is settled by ranking its texts
    // and ordering the run by rank. False, leaving the run to be refined, when it holds more.
    static constexpr std::size_t MaxRanked = 64;

    // The different texts of a part of a run, each numbered in the order first seen.
    struct TTextTable {
        static constexpr std::size_t SlotCount = 2 * MaxRanked; // open addressing, never full
        static constexpr std::uint32_t EmptySlot = ~std::uint32_t{0};
        std::array<std::uint32_t, SlotCount> Slots;
        std::array<std::string_view, MaxRanked> Texts;
        std::size_t Count = 0;
        TTextTable() { Slots.fill(EmptySlot); }
    };

    // Rank by folded order for each text of both tables (texts that differ only in letter
    // case share a rank); returns the number of ranks.
    using TRankOf = std::array<std::uint32_t, MaxRanked>; // by text number
    static std::size_t RankTexts(const TTextTable (&Tables)[2], TRankOf (&RankOf)[2])
    {
        std::vector<std::pair<std::string_view, std::uint32_t*>> texts; // and where its rank goes
        for (std::size_t part = 0; part < 2; ++part)
            for (std::size_t i = 0; i < Tables[part].Count; ++i)
                texts.emplace_back(Tables[part].Texts[i], &RankOf[part][i]);
        std::sort(texts.begin(), texts.end(),
                  [](const auto& A, const auto& B) { return CompareFolded(A.first, B.first) < 0; });
        std::uint32_t rank = 0;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (i > 0 && CompareFolded(texts[i - 1].first, texts[i].first) < 0)
                ++rank;
            *texts[i].second = rank;
        }
        return texts.empty() ? 0 : rank + 1;
    }

    bool RankFewTexts(TSortEntry* Entries, const TRun& Run, bool TwoThreads) const
    {
        // A run of many texts shows them early: its first entries are tried before the run is
        // put in index order (for the counting sort, and to read the records in file order).
        constexpr std::int32_t probeSize = 4096;
        if (Run.End - Run.Begin > probeSize) {
            TTextTable probe;
            const auto ignore = [](std::int32_t, std::uint32_t) {};
            if (!NumberTexts(Entries, Run.Begin, Run.Begin + probeSize, Run.Offset, probe, nullptr, ignore))
                return false;
        }
        SortByIndex(Entries + Run.Begin, Entries + Run.End, TwoThreads);
        TTextTable tables[2];
        std::atomic<bool> tooMany{false};
        ForParts(Run.Begin, Run.End, TwoThreads, [&](std::int32_t Begin, std::int32_t End, int Part) {
            const auto note = [Entries](std::int32_t I, std::uint32_t Number) { Entries[I].Next = Number; };
            if (!NumberTexts(Entries, Begin, End, Run.Offset, tables[Part], &tooMany, note))
                tooMany = true;
        });
        if (tooMany)
            return false;
        TRankOf rankOf[2];
        const std::size_t rankCount = RankTexts(tables, rankOf);
        OrderByRank(Entries, Run, TwoThreads, rankOf, rankCount);
        return true;
    }

    // Numbers the different texts of Entries[Begin, End) in Table and tells Note each entry's
    // number; false when there are more than MaxRanked, or when TooMany says another part has.
    template <typename TNote>
    bool NumberTexts(const TSortEntry* Entries, std::int32_t Begin, std::int32_t End, std::size_t From,
                     TTextTable& Table, const std::atomic<bool>* TooMany, TNote&& Note) const
    {
        const auto same = [From](std::string_view A, std::string_view B) {
            return A.size() == B.size() && std::memcmp(A.data() + From, B.data() + From, A.size() - From) == 0;
        };
        std::uint32_t last = 0;
        for (std::int32_t i = Begin; i < End; ++i) {
            if (i + RecordAhead < End)
                __builtin_prefetch(FLog.GetRecord(Entries[i + RecordAhead].Index));
            if (i + BytesAhead < End)
                __builtin_prefetch(FieldOf(Entries[i + BytesAhead]).data() + From);
            const std::string_view text = FieldOf(Entries[i]);
            if (Table.Count > 0 && same(text, Table.Texts[last])) {
                Note(i, last);
                continue;
            }
            std::size_t slot = std::hash<std::string_view>{}(text.substr(From)) % TTextTable::SlotCount;
            while (Table.Slots[slot] != TTextTable::EmptySlot && !same(text, Table.Texts[Table.Slots[slot]]))
                slot = (slot + 1) % TTextTable::SlotCount;
            if (Table.Slots[slot] == TTextTable::EmptySlot) {
                if (Table.Count == MaxRanked || (TooMany && TooMany->load(std::memory_order_relaxed)))
                    return false;
                Table.Slots[slot] = static_cast<std::uint32_t>(Table.Count);
                Table.Texts[Table.Count++] = text;
            }
            last = Table.Slots[slot];
            Note(i, last);
        }
        return true;
    }

    // A stable counting sort of the run by the ranks of its entries' text numbers, which the
    // run holds in index order (as a sort by (Key, Index) leaves it). The Key fields, no
    // longer needed, take the indices in their new places; then they become the indices.
    void OrderByRank(TSortEntry* Entries, const TRun& Run, bool TwoThreads,
                     const TRankOf (&RankOf)[2], std::size_t RankCount) const
    {
        using TCounts = std::array<std::int32_t, 2 * MaxRanked>;
        TCounts counts[2] = {};
        ForParts(Run.Begin, Run.End, TwoThreads, [&](std::int32_t Begin, std::int32_t End, int Part) {
            for (std::int32_t i = Begin; i < End; ++i)
                ++counts[Part][RankOf[Part][Entries[i].Next]];
        });
        TCounts place[2]; // the next place of each rank's entries from each part
        std::int32_t start = Run.Begin;
        for (std::size_t step = 0; step < RankCount; ++step) {
            const std::size_t rank = FDescending ? RankCount - 1 - step : step;
            for (std::size_t part = 0; part < 2; ++part) {
                place[part][rank] = start;
                start += counts[part][rank];
            }
        }
        ForParts(Run.Begin, Run.End, TwoThreads, [&](std::int32_t Begin, std::int32_t End, int Part) {
            for (std::int32_t i = Begin; i < End; ++i) {
                std::int32_t& next = place[Part][RankOf[Part][Entries[i].Next]];
                Entries[next++].Key = static_cast<std::uint32_t>(Entries[i].Index);
            }
        });
        ForParts(Run.Begin, Run.End, TwoThreads, [&](std::int32_t Begin, std::int32_t End, int) {
            for (std::int32_t i = Begin; i < End; ++i) {
                Entries[i].Index = static_cast<std::int32_t>(Entries[i].Key);
                Entries[i].Next = knDone;
            }
        });
    }

    std::string_view FieldOf(const TSortEntry& Entry) const { return FLog.GetRecord(Entry.Index)->Fields[FColumn]; }

    // The number of bytes from Offset on, at most Limit, in which A and B agree; B holds at
    // least Offset + Limit bytes. Compared a word at a time, the first differing byte being
    // the lowest differing one of a little-endian word.
    static_assert(std::endian::native == std::endian::little);
    static std::size_t CommonPrefix(std::string_view A, std::string_view B, std::size_t Offset, std::size_t Limit)
    {
        if (A.size() <= Offset)
            return 0;
        Limit = std::min(Limit, A.size() - Offset);
        const char* a = A.data() + Offset;
        const char* b = B.data() + Offset;
        std::size_t i = 0;
        for (; i + 8 <= Limit; i += 8) {
            std::uint64_t wordA, wordB;
            std::memcpy(&wordA, a + i, 8);
            std::memcpy(&wordB, b + i, 8);
            if (wordA != wordB)
                return i + static_cast<std::size_t>(__builtin_ctzll(wordA ^ wordB)) / 8;
        }
        while (i < Limit && a[i] == b[i])
            ++i;
        return i;
    }

    // Gives the entries of [Begin, End) the keys of their texts at Offset; OnText sees each text.
    template <typename TOnText>
    void MakeKeys(TSortEntry* Entries, std::int32_t Begin, std::int32_t End, std::size_t Offset,
                  TOnText&& OnText) const
    {
        for (std::int32_t i = Begin; i < End; ++i) {
            if (i + RecordAhead < End)
                __builtin_prefetch(FLog.GetRecord(Entries[i + RecordAhead].Index));
            if (i + BytesAhead < End) {
                const std::string_view ahead = FieldOf(Entries[i + BytesAhead]);
                if (ahead.size() > Offset)
                    __builtin_prefetch(ahead.data() + Offset);
            }
            TSortEntry& entry = Entries[i];
            const std::string_view text = FieldOf(entry);
            OnText(text);
            const std::uint64_t key = TextKey(text, Offset, FStep, entry.Next);
            entry.Key = FDescending ? ~key : key;
        }
    }

    void CompareRecordsOf(TSortEntry* Entries, std::int32_t Begin, std::int32_t End) const
    {
        std::sort(Entries + Begin, Entries + End, [this](const TSortEntry& A, const TSortEntry& B) {
            if (const int order = CompareRecords(*FLog.GetRecord(A.Index), *FLog.GetRecord(B.Index), FColumn))
                return (order < 0) != FDescending;
            return A.Index < B.Index;
        });
    }

    const TWebLog& FLog;
    int FColumn;
    bool FDescending;
    std::size_t FStep;
    std::stop_token FStop;
};

} // namespace

TSortKind SortKindOf(int Column)
{
    switch (Column) {
    case colDate:
    case colTime: return soChronological;
    case colStatus:
    case colBytesReceived:
    case colBytesSent:
    case colTimeTaken: return soNumeric;
    default: return soText;
    }
}

int CompareRecords(const TLogRecord& A, const TLogRecord& B, int Column)
{
    switch (SortKindOf(Column)) {
    case soChronological: return CompareMoments(A, B);
    case soNumeric: return CompareNumbers(A.Fields[Column], B.Fields[Column]);
    case soText: break;
    }
    return CompareFolded(A.Fields[Column], B.Fields[Column]);
}

bool TRecordSort::Run(const TWebLog& Log, int Column, bool Descending, TIntegerList& Indices,
                      const TSortProgress& Progress, std::stop_token Stop)
{
    TProgressReporter progress(Progress);
    const std::int32_t count = Indices.Count();
    std::int32_t* items = Indices.Data();
    if (Column < 0 || Column >= FieldCount) {
        if (Stop.stop_requested())
            return false;
        if (!std::is_sorted(items, items + count)) // as a filter walk leaves it
            std::sort(items, items + count);
        progress.ReportUpTo(19);
        return true;
    }
    // Every index must name a record: the keys are read without a check.
    for (std::int32_t i = 0; i < count; ++i)
        if (Log.GetRecord(items[i]) == nullptr)
            throw EListError("Sort of an index outside the log (" + std::to_string(items[i]) + ")");

    const auto entries = std::make_unique_for_overwrite<TSortEntry[]>(static_cast<std::size_t>(count));
    TSortEntry* const data = entries.get();
    const bool parallel = count >= FParallelThreshold && count >= 2;
    bool mainDone = true, helperDone = true;

    // Making keys reads every record once: on two threads, progress 1 to 8.
    const std::int32_t middle = parallel ? count / 2 : count;
    const auto makeMain = [&] {
        mainDone = MakeEntries(Log, Column, Descending, items, data, 0, middle, Stop,
                               [&](double Share) { progress.ReportUpTo(1 + static_cast<int>(Share * 7)); });
    };
    if (parallel)
        RunOnTwoThreads([&] { helperDone = MakeEntries(Log, Column, Descending, items, data, middle, count, Stop,
                                                       [](double) {}); },
                        makeMain);
    else
        makeMain();
    if (!mainDone || !helperDone || Stop.stop_requested())
        return false;
    progress.ReportUpTo(9);

    RadixSort<TByKey>(data, data + count, parallel);
    progress.ReportUpTo(10);
    // A run of a sixteenth of the list or more would keep one thread busy long alone.
    const std::int32_t bigRun = std::max(FParallelThreshold, count / 16);
    if (!TRunSettler(Log, Column, Descending, Stop).Settle(data, count, parallel, bigRun))
        return false;
    progress.ReportUpTo(16);

    for (std::int32_t i = 0; i < count; ++i)
        items[i] = data[i].Index;
    progress.ReportUpTo(19);
    return true;
}
