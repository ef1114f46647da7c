// SPDX-License-Identifier: MIT
#include "RecordSort.h"

#include <algorithm>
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

// The first eight folded bytes as a big-endian number, zeros after a short text: keys compare
// as the texts' prefixes do. Exact is set when the key alone tells the text from any other
// exact key (short, and no zero byte that the padding could stand for).
std::uint64_t FoldedPrefix(std::string_view Text, bool& Exact)
{
    std::uint64_t key = 0;
    const std::size_t length = std::min<std::size_t>(Text.size(), 8);
    bool hasZero = false;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char byte = FoldAscii(static_cast<unsigned char>(Text[i]));
        hasZero |= byte == 0;
        key |= std::uint64_t{byte} << (56 - 8 * i);
    }
    Exact = Text.size() < 8 && !hasZero;
    return key;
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

// One index to sort with a key whose order never contradicts the column's: a smaller key is
// a smaller record. Equal keys are told apart by a full comparison unless both are exact.
struct TSortEntry {
    std::uint64_t Key;
    std::int32_t Index;
    std::uint32_t Exact;
};
static_assert(sizeof(TSortEntry) == 16, "the sort costs 16 bytes per shown record");

TSortEntry MakeEntry(const TLogRecord& Record, std::int32_t Index, int Column, TSortKind Kind)
{
    bool exact = false;
    std::uint64_t key = 0;
    switch (Kind) {
    case soChronological: {
        std::uint32_t date = 0, time = 0;
        if (PackDigits(Record.Fields[colDate], DateShape, date)) {
            // A malformed time sorts before every time of its day (key 0 there).
            exact = PackDigits(Record.Fields[colTime], TimeShape, time);
            key = ValueClass | std::uint64_t{date} << 20 | (exact ? time + 1 : 0);
        } else {
            key = FoldedPrefix(Record.Fields[colDate], exact) >> 1;
            exact = false; // the time still decides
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
                exact = true;
            } else {
                key = ~std::uint64_t{0};
            }
        } else {
            // The shift drops the last bit of the eighth byte, which is 0 for an exact key.
            key = FoldedPrefix(text, exact) >> 1;
        }
        break;
    }
    case soText: key = FoldedPrefix(Record.Fields[Column], exact); break;
    }
    return {key, Index, exact ? 1u : 0u};
}

class TEntryOrder {
public:
    TEntryOrder(const TWebLog& Log, int Column, bool Descending) : FLog(Log), FColumn(Column), FDescending(Descending)
    {
    }
    bool operator()(const TSortEntry& A, const TSortEntry& B) const
    {
        if (A.Key != B.Key)
            return (A.Key < B.Key) != FDescending;
        if (!(A.Exact & B.Exact)) {
            if (const int order = CompareRecords(*FLog.GetRecord(A.Index), *FLog.GetRecord(B.Index), FColumn))
                return (order < 0) != FDescending;
        }
        return A.Index < B.Index;
    }

private:
    const TWebLog& FLog;
    int FColumn;
    bool FDescending;
};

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

// Fills and sorts Entries[Begin, End) for Indices[Begin, End); false when stopped. OnBlock
// is called with the share of keys made so far (0 to 1) every StopCheckEvery indices.
template <typename TOnBlock>
bool SortRange(const TWebLog& Log, int Column, bool Descending, const std::int32_t* Indices, TSortEntry* Entries,
               std::int32_t Begin, std::int32_t End, std::stop_token Stop, TOnBlock&& OnBlock)
{
    const TSortKind kind = SortKindOf(Column);
    constexpr std::int32_t prefetchDistance = 8;
    for (std::int32_t i = Begin; i < End; ++i) {
        if (i + prefetchDistance < End) {
            const TLogRecord* ahead = Log.GetRecord(Indices[i + prefetchDistance]);
            __builtin_prefetch(ahead);
        }
        Entries[i] = MakeEntry(*Log.GetRecord(Indices[i]), Indices[i], Column, kind);
        if ((i - Begin) % StopCheckEvery == StopCheckEvery - 1) {
            if (Stop.stop_requested())
                return false;
            OnBlock(double(i - Begin) / double(End - Begin));
        }
    }
    if (Stop.stop_requested())
        return false;
    std::sort(Entries + Begin, Entries + End, TEntryOrder(Log, Column, Descending));
    return !Stop.stop_requested();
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
    const std::int32_t middle = count < FParallelThreshold ? count : count / 2;
    bool helperDone = true;
    std::exception_ptr helperError;
    const auto sortSecondHalf = [&] {
        try {
            helperDone = SortRange(Log, Column, Descending, items, entries.data(), middle, count, Stop, [](double) {});
        } catch (...) {
            helperError = std::current_exception();
        }
    };
    bool done = false;
    {
        std::jthread helper;
        if (middle < count) {
            try {
                helper = std::jthread(sortSecondHalf);
            } catch (const std::system_error&) {
                sortSecondHalf(); // no second thread: this one sorts both halves
            }
        }
        // Making keys is most of the work on this thread: progress 1 to 8, the sort 9 to 16.
        done = SortRange(Log, Column, Descending, items, entries.data(), 0, middle, Stop,
                         [&](double Share) { progress.ReportUpTo(1 + static_cast<int>(Share * 7)); });
        progress.ReportUpTo(16);
    } // the helper is joined here
    if (helperError)
        std::rethrow_exception(helperError);
    if (!done || !helperDone || Stop.stop_requested())
        return false;

    const TEntryOrder order(Log, Column, Descending);
    const TSortEntry* first = entries.data();
    const TSortEntry* firstEnd = first + middle;
    const TSortEntry* second = firstEnd;
    const TSortEntry* secondEnd = entries.data() + count;
    std::int32_t* out = items;
    while (first != firstEnd && second != secondEnd)
        *out++ = order(*second, *first) ? (second++)->Index : (first++)->Index;
    for (; first != firstEnd; ++first)
        *out++ = first->Index;
    for (; second != secondEnd; ++second)
        *out++ = second->Index;
    progress.ReportUpTo(19);
    return true;
}
