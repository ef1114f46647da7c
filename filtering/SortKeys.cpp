// SPDX-License-Identifier: MIT
#include "SortKeys.h"

#include "text/LogDateTime.h"
#include "text/LogNumber.h"
#include "text/TextOrder.h"

#include <algorithm>

namespace {

// The top bit of a key puts values (numbers, dates, times) after the texts that are none.
constexpr std::uint64_t ValueClass = std::uint64_t{1} << 63;
// Numbers below this are keyed by their value; larger ones (19 digits or more, since
// 10^18 < 2^62) by their count of digits, then by the digits themselves.
constexpr std::uint64_t LargeNumbers = std::uint64_t{1} << 62;
// A date's key holds the day and below it the second of the day plus one (0 for a time that
// is none): 86,401 values fit 17 bits.
constexpr int TimeBits = 17;
// Days since 0000-01-01 of day 0 of ParseLogDate (1970-01-01), so that every date keys as a
// number of 22 bits.
const std::int64_t DayBias = -DaysFromCivil(0, 1, 1);

std::string_view WithoutLeadingZeros(std::string_view Digits)
{
    const std::size_t first = Digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view{} : Digits.substr(first);
}

int Sign(std::int64_t Difference) { return Difference < 0 ? -1 : (Difference > 0 ? 1 : 0); }

// Numbers after every text that is none (LogNumber.h), exactly by value however long.
int CompareNumbers(std::string_view A, TTextEncoding EncodingA, std::string_view B, TTextEncoding EncodingB)
{
    const bool numberA = ParseLogNumber(A).has_value(), numberB = ParseLogNumber(B).has_value();
    if (numberA != numberB)
        return numberA ? 1 : -1;
    if (!numberA)
        return CompareTextOrder(A, EncodingA, B, EncodingB);
    A = WithoutLeadingZeros(A);
    B = WithoutLeadingZeros(B);
    if (A.size() != B.size())
        return A.size() < B.size() ? -1 : 1;
    return Sign(A.compare(B));
}

// By date, then time; a text that is no date (LogDateTime.h) before every date, and such
// texts by text order; the same for the time within them.
int CompareMoments(const TLogRecord& A, TTextEncoding EncodingA, const TLogRecord& B, TTextEncoding EncodingB)
{
    const std::string_view dateA = A.Fields[colDate], dateB = B.Fields[colDate];
    const auto dayA = ParseLogDate(dateA), dayB = ParseLogDate(dateB);
    if (dayA.has_value() != dayB.has_value())
        return dayA ? 1 : -1;
    if (dayA) {
        if (*dayA != *dayB)
            return *dayA < *dayB ? -1 : 1;
    } else if (const int order = CompareTextOrder(dateA, EncodingA, dateB, EncodingB)) {
        return order;
    }
    const std::string_view timeA = A.Fields[colTime], timeB = B.Fields[colTime];
    const auto secondA = ParseLogTime(timeA), secondB = ParseLogTime(timeB);
    if (secondA.has_value() != secondB.has_value())
        return secondA ? 1 : -1;
    if (secondA)
        return Sign(*secondA - *secondB);
    return CompareTextOrder(timeA, EncodingA, timeB, EncodingB);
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

int CompareRecords(const TWebLog& Log, std::int32_t A, std::int32_t B, int Column)
{
    const TLogRecord& a = *Log.GetRecord(A);
    const TLogRecord& b = *Log.GetRecord(B);
    const TTextEncoding encodingA = Log.EncodingOf(A), encodingB = Log.EncodingOf(B);
    switch (SortKindOf(Column)) {
    case soChronological: return CompareMoments(a, encodingA, b, encodingB);
    case soNumeric: return CompareNumbers(a.Fields[Column], encodingA, b.Fields[Column], encodingB);
    case soText: break;
    }
    return CompareTextOrder(a.Fields[Column], encodingA, b.Fields[Column], encodingB);
}

TSortKeys::TSortKeys(const TWebLog& Log, int Column, bool Descending)
    : FLog(Log), FColumn(Column), FKind(SortKindOf(Column)), FDescending(Descending),
      FMixed(Log.AnyFileIn(TTextEncoding::Utf8) && Log.AnyFileIn(TTextEncoding::Gb18030)),
      FAnyGb18030(Log.AnyFileIn(TTextEncoding::Gb18030)), FEncoding(Log.Encoding())
{
}

// Keys are made in the order of Indices, which after a sort is random: the record is
// fetched ahead, and the bytes of its key's field a little less far ahead.
template <typename TKeyOf>
void TSortKeys::FirstKeysBy(const std::int32_t* Indices, TSortEntry* Entries, std::int32_t Begin, std::int32_t End,
                            int KeyColumn, TKeyOf&& KeyOf) const
{
    for (std::int32_t i = Begin; i < End; ++i) {
        if (i + RecordAhead < End)
            __builtin_prefetch(&Record(Indices[i + RecordAhead]));
        if (i + BytesAhead < End)
            __builtin_prefetch(Record(Indices[i + BytesAhead]).Fields[KeyColumn].data());
        const std::int32_t index = Indices[i];
        std::uint32_t next = knDone;
        const std::uint64_t key = KeyOf(Record(index), EncodingOf(index), next);
        Entries[i] = {Oriented(key), index, next};
    }
}

void TSortKeys::FirstKeys(const std::int32_t* Indices, TSortEntry* Entries, std::int32_t Begin,
                          std::int32_t End) const
{
    switch (FKind) {
    case soChronological:
        FirstKeysBy(Indices, Entries, Begin, End, colDate,
                    [this](const TLogRecord& Record, TTextEncoding Encoding, std::uint32_t& Next) {
                        return MomentKey(Record, Encoding, Next);
                    });
        break;
    case soNumeric:
        FirstKeysBy(Indices, Entries, Begin, End, FColumn,
                    [this](const TLogRecord& Record, TTextEncoding Encoding, std::uint32_t& Next) {
                        return NumberKey(Record.Fields[FColumn], Encoding, Next);
                    });
        break;
    case soText:
        FirstKeysBy(Indices, Entries, Begin, End, FColumn,
                    [this](const TLogRecord& Record, TTextEncoding Encoding, std::uint32_t& Next) {
                        return FoldedTextKey(Record.Fields[FColumn], 0, TextStep, Encoding, knDone, Next);
                    });
        break;
    }
}

std::uint64_t TSortKeys::NumberKey(std::string_view Text, TTextEncoding Encoding, std::uint32_t& Next) const
{
    const auto number = ParseLogNumber(Text);
    if (!number)
        return FoldedTextKey(Text, 0, ClassTextStep, Encoding, knDone, Next);
    if (!number->Saturated && number->Value < LargeNumbers) {
        Next = knDone;
        return ValueClass | number->Value;
    }
    Next = knNextStage;
    return ValueClass | LargeNumbers | WithoutLeadingZeros(Text).size();
}

std::uint64_t TSortKeys::MomentKey(const TLogRecord& Record, TTextEncoding Encoding, std::uint32_t& Next) const
{
    const std::string_view date = Record.Fields[colDate];
    const auto day = ParseLogDate(date);
    if (!day)
        return FoldedTextKey(date, 0, ClassTextStep, Encoding, knNextStage, Next);
    // A time that is none sorts before every time of its day; its text decides among them.
    const auto second = ParseLogTime(Record.Fields[colTime]);
    Next = second ? knDone : knNextStage;
    return ValueClass | static_cast<std::uint64_t>(*day + DayBias) << TimeBits |
           (second ? static_cast<std::uint64_t>(*second) + 1 : 0);
}

std::uint32_t TSortKeys::StageStart(int Stage, std::uint64_t TieKey) const
{
    if (IsDigitStage(Stage)) // the count of digits
        return static_cast<std::uint32_t>(Oriented(TieKey) & (LargeNumbers - 1));
    return 0;
}

void TSortKeys::StartStage(TSortEntry& Entry, int Stage, std::uint32_t Position) const
{
    const TLogRecord& record = Record(Entry.Index);
    if (IsDigitStage(Stage)) {
        const std::string_view field = record.Fields[FColumn];
        Entry.Key = Oriented(
            FoldedTextKey(field.substr(field.size() - Position), 0, TextStep, TTextEncoding::Utf8, knDone, Entry.Next));
        return;
    }
    const std::string_view time = record.Fields[colTime]; // the time of a date that did not decide
    if (const auto second = ParseLogTime(time)) {
        Entry.Key = Oriented(ValueClass | static_cast<std::uint64_t>(*second));
        Entry.Next = knDone;
    } else {
        Entry.Key = Oriented(FoldedTextKey(time, 0, ClassTextStep, EncodingOf(Entry.Index), knDone, Entry.Next));
    }
}
