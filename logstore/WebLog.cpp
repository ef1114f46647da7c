// SPDX-License-Identifier: MIT
#include "WebLog.h"

#include "ArchiveDecoder.h"
#include "BlankScanner.h"
#include "FollowedFile.h"
#include "LoadMessages.h"
#include "RecordEstimate.h"
#include "RequestKind.h"
#include "base/HelperThread.h"
#include "text/CaseFold.h"
#include "text/TextEdit.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>

namespace {

constexpr std::string_view SoftwareDirective = "#Software: Microsoft Internet Information Services";
constexpr std::string_view FieldsDirective = "#fields: ";

// Whether Line begins with Prefix, bytes compared through the case-fold table: the same
// answer as PosText(Prefix, Line, 0) == 1 without scanning the rest of the line.
bool BeginsWithText(std::string_view Line, std::string_view Prefix)
{
    if (Line.size() < Prefix.size())
        return false;
    for (std::size_t i = 0; i < Prefix.size(); ++i)
        if (FoldCase(static_cast<unsigned char>(Line[i])) != FoldCase(static_cast<unsigned char>(Prefix[i])))
            return false;
    return true;
}

bool IsDashField(int Column, const char* Begin, const char* End)
{
    return (Column == colUriQuery || Column == colUserAgent) && End - Begin == 1 && *Begin == '-';
}

// Drops every CR of [Begin, End) and returns the new end.
char* DropCarriageReturns(char* Begin, char* End)
{
    auto* cr = static_cast<char*>(std::memchr(Begin, '\r', static_cast<std::size_t>(End - Begin)));
    return cr == nullptr ? End : std::remove(cr, End, '\r');
}

constexpr std::size_t SampleSize = std::size_t{4} << 20;
// From this size on a file is read on a helper thread while this one parses; smaller ones
// are read first: a thread costs more than the overlap saves.
constexpr std::size_t OverlapFrom = std::size_t{1} << 20;

bool IsByteOrderMark(const char* Text) { return std::memcmp(Text, "\xEF\xBB\xBF", 3) == 0; }

} // namespace

// Whether the line at offset LineStart belongs to a UTF-8 log, as far as can be told while
// reading goes on: the encoding is settled only when reading ends (SettleEncoding). A log
// that began with a byte-order mark is UTF-8 whatever follows. Otherwise the line counts as
// UTF-8 while no bad UTF-8 has been found before it; the reader has checked every byte
// before any line the parser is handed (TFileText::Utf8ErrorSoFar, and the parser stays 16
// bytes behind the bytes read). This can only be wrong for a GB18030 log whose bytes are
// all strict UTF-8 up to a line that starts with EF BB BF (颓 and a character led by BF),
// where bad UTF-8 turns up only later: a data line starts with a date, a time or an
// address, and a directive with '#', so no real line does.
bool TWebLog::InUtf8Log(const TFileText& Text, std::size_t LineStart) const
{
    return FHasByteOrderMark || (!FEarlierUtf8Error && Text.Utf8ErrorSoFar() >= LineStart);
}

// However a load ends (also by an error), what it parsed is what readers see.
struct TWebLog::TShowParsedAtEnd {
    TWebLog& Log;
    ~TShowParsedAtEnd() { Log.ShowParsed(); }
};

TWebLog::TWebLog() { Clear(); }

TWebLog::~TWebLog() { Clear(); }

void TWebLog::Clear()
{
    FFormat = 0;
    FHasField.fill(false);
    FFieldMap.clear();
    FLastMappedToken = -1;
    EndFollowing();
    FFollowed.clear();
    FFollowPrepared = false;
    DropAppended();
    FCount = 0;
    FShownCount = 0;
    FRecordCapacity = 0;
    FRecordsFixed = false;
    FRecordPages.Release();
    FWideFields.clear();
    FText = nullptr;
    FTexts.clear();
    FArena.Release();
    FFiles.clear();
    FRanges.clear();
    FFileEnds.clear();
    FEndFieldMaps.clear();
    FFailures.clear();
    FHasByteOrderMark = false;
    FEarlierUtf8Error = false;
    FEncoding = TTextEncoding::Utf8;
    FFileError = 0;
    ++FGeneration;
}

bool TWebLog::LoadFromFile(const std::string& FileName, std::stop_token Stop)
{
    FFileName = FileName;
    Clear();
    FBudget.Reset(AvailableMemory());
    const TShowParsedAtEnd shown{*this};

    const TReadEnd end = LoadPlainFile(FileName, false, Stop);
    if (end.Status == TFileText::TStatus::NotOpened) {
        Clear();
        FFileError = end.Error;
        return false;
    }
    FFileError = end.Error;
    if (end.Status == TFileText::TStatus::OutOfMemory && FTexts.empty()) {
        Clear();
        throw EWebLogError(std::string(OutOfMemoryMessage) + FileName);
    }
    if (Stop.stop_requested()) {
        Clear();
        return false;
    }
    if (end.Parse.Why == TParseEnd::TWhy::BadDirective)
        throw EWebLogError(std::string(BadHeaderMessage) + end.Parse.Line);
    if (end.Parse.Why == TParseEnd::TWhy::OutOfMemory || end.Status == TFileText::TStatus::OutOfMemory)
        throw EWebLogError(std::string(OutOfMemoryMessage) + FileName);
    return FCount > 0;
}

bool TWebLog::LoadFromFiles(const std::vector<std::string>& Paths, std::stop_token Stop)
{
    return LoadFromFiles(PlanLoad(Paths), Stop);
}

bool TWebLog::LoadFromFiles(const TLoadPlan& Plan, std::stop_token Stop)
{
    FFileName = Plan.Sources.empty() ? std::string() : Plan.Sources.front().Path;
    Clear();
    FBudget.Reset(AvailableMemory());
    const TShowParsedAtEnd shown{*this};
    FFailures = Plan.Failures;
    std::uint8_t format = 0;
    const auto settle = [&] {
        FFormat = format;
        FEncoding = FFiles.empty() ? TTextEncoding::Utf8 : FFiles.front().Encoding;
        std::stable_sort(FFailures.begin(), FFailures.end(),
                         [](const TLoadFailure& A, const TLoadFailure& B) { return A.FileName < B.FileName; });
    };
    for (const TLogSource& source : Plan.Sources) {
        if (Stop.stop_requested())
            break;
        if (source.Compression == TCompression::cmNone) {
            const TReadEnd end = LoadPlainFile(source.Path, source.FromFolder, Stop);
            if (end.Parse.Why == TParseEnd::TWhy::OutOfMemory || end.Status == TFileText::TStatus::OutOfMemory) {
                settle();
                throw EWebLogError(std::string(OutOfMemoryMessage) + source.Path);
            }
            NoteFailure(source.Path, end);
        } else {
            LoadArchive(source, Stop);
        }
        format = std::max(format, FFormat);
    }
    if (Stop.stop_requested()) {
        Clear();
        return false;
    }
    settle();
    return FCount > 0;
}

void TWebLog::NoteFailure(const std::string& Path, const TReadEnd& End)
{
    if (End.Parse.Why == TParseEnd::TWhy::BadDirective)
        FFailures.push_back({Path, std::string(BadHeaderMessage) + End.Parse.Line, 0, true, TLoadFailureKind::lfBadHeader});
    else if (End.Status == TFileText::TStatus::NotRegular)
        FFailures.push_back({Path, End.Error != 0 ? "the file does not end" : "not a regular file", 0, false,
                             TLoadFailureKind::lfNotRegular});
    else if (End.Error != 0)
        FFailures.push_back({Path, std::strerror(End.Error), End.Error, false, TLoadFailureKind::lfUnreadable});
}

// Reads one plain file into a text of its own as the next file of the store; a large one on
// a helper thread while this one parses what has arrived.
TWebLog::TReadEnd TWebLog::LoadPlainFile(const std::string& Path, bool FromFolder, std::stop_token Stop)
{
    auto owned = std::make_unique<TFileText>(TextMemory());
    TFileText& text = *owned;
    const TFileText::TStatus opened = text.Open(Path, FromFolder);
    if (opened != TFileText::TStatus::Reading)
        return {{0, TParseEnd::TWhy::Complete, {}}, opened, text.Error()};
    FTexts.push_back(std::move(owned));

    if (!text.FixedSize() || text.ExpectedSize() < OverlapFrom) {
        text.Read(Stop);
        const TFileText::TStatus status = text.Status();
        const int error = text.Error();
        if (status == TFileText::TStatus::NotRegular) { // it does not end: nothing of it is kept
            FTexts.pop_back();
            return {{0, TParseEnd::TWhy::Complete, {}}, status, error};
        }
        return {ParseFile(text, Path, {}, Stop), status, error};
    }
    TParseEnd end{0, TParseEnd::TWhy::Complete, {}};
    RunOnTwoThreads([&text, Stop] { text.Read(Stop); }, [&] { end = ParseFile(text, Path, {}, Stop); });
    return {end, text.Status(), text.Error()};
}

// Decodes a compressed file or a zip archive on a helper thread, each entry into a text of
// its own, while this one parses the entries in name order as they fill. A small one is
// decoded first and parsed after, as a small plain file is read first.
void TWebLog::LoadArchive(const TLogSource& Source, std::stop_token Stop)
{
    TArchiveDecoder decoder(Source, TextMemory());
    std::optional<THelperThread> helper;
    if (Source.ExpectedBytes >= OverlapFrom)
        helper.emplace(std::function<void()>([&decoder, Stop] { decoder.Run(Stop); }));
    if (!helper || !helper->Started())
        decoder.Run(Stop); // small, or no thread to be had: decode first, then parse
    // However parsing ends, the decoder stops before the helper is joined (its destructor),
    // and the decoder outlives the helper.
    struct TAbandon {
        TArchiveDecoder& Decoder;
        ~TAbandon() { Decoder.Abandon(); }
    } abandon{decoder};

    bool outOfMemory = false;
    for (std::size_t i = 0; i < decoder.EntryCount() && !outOfMemory && !Stop.stop_requested(); ++i) {
        // The place is made first: a text taken must never be freed while the decoder writes.
        FTexts.emplace_back();
        FTexts.back() = decoder.Take(i);
        if (FTexts.back() == nullptr) {
            FTexts.pop_back();
            continue;
        }
        TFileText& text = *FTexts.back();
        const std::string& entry = decoder.EntryName(i);
        const TParseEnd end = ParseFile(text, Source.Path, entry, Stop);
        const std::string name = entry.empty() ? Source.Path : Source.Path + ":" + entry;
        if (end.Why == TParseEnd::TWhy::BadDirective)
            FFailures.push_back({name, std::string(BadHeaderMessage) + end.Line, 0, true, TLoadFailureKind::lfBadHeader});
        outOfMemory = end.Why == TParseEnd::TWhy::OutOfMemory;
    }
    decoder.Abandon();
    if (helper)
        helper->Join();
    if (outOfMemory || decoder.RanOutOfMemory())
        throw EWebLogError(std::string(OutOfMemoryMessage) + Source.Path);
    FFailures.insert(FFailures.end(), decoder.Failures().begin(), decoder.Failures().end());
}

TWebLog::TParseEnd TWebLog::ParseFile(TFileText& Text, const std::string& Path, const std::string& Entry,
                                      std::stop_token Stop)
{
    // The parse state belongs to one file: a file is read by its own fields directives.
    FText = &Text;
    FFormat = 0;
    FFieldMap.clear();
    FLastMappedToken = -1;
    FHasByteOrderMark = false;
    FEarlierUtf8Error = false;
    FFileColumns = 0;
    const std::int32_t first = FCount;
    FRewrittenHead.clear();
    TParseEnd end = ParseText(Text, true, Stop);
    FHeadBegin = FHeadEnd = nullptr; // the texts after the first are no file's start
    // A file that outgrew its text goes on in the next one, from the line that did not fit.
    while (end.Why == TParseEnd::TWhy::Complete && FText->Next() != nullptr) {
        FEarlierUtf8Error = FEarlierUtf8Error || FText->FirstUtf8Error() < end.Consumed;
        FTexts.emplace_back();
        FTexts.back() = FText->TakeNext();
        FText = FTexts.back().get();
        end = ParseText(*FText, false, Stop);
    }
    FText->Cancel(); // parsing may end before reading does: the rest is not needed
    FText->WaitBeyond(std::numeric_limits<std::size_t>::max() >> 1); // reading has ended: its UTF-8 check is done
    SettleEncoding(end.Consumed);
    if (FCount > first || FFormat != 0) { // anything else is not a log (a read-me in an archive)
        AddFile({first, Path, Entry, FEncoding, FFileColumns});
        // Only a file read whole into one text can be followed on from where it ended.
        const bool whole = end.Why == TParseEnd::TWhy::Complete && FText == &Text && Entry.empty();
        TFileEnd& fileEnd = FFileEnds.emplace_back();
        if (whole) {
            if (FEndFieldMaps.empty() || FEndFieldMaps.back() != FFieldMap)
                FEndFieldMaps.push_back(FFieldMap);
            fileEnd = {Text.Data(),
                       Text.WaitBeyond(0).Bytes,
                       std::move(FRewrittenHead),
                       FEndFieldMaps.size() - 1,
                       FLastMappedToken,
                       FFormat,
                       FFileColumns};
        }
    }
    return end;
}

bool TWebLog::AnyFileIn(TTextEncoding Encoding) const
{
    if (FFiles.empty())
        return FEncoding == Encoding;
    return std::any_of(FFiles.begin(), FFiles.end(), [&](const TLogFile& File) { return File.Encoding == Encoding; });
}

bool TWebLog::EveryFileIn(TTextEncoding Encoding) const
{
    if (FFiles.empty())
        return FEncoding == Encoding;
    return std::all_of(FFiles.begin(), FFiles.end(), [&](const TLogFile& File) { return File.Encoding == Encoding; });
}

std::size_t TWebLog::FileIndexOf(std::int32_t Record) const
{
    const auto after = std::upper_bound(FRanges.begin(), FRanges.end(), Record,
                                        [](std::int32_t R, const TRecordRange& Range) { return R < Range.FirstRecord; });
    return after == FRanges.begin() ? 0 : static_cast<std::size_t>(after[-1].File);
}

void TWebLog::AddFile(TLogFile File)
{
    const auto index = static_cast<std::int32_t>(FFiles.size());
    // A file without records gets a range of none: the next file's range starts at the same
    // record, and FileIndexOf finds the last range that starts at or before a record.
    FRanges.push_back({File.FirstRecord, index});
    FFiles.push_back(std::move(File));
}

// Walks the text line by line as it arrives. A line is parsed once its LF, and the bytes
// the blank scanner may look at past it, have been read; the last line needs no LF.
TWebLog::TParseEnd TWebLog::ParseText(TFileText& Text, bool FileStart, std::stop_token Stop)
{
    constexpr std::size_t lookAhead = 16;
    char* const base = Text.Data();
    std::size_t line = 0;
    try {
        const std::size_t sample = std::min(Text.ExpectedSize(), SampleSize);
        TFileText::TReady ready = Text.WaitBeyond(sample > 0 ? sample - 1 : 0);
        if (FileStart) {
            FHeadBegin = base;
            FHeadEnd = base + std::min(ready.Bytes, TFollowedFile::HeadBytes);
        }
        if (FileStart && ready.Bytes >= 3 && IsByteOrderMark(base)) {
            FHasByteOrderMark = true;
            line = 3;
        }
        const std::size_t sampled = std::min(ready.Bytes, SampleSize);
        const std::size_t estimate = EstimateRecords({base, sampled}, std::max(Text.ExpectedSize(), sampled));
        try {
            ReserveRecords(static_cast<std::size_t>(FCount) + estimate);
        } catch (const std::bad_alloc&) {
            // Only a guess: start small, and let running short grow the array.
            ReserveRecords(static_cast<std::size_t>(FCount) + std::min<std::size_t>(estimate, 1024));
        }

        std::size_t lines = 0;
        std::size_t searched = line; // no LF lies in [line, searched): a long line is searched once
        while (true) {
            const std::size_t parsable = ready.Finished ? ready.Bytes
                                                        : ready.Bytes - std::min(ready.Bytes, lookAhead);
            char* lineBegin = base + line;
            const std::size_t from = std::max(line, searched);
            auto* newline = from < parsable ? static_cast<char*>(std::memchr(base + from, '\n', parsable - from))
                                            : nullptr;
            char* lineEnd = newline;
            if (newline == nullptr) {
                if (!ready.Finished) {
                    searched = std::max(from, parsable);
                    ready = Text.WaitBeyond(ready.Bytes);
                    continue;
                }
                if (line >= ready.Bytes)
                    break;
                lineEnd = base + ready.Bytes; // the last line, without a line end
            }
            const std::size_t next = newline != nullptr ? static_cast<std::size_t>(newline - base) + 1 : ready.Bytes;

            if (lineEnd > lineBegin && lineEnd[-1] == '\r') // a CR before the LF ends the line with it
                --lineEnd;
            if (lineEnd - lineBegin >= 3 && static_cast<unsigned char>(*lineBegin) == 0xEF &&
                IsByteOrderMark(lineBegin) && InUtf8Log(Text, line))
                lineBegin += 3; // logs joined with cat: each block starts with its own mark
            switch (HandleLine(lineBegin, lineEnd)) {
            case TLineResult::Handled:
                break;
            case TLineResult::EndOfReading:
                return {next, TParseEnd::TWhy::DataBeforeFields, {}};
            case TLineResult::BadDirective:
                return {next, TParseEnd::TWhy::BadDirective,
                        std::string(lineBegin, static_cast<std::size_t>(lineEnd - lineBegin))};
            }
            line = next;
            if ((++lines & 0xFFFF) == 0 && Stop.stop_requested())
                return {line, TParseEnd::TWhy::Stopped, {}};
        }
    } catch (const std::bad_alloc&) {
        return {line, TParseEnd::TWhy::OutOfMemory, {}};
    }
    return {line, TParseEnd::TWhy::Complete, {}};
}

// End is the end of the line without its line end. Any CR left in the line is dropped;
// data lines, nearly all of them without one, find out while they are split into tokens.
TWebLog::TLineResult TWebLog::HandleLine(char* Begin, char*& End)
{
    if (Begin == End)
        return TLineResult::Handled;
    if (*Begin != '#' && !FFieldMap.empty() && ParseLine(Begin, End))
        return TLineResult::Handled;

    if (Begin < FHeadEnd && FRewrittenHead.empty() &&
        std::memchr(Begin, '\r', static_cast<std::size_t>(End - Begin)) != nullptr)
        FRewrittenHead.assign(FHeadBegin, FHeadEnd);
    End = DropCarriageReturns(Begin, End);
    if (Begin == End)
        return TLineResult::Handled;
    if (*Begin == '#') {
        const std::string_view line(Begin, static_cast<std::size_t>(End - Begin));
        if (BeginsWithText(line, SoftwareDirective)) {
            FFormat = 1;
        } else if (BeginsWithText(line, FieldsDirective)) {
            if (FFormat == 0)
                FFormat = 1;
            if (!ParseFieldsHeader(line))
                return TLineResult::BadDirective;
        }
        return TLineResult::Handled;
    }
    if (FFieldMap.empty())
        return TLineResult::EndOfReading; // not a log of ours: no fields directive yet
    ParseLine(Begin, End);
    return TLineResult::Handled;
}

bool TWebLog::ParseFieldsHeader(std::string_view Line)
{
    if (FFormat != 1)
        return false;
    const std::string_view names =
        TrimText(Line.size() > FieldsDirective.size() ? Line.substr(FieldsDirective.size()) : std::string_view());
    std::string lower(names);
    std::transform(lower.begin(), lower.end(), lower.begin(), AsciiLower);

    const TStrArray tokens = SplitStr(lower, " ");
    FFieldMap.assign(tokens.size(), -1);
    FLastMappedToken = -1;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        for (int column = 0; column < FieldCount; ++column) {
            if (tokens[i] == FieldNames[static_cast<std::size_t>(column)]) {
                FFieldMap[i] = column;
                if (FFollowing) { // readers see the published flags: these wait for PublishAppended
                    const std::lock_guard lock(FFollowLock);
                    FReadyHasField[static_cast<std::size_t>(column)] = true;
                } else {
                    FHasField[static_cast<std::size_t>(column)] = true;
                }
                FFileColumns = static_cast<std::uint16_t>(FFileColumns | 1u << column);
                FLastMappedToken = static_cast<int>(i);
            }
        }
    }
    return !tokens.empty();
}


// Splits a data line at every blank byte: two blanks give an empty token between them, a
// blank at the start an empty first token, a blank at the end no further token. Only the
// blank separates; a tab is part of a token. Calls Store(column, begin, end) for each token
// the field map keeps, in line order, so a column named twice keeps its last token. Returns
// false when a CR lies in the part of the line that was scanned.
template <typename TStore>
bool TokenizeLine(const std::vector<std::int32_t>& FieldMap, int LastMappedToken, const char* Begin,
                  const char* End, TStore&& Store)
{
    if (LastMappedToken < 0) // nothing to split, but a CR must still be found
        return std::memchr(Begin, '\r', static_cast<std::size_t>(End - Begin)) == nullptr;
    int token = 0;
    const char* tokenBegin = Begin;
    const auto take = [&](const char* TokenEnd) {
        const std::int32_t column = FieldMap[static_cast<std::size_t>(token)];
        if (column >= 0)
            Store(column, tokenBegin, IsDashField(column, tokenBegin, TokenEnd) ? tokenBegin : TokenEnd);
        ++token;
        tokenBegin = TokenEnd + 1;
        return token <= LastMappedToken;
    };
    bool more = true;
    const bool sawCarriageReturn = ScanBlanks(Begin, End, [&](const char* Blank) { return more = take(Blank); });
    if (sawCarriageReturn)
        return false;
    if (more && tokenBegin < End)
        take(End);
    return true;
}

bool TWebLog::ParseLine(const char* Begin, const char* End)
{
    TLogRecord& record = AppendRecord();
    if (static_cast<std::size_t>(End - Begin) > TRecordFields::MaxCompactLine) {
        if (!ParseWideLine(record, Begin, End))
            return false;
    } else {
        record.Fields.SetLine(Begin);
        const bool whole = TokenizeLine(FFieldMap, FLastMappedToken, Begin, End,
                                        [&](int Column, const char* TokenBegin, const char* TokenEnd) {
                                            record.Fields.Set(Column, static_cast<std::uint16_t>(TokenBegin - Begin),
                                                              static_cast<std::uint16_t>(TokenEnd - TokenBegin));
                                        });
        if (!whole)
            return false;
    }
    record.Kind = ::GetRequestKind(record.Fields[colUriStem]);
    ++FCount; // only a finished record counts
    return true;
}

bool TWebLog::ParseWideLine(TLogRecord& Record, const char* Begin, const char* End)
{
    TWideFields& wide = FWideFields.emplace_back();
    wide.Field.fill(std::string_view(Begin, 0)); // no null view (TRecordFields)
    const bool whole = TokenizeLine(FFieldMap, FLastMappedToken, Begin, End,
                                    [&](int Column, const char* TokenBegin, const char* TokenEnd) {
                                        wide.Field[static_cast<std::size_t>(Column)] = std::string_view(
                                            TokenBegin, static_cast<std::size_t>(TokenEnd - TokenBegin));
                                    });
    if (!whole) {
        FWideFields.pop_back();
        return false;
    }
    Record.Fields.SetWide(&wide);
    return true;
}

TLogRecord& TWebLog::AppendRecord()
{
    if (static_cast<std::size_t>(FCount) == FRecordCapacity)
        ReserveRecords(FRecordCapacity + FRecordCapacity / 2 + 1024);
    TLogRecord* record = Records() + FCount;
    ::new (record) TLogRecord{};
    return *record;
}

void TWebLog::ReserveRecords(std::size_t Count)
{
    // Record numbers are 32-bit: a store never holds more than that, whatever the memory.
    constexpr auto maxRecords = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    Count = std::min(Count, maxRecords);
    if (Count <= FRecordCapacity) {
        if (static_cast<std::size_t>(FCount) >= maxRecords)
            throw std::bad_alloc();
        return;
    }
    if (FRecordsFixed) // following: the array must not move under its readers
        throw std::bad_alloc();
    if (!FRecordPages.Reserve(Count * sizeof(TLogRecord)))
        throw std::bad_alloc();
    FRecordCapacity = std::min(FRecordPages.Capacity() / sizeof(TLogRecord), maxRecords);
}

// The encoding is judged on the bytes read: when reading ended early at a line that is
// not a log line, or at a bad directive, the bytes after it do not count.
void TWebLog::SettleEncoding(std::size_t ConsumedEnd)
{
    const bool utf8 = FHasByteOrderMark || (!FEarlierUtf8Error && FText->FirstUtf8Error() >= ConsumedEnd);
    FEncoding = utf8 ? TTextEncoding::Utf8 : TTextEncoding::Gb18030;
}
