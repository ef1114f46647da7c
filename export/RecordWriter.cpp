// SPDX-License-Identifier: MIT
#include "RecordWriter.h"

#include "text/Gb18030Cut.h"
#include "text/TextEncoding.h"
#include "text/Utf8Text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// What a field holds that changes how it is written: any of the four bytes the format treats
// specially, and any byte outside ASCII (text that may need converting or cutting into
// characters). Nearly every field holds neither and is copied as it is, so the scan is most of
// an export's work: sixteen bytes at a time where SSE2 is there.
struct TFieldBytes {
    bool Special = false;
    bool NonAscii = false;
};

TFieldBytes ScanField(std::string_view Text, char A, char B, char C, char D)
{
    const char* at = Text.data();
    const char* const end = at + Text.size();
    TFieldBytes found;
#if defined(__SSE2__)
    const __m128i a = _mm_set1_epi8(A), b = _mm_set1_epi8(B), c = _mm_set1_epi8(C), d = _mm_set1_epi8(D);
    int special = 0, high = 0;
    for (; end - at >= 16; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i match = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, a), _mm_cmpeq_epi8(bytes, b)),
                                           _mm_or_si128(_mm_cmpeq_epi8(bytes, c), _mm_cmpeq_epi8(bytes, d)));
        special |= _mm_movemask_epi8(match);
        high |= _mm_movemask_epi8(bytes); // the top bit of each byte
        if (special != 0 && high != 0)
            return {true, true};
    }
    found = {special != 0, high != 0};
#endif
    for (; at != end; ++at) {
        if (*at == A || *at == B || *at == C || *at == D)
            found.Special = true;
        if (static_cast<unsigned char>(*at) >= 0x80)
            found.NonAscii = true;
    }
    return found;
}

TFieldBytes ScanTsvField(std::string_view Text) { return ScanField(Text, '\\', '\t', '\r', '\n'); }
TFieldBytes ScanCsvField(std::string_view Text) { return ScanField(Text, ',', '"', '\r', '\n'); }

// Whether a spreadsheet would evaluate Text as a formula: OWASP's first characters. The lone
// "-" IIS writes for an empty field is no formula.
bool IsFormula(std::string_view Text)
{
    if (Text.empty() || Text == "-")
        return false;
    switch (Text.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r': return true;
    default: return false;
    }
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
            AppendTsvEscaped(File, ScanTsvField(File).Special, false, TTextEncoding::Utf8);
        else
            AppendCsvField(File, ScanCsvField(File).Special);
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
    const bool csv = FLayout.Format == efCsv;
    TFieldBytes bytes = csv ? ScanCsvField(Field) : ScanTsvField(Field);
    TTextEncoding encoding = FLayout.Encoding;
    // CSV is UTF-8 whatever the log holds, the text as the list shows it, and so is TSV when the
    // layout asks. ASCII, and valid UTF-8 of a UTF-8 log, are that text already: written without
    // a copy.
    if ((csv || FLayout.TsvAsUtf8) && bytes.NonAscii &&
        (encoding == TTextEncoding::Gb18030 ||
         !IsValidUtf8(reinterpret_cast<const unsigned char*>(Field.data()), Field.size()))) {
        FConverted.clear();
        AppendLogTextAsUtf8(Field, encoding, FConverted);
        Field = FConverted;
        bytes = csv ? ScanCsvField(Field) : ScanTsvField(Field);
        encoding = TTextEncoding::Utf8;
    }
    if (csv)
        AppendCsvField(Field, bytes.Special);
    else
        AppendTsvEscaped(Field, bytes.Special, bytes.NonAscii, encoding);
}

void TRecordWriter::AppendTsvEscaped(std::string_view Field, bool Special, bool NonAscii, TTextEncoding Encoding)
{
    if (!Special) {
        FBuffer += Field;
        return;
    }
    const auto escape = [this](char Ch) {
        switch (Ch) {
        case '\\': FBuffer += "\\\\"; break;
        case '\t': FBuffer += "\\t"; break;
        case '\r': FBuffer += "\\r"; break;
        case '\n': FBuffer += "\\n"; break;
        default: FBuffer += Ch;
        }
    };
    if (Encoding != TTextEncoding::Gb18030 || !NonAscii) {
        // No UTF-8 character holds a byte below 0x80 but its own: every byte is a character.
        for (const char ch : Field)
            escape(ch);
        return;
    }
    const auto* text = reinterpret_cast<const unsigned char*>(Field.data());
    for (std::size_t at = 0; at < Field.size();) {
        const std::size_t length = Gb18030CharLength(text, at, Field.size());
        if (length == 1)
            escape(Field[at]);
        else
            FBuffer.append(Field.data() + at, length);
        at += length;
    }
}

void TRecordWriter::AppendCsvField(std::string_view Field, bool Special)
{
    const bool formula = !FLayout.CsvRaw && IsFormula(Field);
    if (!Special && !formula) {
        FBuffer += Field;
        return;
    }
    // Quoted, its quotes doubled: most quoted fields are user agents with a comma
    // ("KHTML, like Gecko") and no quote, copied in one piece. A formula becomes text behind an
    // apostrophe, inside the quotes as OWASP writes it.
    FBuffer += '"';
    if (formula)
        FBuffer += '\'';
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
