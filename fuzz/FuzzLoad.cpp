// SPDX-License-Identifier: MIT
// libFuzzer target: loads the input as a log through TWebLog::LoadFromFile, as pelorin-query
// does, checks what must hold for every log, and runs the filter with boxes and a keyword taken
// from the input, once on one thread and once on two; then loads the input in each
// compressed form and compares the records.
//
// The fast code relies on these invariants; each is checked here on every input:
// - Padding: the scanners load whole vector registers at the end of the text, so the store's
//   buffer holds TFileText::Padding readable bytes past the text. TKeywordFinder reads up to
//   TKeywordFinder::ReadPastEnd bytes past a field it searches, which the padding covers only
//   while ReadPastEnd <= Padding (the last field of a log ends at the end of the text).
// - 16-bit offsets: a record keeps a 16-bit offset and length per column, relative to its line;
//   a line longer than TRecordFields::MaxCompactLine keeps full views in the wide-line table.
//   Either way each view must lie inside its own line in the store's text, and never be null
//   (the filter copies and prefetches from every view, empty or not).
// - Counts: every record comes from one line, so there are never more records than lines.
// - The filter: a walk in two halves on two threads gives exactly the indices and progress
//   calls of a walk on one thread; progress values rise from 1 and never pass 19. The search
//   text is often made an expression (a column term, or two on one column, in front of the
//   slice), and an expression the parser refuses is refused by both walks alike, before any
//   record is tested.
// - Local time: in a zone with summer time, a typed day becomes UTC bounds once per walk
//   (FirstInstantShowing) and a typed minute meets each record's shown time through
//   TOffsetCache, which takes a UTC day's offset as steady when its two ends agree (no zone
//   changes twice a day). Each shows exactly the records whose shown day or minute, moved by
//   the zone's own offset at each instant, is the one typed.
// - The statistics' bars: every minute counted lies in a bar (the bars floor, as the minutes
//   do, from year 0000 on), there are at most MostBars of them, and they hold exactly the
//   records with a real date and time.
// - The sort: its keys never contradict the column's order (filtering/SortKeys.h), and they
//   fold texts from restart points inside them (text/TextOrder.h): the records come out in
//   CompareRecords' order with ties in file order, and two threads give what one gives.
// - Following: the input loaded up to a line end and then appended in two pieces (the first
//   ending anywhere: a half line waits for its LF) gives the records of the whole load, field
//   by field, with the same declared columns, where both judge the text's encoding alike; each
//   appended block keeps the padding after it (touched past every record's line).
// - Decoding: the input gzipped, zstd-compressed and stored as a zip entry loads to the records
//   of the plain file, field by field and with the same encoding. The parser relies on a
//   decoded text being handed over as a read one is (the UTF-8 checked ahead of the parser,
//   a Ctrl-Z ending it, the padding after it).
#include "filtering/FilterEngine.h"
#include "filtering/RecordSort.h"
#include "logstore/FileText.h"
#include "logstore/WebLog.h"
#include "statistics/LogStatistics.h"
#include "statistics/StatsJson.h"
#include "text/Gb18030Converter.h"
#include "text/LogDateTime.h"
#include "text/ShownClock.h"
#include "text/TextEncoding.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <vector>

static_assert(TKeywordFinder::ReadPastEnd <= TFileText::Padding,
              "the keyword scan reads past a field's end into the store's padding");

namespace {

[[noreturn]] void Violated(const char* What)
{
    std::fprintf(stderr, "invariant violated: %s\n", What);
    std::abort();
}

void Check(bool Holds, const char* What)
{
    if (!Holds)
        Violated(What);
}

// The input as a file: a memory file is a regular file, read by the same code as one on disk.
class TMemoryFile {
public:
    TMemoryFile(const std::uint8_t* Data, std::size_t Size) : FFd(::memfd_create("pelorin-fuzz", 0))
    {
        Check(FFd >= 0, "memfd_create works");
        Append(Data, Size);
    }
    // Writes at the file's end, as a log is written.
    void Append(const std::uint8_t* Data, std::size_t Size) const
    {
        std::size_t written = 0;
        while (written < Size) {
            const ssize_t n = ::write(FFd, Data + written, Size - written);
            Check(n > 0, "the input is written to the memory file");
            written += static_cast<std::size_t>(n);
        }
    }
    ~TMemoryFile() { ::close(FFd); }
    TMemoryFile(const TMemoryFile&) = delete;
    TMemoryFile& operator=(const TMemoryFile&) = delete;

    std::string Path() const { return "/proc/self/fd/" + std::to_string(FFd); }

private:
    int FFd;
};

// Every view of every record is non-null and lies inside one line of the store's text.
void CheckFieldViews(const TWebLog& Log)
{
    const std::string_view text = Log.Text();
    if (Log.Count() > 0)
        Check(text.data() != nullptr, "records have a text");
    // The padding past the text is readable: touch it (an unmapped byte crashes here).
    if (text.data() != nullptr) {
        volatile char sink = 0;
        for (std::size_t i = 0; i < TFileText::Padding; ++i)
            sink = static_cast<char>(sink ^ text.data()[text.size() + i]);
    }
    for (std::int32_t index = 0; index < Log.Count(); ++index) {
        const TLogRecord* record = Log.GetRecord(index);
        Check(record != nullptr, "every index below Count has a record");
        const char* lineBegin = nullptr;
        const char* lineEnd = nullptr;
        for (int column = 0; column < FieldCount; ++column) {
            const std::string_view field = record->Fields[column];
            Check(field.data() != nullptr, "a field view is never null");
            const auto textAt = reinterpret_cast<std::uintptr_t>(text.data());
            const auto fieldAt = reinterpret_cast<std::uintptr_t>(field.data());
            Check(fieldAt >= textAt && field.size() <= text.size() && fieldAt - textAt <= text.size() - field.size(),
                  "a field view lies inside the store's text");
            if (lineBegin == nullptr) { // the line of the first view: from the LF before to the LF after
                const auto at = static_cast<std::size_t>(field.data() - text.data());
                const std::size_t before = text.rfind('\n', at == 0 ? 0 : at - 1);
                const std::size_t begin = (at == 0 || before == std::string_view::npos) ? 0 : before + 1;
                const std::size_t after = text.find('\n', at);
                lineBegin = text.data() + begin;
                lineEnd = text.data() + (after == std::string_view::npos ? text.size() : after);
            }
            Check(field.data() >= lineBegin && field.data() + field.size() <= lineEnd,
                  "a field view lies inside its record's line");
        }
    }
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    Check(static_cast<std::size_t>(Log.Count()) <= lines, "no more records than lines");
    Check(Log.GetRecord(Log.Count()) == nullptr && Log.GetRecord(-1) == nullptr, "no record outside the count");
}

// In a GB18030 log, what the window shows of a field is valid UTF-8.
void CheckDecoding(const TWebLog& Log)
{
    if (Log.Encoding() != TTextEncoding::Gb18030)
        return;
    for (std::int32_t index = 0; index < std::min<std::int32_t>(Log.Count(), 64); ++index) {
        for (int column = 0; column < FieldCount; ++column) {
            const std::string_view field = Log.GetRecord(index)->Fields[column];
            const std::string shown = Gb18030ToUtf8(field);
            Check(IsValidUtf8(reinterpret_cast<const unsigned char*>(shown.data()), shown.size()),
                  "a decoded field is valid UTF-8");
            Check(field.empty() == shown.empty(), "decoding drops no character");
        }
    }
}

struct TWalk {
    std::vector<std::int32_t> Shown;
    std::vector<int> Progress;
    bool Refused = false;
};

TWalk Walk(const TWebLog& Log, const TFilterSettings& Settings, std::int32_t ParallelThreshold)
{
    TFilterEngine engine;
    engine.SetParallelThreshold(ParallelThreshold);
    TIntegerList indices;
    TWalk walk;
    try {
        engine.Run(Log, Settings, indices, [&](int Value) { walk.Progress.push_back(Value); });
    } catch (const ESearchError&) {
        walk.Refused = true;
        Check(indices.Count() == 0 && walk.Progress.empty(), "a refused search tests no record");
    }
    for (std::int32_t i = 0; i < indices.Count(); ++i)
        walk.Shown.push_back(indices[i]);
    return walk;
}

void CheckStatistics(const TWebLog& Log, const std::vector<std::int32_t>& Shown)
{
    TIntegerList rows;
    for (const std::int32_t record : Shown)
        rows.Add(record);
    // One thread: the unit tests compare it with two, and a thread per input halved the runs.
    const std::optional<TLogStatistics> single = ComputeLogStatistics(Log, rows, {}, std::numeric_limits<std::int32_t>::max());
    Check(single.has_value() && !StatisticsJson(*single).empty(), "the figures are counted and written");
    if (!single->RequestsOverTime)
        return;
    const std::vector<TTimeBucket>& bars = single->RequestsOverTime->Buckets;
    Check(!bars.empty() && bars.size() <= static_cast<std::size_t>(MostBars), "at most MostBars bars");
    std::int64_t hits = 0;
    for (const TTimeBucket& bar : bars)
        for (const std::int64_t classHits : bar.Hits)
            hits += classHits;
    Check(hits == single->RecordsOf(StatsKey::RequestsOverTime), "the bars hold every record with a time");
}

void CheckFilter(const TWebLog& Log, const std::uint8_t* Data, std::size_t Size)
{
    // The boxes from the first byte; the keyword a slice of the input, so that it holds what the
    // log holds (status codes, addresses, "|", Chinese bytes, blanks).
    TFilterSettings settings;
    const std::uint8_t boxes = Size > 0 ? Data[0] : 0;
    settings.HideImage = (boxes & 1) != 0;
    settings.OnlySpider = (boxes & 2) != 0;
    settings.HideSpider = (boxes & 4) != 0;
    if (Size >= 4) {
        const std::size_t start = (std::size_t{Data[1]} << 8 | Data[2]) % Size;
        const std::size_t length = std::min<std::size_t>(Data[3] % 24, Size - start);
        settings.SearchText.assign(reinterpret_cast<const char*>(Data) + start, length);
        if ((boxes & 8) != 0)
            settings.SearchText.insert(0, (boxes & 16) != 0 ? "uri:" : "status:404 ");
        else if ((boxes & 16) != 0) // contains terms on one column: a needle group scans it
            settings.SearchText.insert(0, (boxes & 32) != 0 ? "-ua:bot ua:" : "uri:/ OR uri:");
    }

    const TWalk single = Walk(Log, settings, std::numeric_limits<std::int32_t>::max());
    const TWalk parallel = Walk(Log, settings, 2);
    Check(single.Refused == parallel.Refused, "both walks refuse the same search");
    Check(single.Shown == parallel.Shown, "two threads show the records one thread shows");
    Check(single.Progress == parallel.Progress, "two threads report the progress one thread reports");
    Check(std::is_sorted(single.Shown.begin(), single.Shown.end()) &&
              std::adjacent_find(single.Shown.begin(), single.Shown.end()) == single.Shown.end(),
          "shown records are in ascending order, each once");
    Check(single.Shown.empty() || (single.Shown.front() >= 0 && single.Shown.back() < Log.Count()),
          "shown records exist");
    Check(single.Progress.size() <= 19, "at most 19 progress calls");
    CheckStatistics(Log, single.Shown);
    int last = 0;
    for (const int value : single.Progress) {
        Check(value > last && value <= 19, "progress values rise from 1 to 19");
        last = value;
    }
}

void CheckLocalTime(const TWebLog& Log)
{
    // New York's rules, which need no zone files: a change to summer time and back each year.
    static const bool zoned = [] {
        ::setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
        ::tzset();
        return true;
    }();
    (void)zoned;
    if (Log.Count() > 20000) // the system's zone lookup per record would slow the large seeds
        return;
    // Each record's shown "YYYY-MM-DD HH:MM:SS", by the zone's offset at its instant.
    std::vector<std::string> shown(static_cast<std::size_t>(Log.Count()));
    std::string day, minute; // of the first record with an instant
    for (std::int32_t i = 0; i < Log.Count(); ++i) {
        const TLogRecord& record = *Log.GetRecord(i);
        const std::optional<std::int64_t> instant = LogInstant(record.Fields[colDate], record.Fields[colTime]);
        if (!instant)
            continue;
        std::string& text = shown[static_cast<std::size_t>(i)];
        text = FormatLogTime(*instant + LocalOffsetAt(*instant));
        if (day.empty() && ParseLogDate(text.substr(0, 10))) {
            day = text.substr(0, 10);
            minute = text.substr(11, 5);
        }
    }
    if (day.empty())
        return;
    const std::pair<std::string, std::string> terms[] = {{"date:" + day, day}, {"time:" + minute, " " + minute + ":"}};
    for (const auto& [text, part] : terms) {
        TFilterSettings settings;
        settings.SearchText = text;
        settings.Clock = TShownClock::Local();
        std::vector<std::int32_t> expected;
        for (std::int32_t i = 0; i < Log.Count(); ++i) {
            const std::string& when = shown[static_cast<std::size_t>(i)];
            if (!when.empty() && when.find(part) != std::string::npos)
                expected.push_back(i);
        }
        Check(Walk(Log, settings, std::numeric_limits<std::int32_t>::max()).Shown == expected,
              "a typed day or minute of the zone shows the records shown with it");
    }
}

// A column and a direction from the input; one thread from file order, two from the
// reverse (the result does not depend on the order the indices come in).
void CheckSort(const TWebLog& Log, const std::uint8_t* Data, std::size_t Size)
{
    const int column = Size > 4 ? Data[4] % FieldCount : colUriStem;
    const bool descending = Size > 5 && (Data[5] & 1) != 0;
    TIntegerList single, parallel;
    for (std::int32_t i = 0; i < Log.Count(); ++i) {
        single.Add(i);
        parallel.Add(Log.Count() - 1 - i);
    }
    TRecordSort one, two;
    one.SetParallelThreshold(std::numeric_limits<std::int32_t>::max());
    two.SetParallelThreshold(1);
    Check(one.Run(Log, column, descending, single) && two.Run(Log, column, descending, parallel),
          "a sort that is not stopped ends");
    const std::int32_t* sorted = single.Data();
    Check(std::equal(sorted, sorted + single.Count(), parallel.Data(), parallel.Data() + parallel.Count()),
          "two threads sort as one thread does");
    std::vector<std::int32_t> each(sorted, sorted + single.Count());
    std::sort(each.begin(), each.end());
    std::vector<std::int32_t> all(static_cast<std::size_t>(Log.Count()));
    std::iota(all.begin(), all.end(), 0);
    Check(each == all, "the sort keeps every record once");
    for (std::int32_t i = 1; i < single.Count(); ++i) {
        const int order = CompareRecords(Log, sorted[i - 1], sorted[i], column);
        Check((descending ? -order : order) < 0 || (order == 0 && sorted[i - 1] < sorted[i]),
              "the sort follows the column's order, ties in file order");
    }
}

// The input as a compressed file of one kind, made with libarchive's write side.
enum class TPacking { gzip, zstd, zip };

std::string Packed(const std::uint8_t* Data, std::size_t Size, TPacking Packing)
{
    std::string out(Size + Size / 8 + 4096, '\0'); // room for the worst a compressor does
    archive* writer = archive_write_new();
    Check(writer != nullptr, "libarchive makes a writer");
    switch (Packing) {
    case TPacking::gzip:
        archive_write_add_filter_gzip(writer);
        archive_write_set_format_raw(writer);
        break;
    case TPacking::zstd:
        archive_write_add_filter_zstd(writer);
        archive_write_set_format_raw(writer);
        break;
    case TPacking::zip:
        archive_write_set_format_zip(writer);
        break;
    }
    archive_write_set_bytes_per_block(writer, 0); // no padding after the data
    if (Packing != TPacking::zip) // the fastest level: small tables to set up for each input
        archive_write_set_filter_option(writer, nullptr, "compression-level", "1");
    std::size_t used = 0;
    Check(archive_write_open_memory(writer, out.data(), out.size(), &used) == ARCHIVE_OK, "the writer opens");
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, "u_ex160101.log");
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(Size));
    Check(archive_write_header(writer, entry) == ARCHIVE_OK, "the entry begins");
    Check(Size == 0 || archive_write_data(writer, Data, Size) == static_cast<la_ssize_t>(Size), "the data is written");
    Check(archive_write_close(writer) == ARCHIVE_OK, "the compressed form is complete");
    archive_entry_free(entry);
    archive_write_free(writer);
    out.resize(used);
    return out;
}

// Every field of every record with its file's encoding, and the declared columns: what two
// loads of one text must agree on.
std::vector<std::string> RecordTexts(const TWebLog& Log)
{
    std::vector<std::string> texts;
    std::string declared;
    for (int column = 0; column < FieldCount; ++column)
        declared += Log.HasField(column) ? '1' : '0';
    texts.push_back(declared);
    for (std::int32_t index = 0; index < Log.Count(); ++index) {
        std::string record(1, static_cast<char>('0' + static_cast<int>(Log.EncodingOf(index))));
        for (int column = 0; column < FieldCount; ++column) {
            record += '\t';
            record += Log.GetRecord(index)->Fields[column];
        }
        texts.push_back(std::move(record));
    }
    return texts;
}

// Gzipped, zstd-compressed and in a zip, the input loads to the records of its plain load.
// An input that is itself compressed is decoded once more inside each form, so there it is
// held against the input loaded as a file of a folder is, decoded; in a zip it is left out.
void CheckCompressedForms(const TWebLog& Plain, const std::uint8_t* Data, std::size_t Size)
{
    std::vector<std::string> plain = RecordTexts(Plain);
    const bool compressed = CompressionOf(Data, Size) == TCompression::cmStream;
    if (compressed) {
        const TMemoryFile input(Data, Size);
        TWebLog decoded;
        try {
            decoded.LoadFromFiles(std::vector<std::string>{input.Path()});
        } catch (const EWebLogError&) {
            // the records before the error are the ones to compare
        }
        plain = RecordTexts(decoded);
    }
    for (const TPacking packing : {TPacking::gzip, TPacking::zstd, TPacking::zip}) {
        const std::string packed = Packed(Data, Size, packing);
        const TMemoryFile file(reinterpret_cast<const std::uint8_t*>(packed.data()), packed.size());
        TWebLog store;
        try {
            store.LoadFromFiles(std::vector<std::string>{file.Path()});
        } catch (const EWebLogError&) {
            // a fields directive without names is a failure here, an error there: the same records
        }
        Check(RecordTexts(store) == plain || (compressed && packing == TPacking::zip),
              "a compressed log loads to the records of its plain text");
        CheckFieldViews(store);
    }
}


// The fields of every record and the declared columns, without the encodings: a followed
// file's encoding is judged on what was read first.
std::vector<std::string> RecordFields(const TWebLog& Log)
{
    std::vector<std::string> texts = RecordTexts(Log);
    for (std::size_t i = 1; i < texts.size(); ++i)
        texts[i].erase(0, 1);
    return texts;
}

// The text after a record's line is readable for the padding's length: its line ends in its
// block, which the padding follows.
void TouchPastLine(const TLogRecord& Record)
{
    const char* end = nullptr;
    for (int column = 0; column < FieldCount; ++column) {
        const std::string_view field = Record.Fields[column];
        if (!field.empty() && (end == nullptr || field.data() + field.size() > end))
            end = field.data() + field.size();
    }
    if (end == nullptr)
        return;
    while (*end != '\n' && *end != '\0')
        ++end;
    volatile char sink = 0;
    for (std::size_t i = 0; i < TFileText::Padding; ++i)
        sink = static_cast<char>(sink ^ end[i]);
}

// Loaded up to a line end, then followed while the rest is appended in two pieces: the records
// of the whole load. Inputs the follower does not take as they are (compressed ones, a Ctrl-Z
// that ends a text, a last line without its LF, a load that raised an error) are passed over.
void CheckFollowedPieces(const TWebLog& Whole, const std::uint8_t* Data, std::size_t Size)
{
    if (Size < 2 || Data[Size - 1] != '\n' || std::memchr(Data, 0x1A, Size) != nullptr ||
        CompressionOf(Data, Size) != TCompression::cmNone)
        return;
    const auto* newline = static_cast<const std::uint8_t*>(std::memchr(Data + Size / 3, '\n', Size - Size / 3));
    const std::size_t first = static_cast<std::size_t>(newline - Data) + 1;
    if (first >= Size)
        return;
    const std::size_t second = first + (Size - first) / 2;
    const TMemoryFile file(Data, first);
    TWebLog log;
    try {
        log.LoadFromFile(file.Path());
    } catch (const EWebLogError&) {
        return;
    }
    if (!log.BeginFollowing() || !log.AnyFollowed())
        return;
    for (const auto& [from, to] : {std::pair{first, second}, std::pair{second, Size}}) {
        file.Append(Data + from, to - from);
        log.ReadAppended();
        log.PublishAppended();
    }
    log.EndFollowing();
    for (std::int32_t index = 0; index < log.Count(); ++index)
        TouchPastLine(*log.GetRecord(index));
    // A file judged UTF-8 on its first lines stays so; the whole text may be judged GB18030, and
    // then a byte order mark that begins a line is text (it is left out in a UTF-8 file).
    if (log.Encoding() != Whole.Encoding())
        return;
    Check(RecordFields(log) == RecordFields(Whole), "a followed log gets the records of its whole load");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    static TWebLog store; // one store for every input, as a program keeps one
    const TMemoryFile file(Data, Size);
    bool loaded = false;
    try {
        loaded = store.LoadFromFile(file.Path());
    } catch (const EWebLogError&) {
        // a fields directive without names: the records before it stay and are checked
    }
    Check(store.FileError() == 0, "a memory file reads without error");
    if (loaded)
        Check(store.Count() > 0, "a load that says it read records has some");
    CheckFieldViews(store);
    CheckDecoding(store);
    CheckFilter(store, Data, Size);
    CheckSort(store, Data, Size);
    CheckLocalTime(store);
    CheckCompressedForms(store, Data, Size);
    CheckFollowedPieces(store, Data, Size);
    return 0;
}
