// SPDX-License-Identifier: MIT
#include "RecordWriter.h"

#include "Utf8FromGb18030.h"

#include <algorithm>
#include <cerrno>
#include <charconv>

std::vector<int> TExportLayout::AllColumns()
{
    std::vector<int> columns;
    for (int column = 0; column < FieldCount; ++column)
        columns.push_back(column);
    return columns;
}

TRecordWriter::TRecordWriter(std::FILE* Out, TExportLayout Layout)
    : FOut(Out), FLayout(std::move(Layout)), FSeparator(FLayout.Format == efCsv ? ',' : '\t')
{
    FBuffer.reserve(BufferSize + 4096);
}

void TRecordWriter::WriteHeader()
{
    bool first = true;
    const auto name = [&](std::string_view Name) {
        if (!first)
            FBuffer += FSeparator;
        first = false;
        FBuffer += Name;
    };
    const bool csv = FLayout.Format == efCsv;
    if (csv)
        FBuffer += "\xEF\xBB\xBF";
    if (FLayout.RecordAndKind)
        name(csv ? "record" : "#record");
    if (FLayout.FileColumn)
        name("file");
    if (FLayout.RecordAndKind)
        name("kind");
    for (const int column : FLayout.Columns)
        name(FieldNames[static_cast<std::size_t>(column)]);
    EndLine();
}

void TRecordWriter::WriteRecord(std::int32_t Number, const TLogRecord& Record, std::string_view File)
{
    bool first = true;
    const auto separate = [&] {
        if (!first)
            FBuffer += FSeparator;
        first = false;
    };
    if (FLayout.RecordAndKind) {
        char digits[16];
        auto [end, ec] = std::to_chars(digits, digits + sizeof digits, Number);
        (void)ec;
        FBuffer.append(digits, end);
        first = false;
    }
    if (FLayout.FileColumn) {
        separate();
        if (FLayout.Format == efTsv)
            AppendTsvEscaped(File);
        else
            AppendCsvField(File);
    }
    if (FLayout.RecordAndKind) {
        separate();
        FBuffer += static_cast<char>('0' + Record.Kind);
    }
    for (const int column : FLayout.Columns) {
        separate();
        AppendField(Record.Fields[column]);
    }
    EndLine();
}

void TRecordWriter::WriteLine(std::string_view Text)
{
    FBuffer += Text;
    FBuffer += '\n';
    FlushIfFull();
}

void TRecordWriter::EndLine()
{
    FBuffer += FLayout.Format == efCsv ? "\r\n" : "\n";
    FlushIfFull();
}

void TRecordWriter::AppendField(std::string_view Field)
{
    if (FLayout.Format == efTsv) {
        AppendTsvEscaped(Field);
    } else if (FLayout.Encoding == TTextEncoding::Gb18030) {
        FConverted.clear();
        AppendUtf8FromGb18030(Field, FConverted);
        AppendCsvField(FConverted);
    } else {
        AppendCsvField(Field);
    }
}

void TRecordWriter::AppendTsvEscaped(std::string_view Field)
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

void TRecordWriter::AppendCsvField(std::string_view Field)
{
    // A plain loop: find_first_of tests each byte against the set through a call, which made
    // the quoting test the bulk of a CSV export.
    const auto special = [](char Ch) { return Ch == ',' || Ch == '"' || Ch == '\r' || Ch == '\n'; };
    if (std::none_of(Field.begin(), Field.end(), special)) {
        FBuffer += Field;
        return;
    }
    FBuffer += '"';
    for (const char ch : Field) {
        if (ch == '"')
            FBuffer += '"';
        FBuffer += ch;
    }
    FBuffer += '"';
}

void TRecordWriter::FlushIfFull()
{
    if (FBuffer.size() >= BufferSize)
        Flush();
}

bool TRecordWriter::Flush()
{
    if (!FBuffer.empty() && !FFailed) {
        FFailed = std::fwrite(FBuffer.data(), 1, FBuffer.size(), FOut) != FBuffer.size();
        if (FFailed)
            FError = errno;
    }
    FBuffer.clear();
    if (!FFailed && std::fflush(FOut) != 0) {
        FFailed = true;
        FError = errno;
    }
    return !FFailed;
}
