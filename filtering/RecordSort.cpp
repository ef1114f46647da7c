// SPDX-License-Identifier: MIT
#include "RecordSort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <exception>
#include <string_view>
#include <system_error>
#include <thread>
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

// Sorts entries by (Key, Index): an in-place MSD radix sort on the highest eight bits in
// which the keys of a range differ, down to ranges small enough for std::sort. Keys that are
// all equal leave the index to decide.
void SortEntries(TSortEntry* First, TSortEntry* Last)
{
    constexpr std::ptrdiff_t smallRange = 2048;
    if (Last - First < smallRange) {
        std::sort(First, Last);
        return;
    }
    std::uint64_t differ = 0;
    for (const TSortEntry* entry = First; entry != Last; ++entry)
        differ |= entry->Key ^ First->Key;
    if (differ == 0) {
        const auto byIndex = [](const TSortEntry& A, const TSortEntry& B) { return A.Index < B.Index; };
        if (!std::is_sorted(First, Last, byIndex))
            std::sort(First, Last, byIndex);
        return;
    }
    const int shift = std::max(63 - __builtin_clzll(differ) - 7, 0);
    const auto digit = [shift](const TSortEntry& Entry) { return static_cast<std::size_t>(Entry.Key >> shift) & 255; };
    std::array<std::ptrdiff_t, 256> count{}, head{}, end{};
    for (const TSortEntry* entry = First; entry != Last; ++entry)
        ++count[digit(*entry)];
    std::ptrdiff_t start = 0;
    for (std::size_t bucket = 0; bucket < 256; ++bucket) {
        head[bucket] = start;
        start += count[bucket];
        end[bucket] = start;
    }
    // Each entry is swapped straight into the next free place of its bucket.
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
    start = 0;
    for (std::size_t bucket = 0; bucket < 256; ++bucket) {
        SortEntries(First + start, First + start + count[bucket]);
        start += count[bucket];
    }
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

// Reports the values 1 to 19 in order, each at most once.
class TSortProgressPoints {
public:
    explicit TSortProgressPoints(const TSortProgress& Progress) : FProgress(Progress) {}
    void ReportUpTo(int Value)
    {
        while (FReported < Value) {
            ++FReported;
            if (FProgress)
                FProgress(FReported);
        }
    }

private:
    const TSortProgress& FProgress;
    int FReported = 0;
};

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

// Sorts a range of entries and settles its runs of equal keys: a run whose texts go on is
// given the keys of the next bytes and sorted again (it is already in index order, so only
// the new keys move it), until no run needs more; a run that keys cannot settle is sorted by
// full comparisons. Runs never mix, so separate ranges can be settled on separate threads.
class TRunSettler {
public:
    TRunSettler(const TWebLog& Log, int Column, bool Descending, std::stop_token Stop)
        : FLog(Log), FColumn(Column), FDescending(Descending), FStep(TextStepOf(SortKindOf(Column))),
          FStop(std::move(Stop))
    {
    }

    // False when stopped.
    bool SortAndSettle(TSortEntry* Entries, std::int32_t Begin, std::int32_t End)
    {
        SortEntries(Entries + Begin, Entries + End);
        FindRuns(Entries, Begin, End, 0);
        while (!FPending.empty()) {
            if (FStop.stop_requested())
                return false;
            const TRun run = FPending.back();
            FPending.pop_back();
            Refine(Entries, run);
        }
        return !FStop.stop_requested();
    }

private:
    struct TRun {
        std::int32_t Begin, End;
        std::size_t Offset; // of the keys the run shares
    };

    void FindRuns(TSortEntry* Entries, std::int32_t Begin, std::int32_t End, std::size_t Offset)
    {
        for (std::int32_t first = Begin; first < End;) {
            std::int32_t last = first + 1;
            while (last < End && Entries[last].Key == Entries[first].Key)
                ++last;
            if (last - first > 1) {
                if (Entries[first].Next == knRefine)
                    FPending.push_back({first, last, Offset});
                else if (Entries[first].Next == knCompare)
                    CompareRecordsOf(Entries, first, last);
            }
            first = last;
        }
    }

    void Refine(TSortEntry* Entries, const TRun& Run)
    {
        if (RankFewTexts(Entries, Run))
            return;
        // Every text of the run goes on past the bytes its keys shared. Texts that agree on
        // more bytes than that (a long URI) skip them at once: the common prefix with the
        // run's first text is measured while the next keys are made.
        std::size_t offset = Run.Offset + FStep;
        const std::string_view firstText = FieldOf(Entries[Run.Begin]);
        std::size_t common = firstText.size() - offset;
        MakeKeys(Entries, Run.Begin, Run.End, offset,
                 [&](std::string_view Text) { common = CommonPrefix(Text, firstText, offset, common); });
        if (common >= FStep) {
            offset += common;
            MakeKeys(Entries, Run.Begin, Run.End, offset, [](std::string_view) {});
        }
        SortEntries(Entries + Run.Begin, Entries + Run.End);
        FindRuns(Entries, Run.Begin, Run.End, offset);
    }

    // Most runs of a log's columns hold a few texts many times (user agents, referrers): a
    // run of at most MaxRanked different texts is settled in one pass by ranking them and
    // sorting by rank. False, leaving the run alone, when it holds more.
    static constexpr std::size_t MaxRanked = 64;

    bool RankFewTexts(TSortEntry* Entries, const TRun& Run)
    {
        constexpr std::size_t slotCount = 2 * MaxRanked; // open addressing, never full
        constexpr std::uint32_t emptySlot = ~std::uint32_t{0};
        std::array<std::uint32_t, slotCount> slots;
        slots.fill(emptySlot);
        std::string_view texts[MaxRanked];
        std::size_t textCount = 0, last = 0;
        const std::size_t from = Run.Offset; // the texts agree before, folded
        const auto same = [from](std::string_view A, std::string_view B) {
            return A.size() == B.size() && std::memcmp(A.data() + from, B.data() + from, A.size() - from) == 0;
        };
        for (std::int32_t i = Run.Begin; i < Run.End; ++i) {
            if (i + RecordAhead < Run.End)
                __builtin_prefetch(FLog.GetRecord(Entries[i + RecordAhead].Index));
            if (i + BytesAhead < Run.End)
                __builtin_prefetch(FieldOf(Entries[i + BytesAhead]).data() + from);
            const std::string_view text = FieldOf(Entries[i]);
            if (textCount > 0 && same(text, texts[last])) {
                Entries[i].Next = static_cast<std::uint32_t>(last);
                continue;
            }
            std::size_t slot = std::hash<std::string_view>{}(text.substr(from)) % slotCount;
            while (slots[slot] != emptySlot && !same(text, texts[slots[slot]]))
                slot = (slot + 1) % slotCount;
            if (slots[slot] == emptySlot) {
                if (textCount == MaxRanked)
                    return false;
                slots[slot] = static_cast<std::uint32_t>(textCount);
                texts[textCount++] = text;
            }
            last = slots[slot];
            Entries[i].Next = static_cast<std::uint32_t>(last);
        }
        // Texts that differ only in letter case share a rank.
        std::size_t order[MaxRanked];
        for (std::size_t i = 0; i < textCount; ++i)
            order[i] = i;
        std::sort(order, order + textCount,
                  [&](std::size_t A, std::size_t B) { return CompareFolded(texts[A], texts[B]) < 0; });
        std::uint64_t rank[MaxRanked] = {};
        for (std::size_t i = 1; i < textCount; ++i)
            rank[order[i]] = rank[order[i - 1]] + (CompareFolded(texts[order[i - 1]], texts[order[i]]) < 0 ? 1 : 0);
        for (std::int32_t i = Run.Begin; i < Run.End; ++i) {
            const std::uint64_t key = rank[Entries[i].Next];
            Entries[i].Key = FDescending ? ~key : key;
            Entries[i].Next = knDone;
        }
        if (textCount > 1)
            SortEntries(Entries + Run.Begin, Entries + Run.End);
        return true;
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
    void MakeKeys(TSortEntry* Entries, std::int32_t Begin, std::int32_t End, std::size_t Offset, TOnText&& OnText)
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
    std::vector<TRun> FPending;
};

// Runs Helper on a second thread and Main on this one; without a second thread, both here.
// An error on the helper reaches the caller once both are done.
template <typename THelper, typename TMain>
void RunOnTwoThreads(THelper&& Helper, TMain&& Main)
{
    std::exception_ptr helperError;
    const auto guarded = [&] {
        try {
            Helper();
        } catch (...) {
            helperError = std::current_exception();
        }
    };
    {
        std::jthread helper;
        try {
            helper = std::jthread(guarded);
        } catch (const std::system_error&) {
            guarded();
        }
        Main();
    } // the helper is joined here, also when Main throws
    if (helperError)
        std::rethrow_exception(helperError);
}

// Splits Entries[0, Count) into keys below and keys from a pivot, as near the middle as a
// sample finds; equal keys stay on one side. Returns the first index of the upper side.
std::int32_t PartitionByKey(TSortEntry* Entries, std::int32_t Count)
{
    constexpr std::int32_t samples = 1023;
    std::vector<std::uint64_t> sample;
    sample.reserve(samples);
    for (std::int32_t i = 0; i < samples; ++i)
        sample.push_back(Entries[static_cast<std::int64_t>(Count) * i / samples].Key);
    std::sort(sample.begin(), sample.end());
    const std::uint64_t pivot = sample[samples / 2];
    const auto below = std::lower_bound(sample.begin(), sample.end(), pivot) - sample.begin();
    const auto upTo = std::upper_bound(sample.begin(), sample.end(), pivot) - sample.begin();
    const bool pivotBelow = upTo - samples / 2 < samples / 2 - below; // the pivot's key goes below
    TSortEntry* split = std::partition(Entries, Entries + Count, [&](const TSortEntry& Entry) {
        return Entry.Key < pivot || (pivotBelow && Entry.Key == pivot);
    });
    return static_cast<std::int32_t>(split - Entries);
}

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
    TSortProgressPoints progress(Progress);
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

    std::vector<TSortEntry> entries(static_cast<std::size_t>(count));
    TSortEntry* const data = entries.data();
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

    // Sorting and settling: keys below a pivot on this thread, the rest on a helper.
    const std::int32_t split = parallel ? PartitionByKey(data, count) : count;
    progress.ReportUpTo(10);
    TRunSettler mainSettler(Log, Column, Descending, Stop);
    TRunSettler helperSettler(Log, Column, Descending, Stop);
    const auto settleMain = [&] { mainDone = mainSettler.SortAndSettle(data, 0, split); };
    if (split < count)
        RunOnTwoThreads([&] { helperDone = helperSettler.SortAndSettle(data, split, count); }, settleMain);
    else
        settleMain();
    if (!mainDone || !helperDone || Stop.stop_requested())
        return false;
    progress.ReportUpTo(16);

    for (std::int32_t i = 0; i < count; ++i)
        items[i] = data[i].Index;
    progress.ReportUpTo(19);
    return true;
}
