// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The fourteen columns every record has, whatever subset and order a log declares.
constexpr int FieldCount = 14;
enum TLogColumn : int {
    colDate = 0,
    colTime = 1,
    colMethod = 2,
    colUriStem = 3,
    colUriQuery = 4,
    colClientIP = 5,
    colStatus = 6,
    colUserAgent = 7,
    colCookie = 8,
    colHost = 9,
    colReferer = 10,
    colBytesReceived = 11,
    colBytesSent = 12,
    colTimeTaken = 13,
};

// Field names as a fields directive writes them (lower case), index = column number.
extern const std::array<std::string_view, FieldCount> FieldNames;
// Captions of the list columns that show each column; the leading blanks are intended.
extern const std::array<std::string_view, FieldCount> FieldCaptions;

// Request kinds, decided by the extension of the URI stem.
enum TRequestKind : std::uint8_t { rkOther = 0, rkPage = 1, rkResource = 2, rkMedia = 3 };

// Fields of a line longer than TRecordFields can address in 16 bits.
struct TWideFields {
    std::array<std::string_view, FieldCount> Field{};
};

// The fourteen field texts of one record, as views into the store's buffer: the line start
// and, per column, a 16-bit offset and length. Lines too long for that keep their views in a
// TWideFields the store owns, marked by an impossible first offset.
//
// Invariant: every view of every record is non-null and lies inside its line; an undeclared
// or missing column is an empty view at the line start. A compact line keeps it by its form
// (the line start plus an offset, 0 by default); a wide line because TWebLog::ParseWideLine
// points every view at the line before it splits the line. Scanners rely on it: they copy
// from and prefetch at data() of any view, empty or not.
class TRecordFields {
public:
    static constexpr std::size_t MaxCompactLine = 0xFFFE;

    std::string_view operator[](int Column) const
    {
        if (FStart[0] == WideMark) [[unlikely]]
            return reinterpret_cast<const TWideFields*>(FLine)->Field[static_cast<std::size_t>(Column)];
        return {FLine + FStart[Column], FLength[Column]};
    }

    void SetLine(const char* Line) { FLine = Line; }
    // Offset and length relative to the line start; both fit 16 bits on a compact line.
    void Set(int Column, std::uint16_t Start, std::uint16_t Length)
    {
        FStart[Column] = Start;
        FLength[Column] = Length;
    }
    void SetWide(const TWideFields* Wide)
    {
        FLine = reinterpret_cast<const char*>(Wide);
        FStart[0] = WideMark;
    }
    void Reset()
    {
        FLine = nullptr;
        FStart = {};
        FLength = {};
    }

private:
    static constexpr std::uint16_t WideMark = 0xFFFF;

    const char* FLine = nullptr;
    std::array<std::uint16_t, FieldCount> FStart{};
    std::array<std::uint16_t, FieldCount> FLength{};
};

// One data line of the log. Records live in the store and are borrowed by everyone else;
// a record and its field views stay valid until the store is cleared (the next load).
struct TLogRecord {
    TRecordFields Fields;
    std::uint8_t Kind = rkOther;
};

static_assert(sizeof(TRecordFields) == 64, "field views stay one cache line");
static_assert(sizeof(TLogRecord) <= 72, "records stay small: millions are held at once");
