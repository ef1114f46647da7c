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

// Bytes of text in one key: 7 in a text, 6 where the top byte is kept for the class bit.
constexpr std::size_t TextStep = 7;
constexpr std::size_t ClassTextStep = 6;

// Step folded bytes of Tail from At, big-endian, zeros past its end, then one byte
// min(remaining, Step + 1) in the lowest byte: a text that ends sorts before any longer one
// ("abc" before "abc\0" and "abcd"), and Step + 1 says more follows, for a key at At + Step.
// Tail must start where its folding can start (a character boundary).
std::uint64_t FoldedTextKey(std::string_view Tail, std::size_t At, std::size_t Step, TTextEncoding Encoding,
                            std::uint32_t OnEnd, std::uint32_t& Next)
{
    const std::size_t remaining = Tail.size() > At ? Tail.size() - At : 0;
    const std::size_t length = std::min(remaining, Step);
    const auto* bytes = reinterpret_cast<const unsigned char*>(Tail.data());
    std::uint64_t key = 0;
    if (Encoding == TTextEncoding::Utf8) {
        for (std::size_t i = 0; i < length; ++i)
            key |= std::uint64_t{FoldUtf8Byte(bytes[At + i])} << (8 * (Step - i));
    } else {
        TFoldedText folded(Tail, Encoding);
        for (std::size_t i = 0; i < length; ++i)
            key |= std::uint64_t{folded.At(At + i)} << (8 * (Step - i));
    }
    const std::size_t mark = std::min(remaining, Step + 1);
    Next = mark > Step ? knRefine : OnEnd;
    return key | mark;
}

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

TSortEntry TSortKeys::First(std::int32_t Index) const
{
    const TLogRecord& record = Record(Index);
    const TTextEncoding encoding = EncodingOf(Index);
    std::uint32_t next = knDone;
    std::uint64_t key = 0;
    switch (FKind) {
    case soChronological: key = MomentKey(record, encoding, next); break;
    case soNumeric: key = NumberKey(record.Fields[FColumn], encoding, next); break;
    case soText: key = FoldedTextKey(record.Fields[FColumn], 0, TextStep, encoding, knDone, next); break;
    }
    return {Oriented(key), Index, next};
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

std::string_view TSortKeys::StageText(const TLogRecord& Record, int Stage) const
{
    if (FKind == soChronological)
        return Record.Fields[Stage == 0 ? colDate : colTime];
    return Record.Fields[FColumn];
}

std::string_view TSortKeys::Tail(std::int32_t Index, int Stage, std::uint32_t KeyPosition, std::uint32_t Back) const
{
    const std::string_view text = StageText(Record(Index), Stage);
    if (IsDigitStage(Stage))
        return text.substr(text.size() - KeyPosition);
    return text.substr(KeyPosition - Back);
}

std::uint32_t TSortKeys::Advance(int Stage, std::uint32_t KeyPosition, std::size_t Bytes) const
{
    const auto bytes = static_cast<std::uint32_t>(Bytes);
    return IsDigitStage(Stage) ? KeyPosition - bytes : KeyPosition + bytes;
}

std::size_t TSortKeys::Step(int Stage) const
{
    return FKind == soText || IsDigitStage(Stage) ? TextStep : ClassTextStep;
}

std::uint32_t TSortKeys::OnTextEnd(int Stage) const
{
    return FKind == soChronological && Stage == 0 ? knNextStage : knDone;
}

void TSortKeys::TextKey(TSortEntry& Entry, std::string_view Tail, std::size_t At, int Stage) const
{
    const TTextEncoding encoding = IsDigitStage(Stage) ? TTextEncoding::Utf8 : EncodingOf(Entry.Index);
    Entry.Key = Oriented(FoldedTextKey(Tail, At, Step(Stage), encoding, OnTextEnd(Stage), Entry.Next));
}
