// SPDX-License-Identifier: MIT
#pragma once

#include "FileText.h"
#include "LogRecord.h"
#include "PageBuffer.h"
#include "text/TextEncoding.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// The error a load reports to the user: a fields directive without names, or memory
// running out. Its text is shown as it stands.
class EWebLogError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The in-memory log store. It owns the text of one log file and the records parsed from
// it; records are views into that text (see TRecordFields), so a load costs one copy of the
// file plus one small fixed-size record per data line. Everything handed out (record
// pointers, field views) stays valid until the next Clear, which every load begins with.
class TWebLog {
public:
    TWebLog();
    ~TWebLog();
    TWebLog(const TWebLog&) = delete;
    TWebLog& operator=(const TWebLog&) = delete;

    void Clear();

    // Replaces the content with the records of FileName; true when at least one record was
    // read. A missing, unreadable or directory path gives an empty store and false (the cause
    // is in FileError). Throws EWebLogError for a fields directive without names (the records
    // before it stay) and when memory runs out (the records read so far stay). A stop request
    // clears the store and gives false.
    bool LoadFromFile(const std::string& FileName, std::stop_token Stop = {});

    // Rebuilds the field map from a fields directive and adds to the declared columns;
    // false when the line yields no field names.
    bool ParseFieldsHeader(std::string_view Line);

    static std::uint8_t GetRequestKind(std::string_view Uri);

    const TLogRecord* GetRecord(std::int32_t Index) const
    {
        return (Index >= 0 && Index < FCount) ? Records() + Index : nullptr;
    }
    std::int32_t Count() const { return FCount; }
    bool HasField(int Column) const { return FHasField[static_cast<std::size_t>(Column)]; }

    TTextEncoding Encoding() const { return FEncoding; }
    const std::string& FileName() const { return FFileName; }
    std::uint8_t Format() const { return FFormat; }
    const std::vector<std::int32_t>& FieldMap() const { return FFieldMap; }
    // The text the records view, without its padding (empty when nothing is loaded): for
    // checks of the views.
    std::string_view Text() const
    {
        return FText ? std::string_view(FText->Data(), FText->WaitBeyond(0).Bytes) : std::string_view();
    }
    // errno of the last load's failed open or read, 0 when the file was read to its end.
    int FileError() const { return FFileError; }
    // Changes with every Clear: what was worked out from the records (crawler flags) is
    // still good while the generation is the same.
    std::uint64_t Generation() const { return FGeneration; }

private:
    enum class TLineResult { Handled, EndOfReading, BadDirective };
    // Where and why parsing stopped; Consumed is an offset into the text buffer.
    struct TParseEnd {
        enum class TWhy { Complete, DataBeforeFields, BadDirective, OutOfMemory, Stopped };
        std::size_t Consumed;
        TWhy Why;
        std::string Line; // the directive that named no field
    };

    const TLogRecord* Records() const { return reinterpret_cast<const TLogRecord*>(FRecordPages.Data()); }
    TLogRecord* Records() { return reinterpret_cast<TLogRecord*>(FRecordPages.Data()); }

    TParseEnd ParseText(TFileText& Text, std::stop_token Stop);
    TLineResult HandleLine(char* Begin, char*& End);
    // False, with no record added, when the line holds a CR: it must be dropped first.
    bool ParseLine(const char* Begin, const char* End);
    bool ParseWideLine(TLogRecord& Record, const char* Begin, const char* End);
    TLogRecord& AppendRecord();
    void ReserveRecords(std::size_t Count);
    void SettleEncoding(std::size_t ConsumedEnd);
    bool InUtf8Log(const TFileText& Text, std::size_t LineStart) const;

    std::string FFileName;
    std::uint8_t FFormat = 0;
    std::array<bool, FieldCount> FHasField{};
    std::vector<std::int32_t> FFieldMap;
    int FLastMappedToken = -1; // highest token position the field map keeps

    std::unique_ptr<TFileText> FText;
    bool FHasByteOrderMark = false;
    TPageBuffer FRecordPages;
    std::int32_t FCount = 0;
    std::size_t FRecordCapacity = 0;
    std::deque<TWideFields> FWideFields;
    TTextEncoding FEncoding = TTextEncoding::Utf8;
    int FFileError = 0;
    std::uint64_t FGeneration = 0;
};
