// SPDX-License-Identifier: MIT
#include "RecordWriter.h"

#include "text/Gb18030Cut.h"
#include "text/LogDateTime.h"
#include "text/TextEncoding.h"
#include "text/Utf8Text.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// What a byte is to the writers, as bits: one CSV quotes, one TSV escapes, one outside ASCII
// (text that may need converting), one that makes a spreadsheet formula of a field it starts.
enum TByteKind : unsigned char { bkCsv = 1, bkTsv = 2, bkNonAscii = 4, bkFormula = 8 };

constexpr std::array<unsigned char, 256> ByteKinds = [] {
    std::array<unsigned char, 256> kinds{};
    for (const unsigned char ch : {',', '"', '\r', '\n'})
        kinds[ch] |= bkCsv;
    for (const unsigned char ch : {'\\', '\t', '\r', '\n'})
        kinds[ch] |= bkTsv;
    for (std::size_t ch = 0x80; ch < 0x100; ++ch)
        kinds[ch] |= bkNonAscii;
    for (const unsigned char ch : {'=', '+', '-', '@', '\t', '\r'}) // OWASP's first characters
        kinds[ch] |= bkFormula;
    return kinds;
}();

// Whether Text holds a byte of any of the Kinds. Nearly every field holds none and is copied as
// it is, so the test is most of an export's work: sixteen bytes at a time where SSE2 is there,
// one table look-up a byte after that.
template <unsigned char Kinds>
bool Holds(std::string_view Text)
{
    const char* at = Text.data();
    const char* const end = at + Text.size();
#if defined(__SSE2__)
    const auto equal = [](__m128i Bytes, char Ch) { return _mm_cmpeq_epi8(Bytes, _mm_set1_epi8(Ch)); };
    for (; end - at >= 16; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        __m128i found = _mm_or_si128(equal(bytes, '\r'), equal(bytes, '\n'));
        if constexpr ((Kinds & bkCsv) != 0)
            found = _mm_or_si128(found, _mm_or_si128(equal(bytes, ','), equal(bytes, '"')));
        if constexpr ((Kinds & bkTsv) != 0)
            found = _mm_or_si128(found, _mm_or_si128(equal(bytes, '\\'), equal(bytes, '\t')));
        if constexpr ((Kinds & bkNonAscii) != 0)
            found = _mm_or_si128(found, bytes); // the top bit is what the mask takes
        if (_mm_movemask_epi8(found) != 0)
            return true;
    }
#endif
    for (; at != end; ++at)
        if ((ByteKinds[static_cast<unsigned char>(*at)] & Kinds) != 0)
            return true;
    return false;
}

// Whether a spreadsheet would evaluate Text as a formula. The lone "-" IIS writes for an empty
// field is no formula.
inline bool IsFormula(std::string_view Text)
{
    return !Text.empty() && (ByteKinds[static_cast<unsigned char>(Text.front())] & bkFormula) != 0 && Text != "-";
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
    : FOut(Out), FLayout(std::move(Layout)), FSeparator(FLayout.Format == efCsv ? ',' : '\t'), FOffsets(FLayout.Clock)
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

inline void TRecordWriter::AppendField(std::string_view Field)
{
    // Most fields are plain ASCII, written as they are: told in one pass, with nothing else to do.
    switch (FLayout.Format) {
    case efCsv:
        if (Holds<bkCsv | bkNonAscii>(Field) || (!FLayout.CsvRaw && IsFormula(Field)))
            break;
        FBuffer += Field;
        return;
    case efTsv:
        if (FLayout.TsvAsUtf8 ? Holds<bkTsv | bkNonAscii>(Field) : Holds<bkTsv>(Field))
            break;
        FBuffer += Field;
        return;
    }
    AppendSpecialField(Field);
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
        if (FLayout.Format == efCsv)
            AppendCsvField(File, Holds<bkCsv>(File));
        else if (Holds<bkTsv>(File))
            AppendTsvEscaped(File, TTextEncoding::Utf8);
        else
            FBuffer += File;
    }
    if (FLayout.RecordAndKind) {
        separate();
        FBuffer += static_cast<char>('0' + Record.Kind);
    }
    const bool shown = FLayout.Clock.Shifted() && ShownMoment(Record);
    for (const int column : FLayout.Columns) {
        separate();
        if (shown && (column == colDate || column == colTime))
            FBuffer += column == colDate ? FShownDate : FShownTime;
        else
            AppendField(Record.Fields[column]);
    }
    EndLine();
}

void TRecordWriter::SetClock(const TShownClock& Clock)
{
    FLayout.Clock = Clock;
    FOffsets = TOffsetCache(Clock);
}

bool TRecordWriter::ShownMoment(const TLogRecord& Record)
{
    const std::optional<std::int64_t> instant = LogInstant(Record.Fields[colDate], Record.Fields[colTime]);
    if (!instant)
        return false;
    const std::int64_t offset = FOffsets.OffsetAt(*instant);
    const std::string text = FormatLogTime(*instant + offset); // "YYYY-MM-DD HH:MM:SS"
    FShownDate.assign(text, 0, 10);
    FShownTime.assign(text, 11);
    FShownTime += FormatOffset(offset);
    return true;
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

void TRecordWriter::AppendSpecialField(std::string_view Field)
{
    const bool csv = FLayout.Format == efCsv;
    if (!csv && !FLayout.TsvAsUtf8) { // the log's bytes, as pelorin-query prints them
        AppendTsvEscaped(Field, FLayout.Encoding);
        return;
    }
    // UTF-8 whatever the log holds: the text as the list shows it. Valid UTF-8 of a UTF-8 log
    // is that text already and is written without a copy.
    if (Holds<bkNonAscii>(Field) &&
        (FLayout.Encoding == TTextEncoding::Gb18030 ||
         !IsValidUtf8(reinterpret_cast<const unsigned char*>(Field.data()), Field.size()))) {
        FConverted.clear();
        AppendLogTextAsUtf8(Field, FLayout.Encoding, FConverted);
        Field = FConverted;
    }
    if (csv)
        AppendCsvField(Field, Holds<bkCsv>(Field));
    else if (Holds<bkTsv>(Field))
        AppendTsvEscaped(Field, TTextEncoding::Utf8);
    else
        FBuffer += Field;
}

void TRecordWriter::AppendTsvEscaped(std::string_view Field, TTextEncoding Encoding)
{
    const auto escape = [this](char Ch) {
        switch (Ch) {
        case '\\': FBuffer += "\\\\"; break;
        case '\t': FBuffer += "\\t"; break;
        case '\r': FBuffer += "\\r"; break;
        case '\n': FBuffer += "\\n"; break;
        default: FBuffer += Ch;
        }
    };
    if (Encoding != TTextEncoding::Gb18030) {
        // No UTF-8 character holds a byte below 0x80 but its own: every such byte is a character.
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
