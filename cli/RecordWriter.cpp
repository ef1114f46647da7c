// SPDX-License-Identifier: MIT
#include "RecordWriter.h"

#include <charconv>

// Gathers tab-separated lines in FBuffer and passes them to FOut in large blocks, checking the
// size only after a whole line. Record fields go through AppendEscaped, so a raw tab in a record
// line only separates columns. Call Flush last to learn whether any write failed.
void TRecordWriter::WriteHeader(bool WithFile)
{
    FBuffer += WithFile ? "#record\tfile\tkind" : "#record\tkind";
    for (const std::string_view name : FieldNames) {
        FBuffer += '\t';
        FBuffer += name;
    }
    FBuffer += '\n';
    FlushIfFull();
}

void TRecordWriter::WriteRecord(std::int32_t Number, const TLogRecord& Record, const std::string* File)
{
    // An int32_t needs at most 11 characters, as in -2147483648, so the conversion cannot fail.
    char digits[16];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, Number);
    (void)ec;
    FBuffer.append(digits, end);
    FBuffer += '\t';
    if (File != nullptr) {
        AppendEscaped(*File);
        FBuffer += '\t';
    }
    FBuffer += static_cast<char>('0' + Record.Kind);
    for (int column = 0; column < FieldCount; ++column) {
        FBuffer += '\t';
        AppendEscaped(Record.Fields[column]);
    }
    FBuffer += '\n';
    FlushIfFull();
}

void TRecordWriter::WriteLine(std::string_view Text)
{
    FBuffer += Text;
    FBuffer += '\n';
    FlushIfFull();
}

// Doubling the backslash keeps the output reversible: a tab becomes \t, a backslash before a t
// becomes \\t.
void TRecordWriter::AppendEscaped(std::string_view Field)
{
    for (const char ch : Field) {
        switch (ch) {
        case '\\': FBuffer += "\\\\"; break;
        case '\t': FBuffer += "\\t"; break;
        case '\r': FBuffer += "\\r"; break;
        case '\n': FBuffer += "\\n"; break;
        default: FBuffer += ch;
        }
    }
}

void TRecordWriter::FlushIfFull()
{
    if (FBuffer.size() >= BufferSize)
        Flush();
}

bool TRecordWriter::Flush()
{
    if (!FBuffer.empty() && !FFailed)
        FFailed = std::fwrite(FBuffer.data(), 1, FBuffer.size(), FOut) != FBuffer.size();
    // Emptied even after a failure, so later records cannot pile up; FFailed stays set and stops
    // further writes.
    FBuffer.clear();
    if (!FFailed)
        FFailed = std::fflush(FOut) != 0;
    return !FFailed;
}
