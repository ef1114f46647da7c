// SPDX-License-Identifier: MIT
#include "RecordWriter.h"

#include "text/Utf8Text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Whether Text holds any of the four bytes. Nearly every field holds none and is copied as it
// is, so the test is most of an export's work: sixteen bytes at a time where SSE2 is there.
bool HasAnyOf(std::string_view Text, char A, char B, char C, char D)
{
    const char* at = Text.data();
    const char* const end = at + Text.size();
#if defined(__SSE2__)
    const __m128i a = _mm_set1_epi8(A), b = _mm_set1_epi8(B), c = _mm_set1_epi8(C), d = _mm_set1_epi8(D);
    for (; end - at >= 16; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i found = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, a), _mm_cmpeq_epi8(bytes, b)),
                                           _mm_or_si128(_mm_cmpeq_epi8(bytes, c), _mm_cmpeq_epi8(bytes, d)));
        if (_mm_movemask_epi8(found) != 0)
            return true;
    }
#endif
    for (; at != end; ++at)
        if (*at == A || *at == B || *at == C || *at == D)
            return true;
    return false;
}

} // namespace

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
    } else {
        // CSV is UTF-8 whatever the log holds: the text as the list shows it.
        FConverted.clear();
        AppendLogTextAsUtf8(Field, FLayout.Encoding, FConverted);
        AppendCsvField(FConverted);
    }
}

void TRecordWriter::AppendTsvEscaped(std::string_view Field)
{
    if (!HasAnyOf(Field, '\\', '\t', '\r', '\n')) {
        FBuffer += Field;
        return;
    }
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
    if (!HasAnyOf(Field, ',', '"', '\r', '\n')) {
        FBuffer += Field;
        return;
    }
    // Quoted, its quotes doubled: most quoted fields are user agents with a comma
    // ("KHTML, like Gecko") and no quote, copied in one piece.
    FBuffer += '"';
    for (std::size_t quote; (quote = Field.find('"')) != std::string_view::npos; Field.remove_prefix(quote + 1)) {
        FBuffer.append(Field.data(), quote + 1);
        FBuffer += '"';
    }
    FBuffer += Field;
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
