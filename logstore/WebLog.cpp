// SPDX-License-Identifier: MIT
#include "WebLog.h"

#include "BlankScanner.h"
#include "RequestKind.h"
#include "text/CaseFold.h"
#include "text/TextEdit.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr std::string_view SoftwareDirective = "#Software: Microsoft Internet Information Services";
constexpr std::string_view FieldsDirective = "#fields: ";
constexpr std::string_view BadHeaderMessage = "无法解析日志标题: ";
constexpr std::string_view OutOfMemoryMessage = "内存不足，日志文件未能完整载入: ";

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

// Records to make room for before parsing: the line count of the first few megabytes,
// scaled to the whole text. Growth covers a wrong guess without copying (TPageBuffer).
std::size_t EstimateRecords(const char* Begin, const char* End)
{
    const std::size_t size = static_cast<std::size_t>(End - Begin);
    const std::size_t sampleSize = std::min<std::size_t>(size, std::size_t{4} << 20);
    const std::size_t lines = static_cast<std::size_t>(std::count(Begin, Begin + sampleSize, '\n'));
    if (lines == 0)
        return 64;
    return static_cast<std::size_t>(static_cast<double>(size) / static_cast<double>(sampleSize) *
                                    static_cast<double>(lines) * 1.02) + 64;
}

} // namespace

TWebLog::TWebLog() { Clear(); }

TWebLog::~TWebLog() { Clear(); }

void TWebLog::Clear()
{
    FFormat = 0;
    FHasField.fill(false);
    FFieldMap.clear();
    FLastMappedToken = -1;
    FCount = 0;
    FRecordCapacity = 0;
    FRecordPages.Release();
    FWideFields.clear();
    FText = TFileText{};
    FEncoding = TTextEncoding::Utf8;
    FFileError = 0;
    ++FGeneration;
}

bool TWebLog::LoadFromFile(const std::string& FileName, std::stop_token Stop)
{
    FFileName = FileName;
    Clear();

    const TFileText::TStatus status = ReadFileText(FileName, FText, Stop);
    FFileError = FText.Error;
    if (status == TFileText::TStatus::NotOpened || status == TFileText::TStatus::Stopped) {
        const int error = FFileError;
        Clear();
        FFileError = error;
        return false;
    }

    char* const data = FText.Buffer.Data();
    const TParseEnd end = ParseText(data + FText.Begin, data + FText.End, Stop);
    if (end.Why == TParseEnd::TWhy::Stopped) {
        Clear();
        return false;
    }
    SettleEncoding(end.Consumed);

    if (end.Why == TParseEnd::TWhy::BadDirective)
        throw EWebLogError(std::string(BadHeaderMessage) + std::string(end.Line));
    if (end.Why == TParseEnd::TWhy::OutOfMemory || status == TFileText::TStatus::OutOfMemory)
        throw EWebLogError(std::string(OutOfMemoryMessage) + FileName);
    return FCount > 0;
}

TWebLog::TParseEnd TWebLog::ParseText(char* Begin, char* End, std::stop_token Stop)
{
    const char* const base = FText.Buffer.Data();
    const auto offsetOf = [base](const char* At) { return static_cast<std::size_t>(At - base); };
    char* line = Begin;
    try {
        ReserveRecords(EstimateRecords(Begin, End));
        std::size_t lines = 0;
        while (line < End) {
            auto* newline = static_cast<char*>(std::memchr(line, '\n', static_cast<std::size_t>(End - line)));
            char* const next = newline != nullptr ? newline + 1 : End;
            char* lineEnd = newline != nullptr ? newline : End;

            // A CR before the LF ends the line with it; any other CR is dropped.
            if (lineEnd > line && lineEnd[-1] == '\r')
                --lineEnd;
            if (auto* cr = static_cast<char*>(std::memchr(line, '\r', static_cast<std::size_t>(lineEnd - line))))
                lineEnd = std::remove(cr, lineEnd, '\r');

            switch (HandleLine(line, lineEnd)) {
            case TLineResult::Handled:
                break;
            case TLineResult::EndOfReading:
                return {offsetOf(next), TParseEnd::TWhy::DataBeforeFields, {}};
            case TLineResult::BadDirective:
                return {offsetOf(next), TParseEnd::TWhy::BadDirective,
                        std::string_view(line, static_cast<std::size_t>(lineEnd - line))};
            }
            line = next;
            if ((++lines & 0xFFFF) == 0 && Stop.stop_requested())
                return {offsetOf(line), TParseEnd::TWhy::Stopped, {}};
        }
    } catch (const std::bad_alloc&) {
        return {offsetOf(line), TParseEnd::TWhy::OutOfMemory, {}};
    }
    return {offsetOf(End), TParseEnd::TWhy::Complete, {}};
}

TWebLog::TLineResult TWebLog::HandleLine(char* Begin, char* End)
{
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
    std::string_view names = Line.size() > FieldsDirective.size() ? Line.substr(FieldsDirective.size())
                                                                  : std::string_view();
    const auto isTrimmed = [](char Ch) { return static_cast<unsigned char>(Ch) <= 32; };
    while (!names.empty() && isTrimmed(names.front()))
        names.remove_prefix(1);
    while (!names.empty() && isTrimmed(names.back()))
        names.remove_suffix(1);
    std::string lower(names);
    std::transform(lower.begin(), lower.end(), lower.begin(), AsciiLower);

    const TStrArray tokens = SplitStr(lower, " ");
    FFieldMap.assign(tokens.size(), -1);
    FLastMappedToken = -1;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        for (int column = 0; column < FieldCount; ++column) {
            if (tokens[i] == FieldNames[static_cast<std::size_t>(column)]) {
                FFieldMap[i] = column;
                FHasField[static_cast<std::size_t>(column)] = true;
                FLastMappedToken = static_cast<int>(i);
            }
        }
    }
    return !tokens.empty();
}

std::uint8_t TWebLog::GetRequestKind(std::string_view Uri) { return ::GetRequestKind(Uri); }

// Splits a data line at every blank byte: two blanks give an empty token between them, a
// blank at the start an empty first token, a blank at the end no further token. Only the
// blank separates; a tab is part of a token. Calls Store(column, begin, end) for each token
// the field map keeps, in line order, so a column named twice keeps its last token.
template <typename TStore>
void TokenizeLine(const std::vector<std::int32_t>& FieldMap, int LastMappedToken, const char* Begin,
                  const char* End, TStore&& Store)
{
    if (LastMappedToken < 0)
        return;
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
    ForEachBlank(Begin, End, [&](const char* Blank) { return more = take(Blank); });
    if (more && tokenBegin < End)
        take(End);
}

void TWebLog::ParseLine(const char* Begin, const char* End)
{
    TLogRecord& record = AppendRecord();
    if (static_cast<std::size_t>(End - Begin) > TRecordFields::MaxCompactLine) {
        ParseWideLine(record, Begin, End);
    } else {
        record.Fields.SetLine(Begin);
        TokenizeLine(FFieldMap, FLastMappedToken, Begin, End,
                     [&](int Column, const char* TokenBegin, const char* TokenEnd) {
                         record.Fields.Set(Column, static_cast<std::uint16_t>(TokenBegin - Begin),
                                           static_cast<std::uint16_t>(TokenEnd - TokenBegin));
                     });
    }
    record.Kind = ::GetRequestKind(record.Fields[colUriStem]);
    ++FCount; // only a finished record counts
}

void TWebLog::ParseWideLine(TLogRecord& Record, const char* Begin, const char* End)
{
    TWideFields& wide = FWideFields.emplace_back();
    TokenizeLine(FFieldMap, FLastMappedToken, Begin, End,
                 [&](int Column, const char* TokenBegin, const char* TokenEnd) {
                     wide.Field[static_cast<std::size_t>(Column)] =
                         std::string_view(TokenBegin, static_cast<std::size_t>(TokenEnd - TokenBegin));
                 });
    Record.Fields.SetWide(&wide);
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
    if (!FRecordPages.Reserve(Count * sizeof(TLogRecord)))
        throw std::bad_alloc();
    FRecordCapacity = FRecordPages.Capacity() / sizeof(TLogRecord);
}

// The encoding is judged on the bytes read: when reading ended early at a line that is
// not a log line, or at a bad directive, the bytes after it do not count.
void TWebLog::SettleEncoding(std::size_t ConsumedEnd)
{
    const bool utf8 = FText.HasByteOrderMark || FText.FirstUtf8Error >= ConsumedEnd;
    FEncoding = utf8 ? TTextEncoding::Utf8 : TTextEncoding::Gb18030;
}
