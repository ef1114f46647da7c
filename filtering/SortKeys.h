// SPDX-License-Identifier: MIT
#pragma once

#include "RecordSort.h"
#include "SortEntry.h"
#include "text/TextOrder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The keys of a column's order (CompareRecords). A record's place is decided in stages, each
// a value or a text:
//   text:          the field's text
//   numeric:       0 the number, or the text of a field that is none; 1 the digits of a
//                  number too large for a key (from the end of the field: they all have as
//                  many digits as the key of their tie says)
//   chronological: 0 the date with its time, or the text of a date that is none; 1 the time,
//                  or its text, where the date did not decide (no date, "-", 2016-02-30)
// The first key of a stage holds its value, or the first bytes of its text in text order
// (text/TextOrder.h); a text goes on with a key of its next bytes at each step, until it
// ends. A key never contradicts the order: a smaller key is a smaller record, equal keys
// leave the rest to the next key (TSortEntry::Next). So keys alone settle every column, in
// ascending or, with every key inverted, descending order.
// Bytes of text in one key: 7 in a text, 6 where the top byte is kept for the class bit.
constexpr std::size_t TextStep = 7;
constexpr std::size_t ClassTextStep = 6;

// Step folded bytes of Tail from At, big-endian, zeros past its end, then one byte
// min(remaining, Step + 1) in the lowest byte: a text that ends sorts before any longer one
// ("abc" before "abc\0" and "abcd"), and Step + 1 says more follows, for a key at At + Step
// (Next knRefine; else OnEnd). Tail must start where its folding can start (a character
// boundary, TextOrderRestart).
inline std::uint64_t FoldedTextKey(std::string_view Tail, std::size_t At, std::size_t Step, TTextEncoding Encoding,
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

class TSortKeys {
public:
    TSortKeys(const TWebLog& Log, int Column, bool Descending);

    // Gives the entries Entries[Begin, End) the first keys (stage 0) of the records
    // Indices[Begin, End).
    void FirstKeys(const std::int32_t* Indices, TSortEntry* Entries, std::int32_t Begin, std::int32_t End) const;

    // Where the first keys of Stage (1 or more) start, from the key of the tie that opened it.
    std::uint32_t StageStart(int Stage, std::uint64_t TieKey) const;
    // Gives Entry the first key of Stage, which starts at Position (StageStart).
    void StartStage(TSortEntry& Entry, int Stage, std::uint32_t Position) const;

    // The text of Stage that the keys of a tie go on with: the keys it shares began at
    // KeyPosition, and its folding is taken up again Back bytes before that (TextOrderRestart).
    std::string_view Tail(std::int32_t Index, int Stage, std::uint32_t KeyPosition, std::uint32_t Back) const
    {
        const std::string_view text = StageText(Record(Index), Stage);
        if (IsDigitStage(Stage))
            return text.substr(text.size() - KeyPosition);
        return text.substr(KeyPosition - Back);
    }
    // The key position Bytes further into the text of Stage.
    std::uint32_t Advance(int Stage, std::uint32_t KeyPosition, std::size_t Bytes) const
    {
        const auto bytes = static_cast<std::uint32_t>(Bytes);
        return IsDigitStage(Stage) ? KeyPosition - bytes : KeyPosition + bytes;
    }
    // Bytes of text one key of Stage holds.
    std::size_t Step(int Stage) const { return FKind == soText || IsDigitStage(Stage) ? TextStep : ClassTextStep; }
    // Gives Entry the key of the Step bytes of its Tail from At.
    void TextKey(TSortEntry& Entry, std::string_view Tail, std::size_t At, int Stage) const
    {
        const TTextEncoding encoding = IsDigitStage(Stage) ? TTextEncoding::Utf8 : EncodingOf(Entry.Index);
        Entry.Key = Oriented(FoldedTextKey(Tail, At, Step(Stage), encoding, OnTextEnd(Stage), Entry.Next));
    }
    // Whether texts of Stage that are equal once folded are ties (no later stage decides).
    bool TextIsLastStage(int Stage) const { return OnTextEnd(Stage) == knDone; }
    // Whether Stage is the digits of large numbers (no letters, and counted from the end).
    bool IsDigitStage(int Stage) const { return FKind == soNumeric && Stage == 1; }

    TTextEncoding EncodingOf(std::int32_t Index) const { return FMixed ? FLog.EncodingOf(Index) : FEncoding; }
    // The encoding by whose cut the restart of a tie's folding is found: GB18030 when any
    // file is in it (its restart suits UTF-8 texts too).
    TTextEncoding RestartEncoding() const { return FAnyGb18030 ? TTextEncoding::Gb18030 : TTextEncoding::Utf8; }
    // The record of an index that the sort has checked.
    const TLogRecord& Record(std::int32_t Index) const { return *FLog.GetRecord(Index); }
    bool Descending() const { return FDescending; }

private:
    template <typename TKeyOf>
    void FirstKeysBy(const std::int32_t* Indices, TSortEntry* Entries, std::int32_t Begin, std::int32_t End,
                     int KeyColumn, TKeyOf&& KeyOf) const;
    std::uint64_t NumberKey(std::string_view Text, TTextEncoding Encoding, std::uint32_t& Next) const;
    std::uint64_t MomentKey(const TLogRecord& Record, TTextEncoding Encoding, std::uint32_t& Next) const;
    std::string_view StageText(const TLogRecord& Record, int Stage) const
    {
        if (FKind == soChronological)
            return Record.Fields[Stage == 0 ? colDate : colTime];
        return Record.Fields[FColumn];
    }
    std::uint32_t OnTextEnd(int Stage) const { return FKind == soChronological && Stage == 0 ? knNextStage : knDone; }
    std::uint64_t Oriented(std::uint64_t Key) const { return FDescending ? ~Key : Key; }

    const TWebLog& FLog;
    int FColumn;
    TSortKind FKind;
    bool FDescending;
    bool FMixed;      // the files are of two encodings: each record is folded by its own
    bool FAnyGb18030;
    TTextEncoding FEncoding;
};
