// SPDX-License-Identifier: MIT
// libFuzzer target: loads the input as a log through TWebLog::LoadFromFile, as pelorin-query
// does, checks what must hold for every log, and runs the filter with boxes and a keyword taken
// from the input, once on one thread and once on two.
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
//   text is often made an expression (a column term in front of the slice), and an expression
//   the parser refuses is refused by both walks alike, before any record is tested.
#include "filtering/FilterEngine.h"
#include "logstore/FileText.h"
#include "logstore/WebLog.h"
#include "text/Gb18030Converter.h"
#include "text/TextEncoding.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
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
    int last = 0;
    for (const int value : single.Progress) {
        Check(value > last && value <= 19, "progress values rise from 1 to 19");
        last = value;
    }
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
    return 0;
}
