// SPDX-License-Identifier: MIT
#pragma once

#include "logstore/WebLog.h"
#include "text/ShownClock.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

enum TExportFormat : std::uint8_t {
    efTsv, // tab-separated, with backslash escapes: what pelorin-query prints and a log store reads
    efCsv, // RFC 4180, UTF-8 with a byte-order mark, so that spreadsheet programs read Chinese right
};

// What a line holds and how it is written.
struct TExportLayout {
    TExportFormat Format = efTsv;
    // The record number and kind lead each line, as pelorin-query prints them.
    bool RecordAndKind = true;
    // The name of the record's file, after the record number (first when there is none):
    // for a store of several files.
    bool FileColumn = false;
    // Columns of TLogColumn, in the order written.
    std::vector<int> Columns = AllColumns();
    // The encoding of the log's bytes: CSV turns GB18030 into UTF-8, TSV keeps the bytes unless
    // TsvAsUtf8. A store of several files changes it per file (SetEncoding).
    TTextEncoding Encoding = TTextEncoding::Utf8;
    // TSV in UTF-8 by the one rule of text/Utf8Text.h, as the window exports it; false keeps the
    // log's bytes (pelorin-query's default).
    bool TsvAsUtf8 = false;
    // CSV with every field as it stands. By default a field that a spreadsheet would evaluate as a
    // formula (it starts with =, +, -, @, a tab or a CR) is written as text behind an apostrophe,
    // as OWASP advises: a visitor chooses what user agents and URIs hold. The lone "-" of an empty
    // IIS field is no formula and stays.
    bool CsvRaw = false;
    // The zone of the date and time columns; the log's own (UTC) by default. In another zone
    // a record's date is the shown day and its time the shown time with the offset in force
    // ("22:05:00+08:00"); a record whose date and time are not both real stays as written.
    TShownClock Clock = {};

    static std::vector<int> AllColumns();
};

// Writes records as lines of TSV or CSV through one large buffer: a log of millions of
// records is written without a write per field.
class TRecordWriter {
public:
    explicit TRecordWriter(std::FILE* Out, TExportLayout Layout = {});
    ~TRecordWriter() { Flush(); }
    TRecordWriter(const TRecordWriter&) = delete;
    TRecordWriter& operator=(const TRecordWriter&) = delete;

    // The column names; a CSV file begins with the byte-order mark.
    void WriteHeader();
    // File is written as it stands (a path, never converted) when the layout has the column.
    void WriteRecord(std::int32_t Number, const TLogRecord& Record, std::string_view File = {});
    // The encoding of the records written from now on.
    void SetEncoding(TTextEncoding Encoding) { FLayout.Encoding = Encoding; }
    void SetClock(const TShownClock& Clock);
    const TExportLayout& Layout() const { return FLayout; }
    // A line of text as it stands (the counts of pelorin-query).
    void WriteLine(std::string_view Text);
    // False when the output could not be written (a closed pipe, a full disk); Error then
    // holds the errno of the failure.
    bool Flush();
    int Error() const { return FError; }

private:
    static constexpr std::size_t BufferSize = std::size_t{1} << 20;

    // A column's field: converted to UTF-8 where the layout asks, then escaped or quoted.
    void AppendField(std::string_view Field);
    // The same, for a field that is not plain ASCII to copy as it is.
    void AppendSpecialField(std::string_view Field);
    // Backslash, tab, CR and LF become \\, \t, \r and \n; every other character stays as it is.
    // In GB18030 only characters of their own are escaped: 0x5C is also the trail byte of 誠
    // (D5 5C).
    void AppendTsvEscaped(std::string_view Field, TTextEncoding Encoding);
    // Quoted, with quotes doubled, when Special (the field holds a comma, a quote, CR or LF) or
    // when a formula is written as text (see CsvRaw).
    void AppendCsvField(std::string_view Field, bool Special);
    void EndLine();
    // Sets FShownDate and FShownTime when the record's date and time are an instant.
    bool ShownMoment(const TLogRecord& Record);
    void FlushIfFull();

    std::FILE* FOut;
    TExportLayout FLayout;
    char FSeparator;
    std::string FBuffer;
    std::string FConverted;
    TOffsetCache FOffsets;
    std::string FShownDate, FShownTime; // of the record being written, in a zone
    bool FFailed = false;
    int FError = 0;
};
