// SPDX-License-Identifier: MIT
// pelorin-bench-many: times loading one log as one file, as ten files, gzipped and
// zstd-compressed, and a folder of small logs, beside the decompressors alone, all in one
// run, so that the cost of several files and of decoding can be read as ratios against their
// baselines; and sets the memory each load took beside what the load plan expected.
#include "ChildProcess.h"
#include "Median.h"
#include "logstore/LogSources.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* Usage =
    "usage: pelorin-bench-many [--runs N] [--work DIR] [--query PATH] LOGFILE\n"
    "\n"
    "Splits LOGFILE into ten files (each with the header), compresses it with gzip and zstd,\n"
    "and writes its first lines as 3000 small logs (once, kept in DIR, default LOGFILE.many),\n"
    "then times pelorin-query --count on each form and gzip -dc and zstd -dc alone, N runs of\n"
    "each, interleaved, and prints medians, peak memory and the ratios against the baselines,\n"
    "and the memory each load took (its peak less that of an empty load) beside the estimate\n"
    "of the load plan.\n";

constexpr double MiB = 1024.0 * 1024.0;

// One thing that is timed, with its results. main fills it by position, so the order of the fields
// must match the braces there. Argv.front() tells a load from a bare decompressor, and Argv.back()
// is the path whose load is also planned.
struct TSeries {
    std::string Label;
    std::vector<std::string> Argv;
    std::vector<double> Seconds;
    std::vector<double> CpuSeconds; // user and system time of the child
    // The largest peak over the timed runs, not a median; the untimed first run is left out.
    long PeakRssKiB = 0;
    // The :: is needed: inside the struct the plain name finds this member, not the free function.
    double Median() const { return ::Median(Seconds); }
    double CpuMedian() const { return ::Median(CpuSeconds); }
};

// Returns 1 so that main can report and leave in one statement; wrong usage returns 2 instead.
int Fail(const std::string& Message)
{
    std::fprintf(stderr, "pelorin-bench-many: %s\n", Message.c_str());
    return 1;
}

// Echoes the command to stderr, which keeps stdout for the report. Only an exit status of 0 counts
// as success.
bool Shell(const std::string& Command)
{
    std::fprintf(stderr, "  %s\n", Command.c_str());
    return std::system(Command.c_str()) == 0;
}

// Ten pieces of the log at line ends, each starting with the log's header lines, as the
// server writes one file a day.
bool Split(const std::string& File, const fs::path& Folder)
{
    std::ifstream in(File, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t headerEnd = 0;
    while (headerEnd < text.size() && text[headerEnd] == '#')
        headerEnd = text.find('\n', headerEnd) + 1;
    // A view into text, so text must stay unchanged while the pieces are written.
    const std::string_view header(text.data(), headerEnd);
    constexpr int pieces = 10;
    std::size_t begin = headerEnd;
    fs::create_directories(Folder);
    for (int i = 0; i < pieces; ++i) {
        std::size_t end = text.size();
        if (i + 1 < pieces) {
            // Multiplies before dividing, so rounding does not add up over the pieces. With a
            // header of 100 bytes and 1100 bytes in all, the first cut aims at 100 + 1000 * 1 / 10
            // = 200; if the next line end is at 230, the piece ends at 231, just past it.
            end = headerEnd + (text.size() - headerEnd) * static_cast<std::size_t>(i + 1) / pieces;
            end = text.find('\n', end) + 1;
        }
        char name[32];
        // Numbers run from 01 to 10. main looks for the tenth name to decide whether to split, so
        // the two must change together.
        std::snprintf(name, sizeof name, "u_ex1601%02d.log", i + 1);
        std::ofstream out(Folder / name, std::ios::binary);
        out.write(header.data(), static_cast<std::streamsize>(header.size()));
        out.write(text.data() + begin, static_cast<std::streamsize>(end - begin));
        if (!out)
            return false;
        // The next piece starts where this one ended, so no record is lost or written twice.
        begin = end;
    }
    return true;
}

// The log's header and its first lines as Count small files of two lines each, as a server
// with little traffic writes them.
bool WriteSmallFiles(const std::string& File, const fs::path& Folder, int Count)
{
    std::ifstream in(File, std::ios::binary);
    std::string header;
    std::string line;
    // peek leaves the character in the stream, so the first line that is not a header line is
    // still there for the first small file.
    while (in.peek() == '#' && std::getline(in, line))
        header += line + "\n";
    fs::create_directories(Folder);
    for (int i = 0; i < Count; ++i) {
        std::string text = header;
        // Reading goes on where the previous file stopped. Once the log runs out, the remaining
        // files hold the header alone, so there are Count files however short the log is.
        for (int j = 0; j < 2 && std::getline(in, line); ++j)
            text += line + "\n";
        char name[32];
        std::snprintf(name, sizeof name, "u_ex%05d.log", i);
        std::ofstream out(Folder / name, std::ios::binary);
        out << text;
        if (!out)
            return false;
    }
    return true;
}

std::string DefaultQueryPath()
{
    char self[4096];
    // readlink adds no terminating zero, hence the string is built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return "pelorin-query";
    const fs::path folder = fs::path(std::string(self, static_cast<std::size_t>(length))).parent_path();
    // For /build/bench/pelorin-bench-many this gives /build/cli/pelorin-query. The .. is resolved
    // in the text alone, without asking the file system.
    return (folder / "../cli/pelorin-query").lexically_normal().string();
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    std::string work;
    std::string query = DefaultQueryPath();
    std::string file;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if ((arg == "--runs" || arg == "--work" || arg == "--query") && i + 1 < argc) {
            const std::string value = argv[++i];
            // A value that is not a number leaves runs at its default; 0 or a negative number is
            // stored and refused after the loop.
            if (arg == "--runs")
                std::from_chars(value.data(), value.data() + value.size(), runs);
            else if (arg == "--work")
                work = value;
            else
                query = value;
        } else if (arg == "--help" || arg == "-h" || arg[0] == '-') {
            // An option that lacks its value also ends up here, since the branch above requires a
            // following argument. Asked-for help goes to stdout with status 0, anything else to
            // stderr with status 2.
            std::fputs(Usage, arg[0] == '-' && arg != "--help" && arg != "-h" ? stderr : stdout);
            return arg == "--help" || arg == "-h" ? 0 : 2;
        } else {
            file = arg;
        }
    }
    // At least one run is required because the report takes the median and the minimum of each
    // series.
    if (file.empty() || runs < 1) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const fs::path folder = work.empty() ? fs::path(file + ".many") : fs::path(work);
    const fs::path tenFiles = folder / "ten";
    const fs::path smallFiles = folder / "small";
    const std::string emptyLog = (folder / "empty.log").string();
    const std::string gz = (folder / "log.gz").string();
    const std::string zst = (folder / "log.zst").string();
    // Passing an error code makes a failed lookup count as a missing file instead of throwing.
    std::error_code ignored;
    // The pieces are written in order, so if the split stopped before the tenth, it is done again
    // on the next start. This step also creates the work folder that the later files need.
    if (!fs::exists(tenFiles / "u_ex160110.log", ignored) && !Split(file, tenFiles))
        return Fail("cannot split " + file);
    if (!fs::exists(smallFiles / "u_ex02999.log", ignored) && !WriteSmallFiles(file, smallFiles, 3000))
        return Fail("cannot write the small files");
    // A header without records: its load shows what the program itself takes, the base for the
    // memory table.
    if (!fs::exists(emptyLog, ignored))
        std::ofstream(emptyLog) << "#Fields: date time\n";
    // The output gets its final name only after gzip succeeded. A partial file under that name
    // would pass the existence test on the next start.
    if (!fs::exists(gz, ignored) && !Shell("gzip -c '" + file + "' > '" + gz + ".part' && mv '" + gz + ".part' '" + gz + "'"))
        return Fail("gzip failed");
    if (!fs::exists(zst, ignored) &&
        !Shell("zstd -q -c '" + file + "' > '" + zst + ".part' && mv '" + zst + ".part' '" + zst + "'"))
        return Fail("zstd failed");
    const double fileBytes = static_cast<double>(fs::file_size(file));

    // The labels are also the keys by which the ratios below find their series, so a renamed label
    // must be changed there too.
    std::vector<TSeries> series = {
        {"one file", {query, "--count", file}, {}, {}, 0},
        {"ten files", {query, "--count", tenFiles.string()}, {}, {}, 0},
        {"gzip -dc", {"gzip", "-dc", gz}, {}, {}, 0},
        {".gz", {query, "--count", gz}, {}, {}, 0},
        {"zstd -dc", {"zstd", "-dc", zst}, {}, {}, 0},
        {".zst", {query, "--count", zst}, {}, {}, 0},
        {"3000 small", {query, "--count", smallFiles.string()}, {}, {}, 0},
        {"empty log", {query, "--count", emptyLog}, {}, {}, 0},
    };
    for (TSeries& s : series) { // once untimed: the files and programs come into the cache
        const TChildRun run = RunChild(s.Argv, true);
        if (!run.Succeeded())
            return Fail(s.Label + ": " + DescribeFailure(run));
        if (s.Argv.front() == query)
            std::printf("%-10s %s", s.Label.c_str(), run.Output.substr(0, run.Output.find('\n') + 1).c_str());
    }
    for (int i = 0; i < runs; ++i) {
        // Going through all series in each round spreads a slow spell of the machine over them,
        // instead of charging it to one.
        for (TSeries& s : series) {
            const TChildRun run = RunChild(s.Argv, false);
            if (!run.Succeeded())
                return Fail(s.Label + ": " + DescribeFailure(run));
            s.Seconds.push_back(run.Seconds);
            s.CpuSeconds.push_back(run.UserSeconds + run.SystemSeconds);
            s.PeakRssKiB = std::max(s.PeakRssKiB, run.PeakRssKiB);
        }
    }

    std::printf("\nlog %s, %.1f MiB; %d timed runs of each, interleaved\n\n", file.c_str(), fileBytes / MiB, runs);
    std::printf("%-12s %10s %10s %10s %10s %10s\n", "load", "median", "min", "CPU", "RSS MiB", "RSS/text");
    // RSS/text divides by the size of the uncompressed log in every row, also for the compressed
    // forms and the small files.
    for (const TSeries& s : series)
        std::printf("%-12s %8.3f s %8.3f s %8.3f s %10.1f %10.2f\n", s.Label.c_str(), s.Median(),
                    *std::min_element(s.Seconds.begin(), s.Seconds.end()), s.CpuMedian(),
                    static_cast<double>(s.PeakRssKiB) / 1024.0, static_cast<double>(s.PeakRssKiB) * 1024.0 / fileBytes);
    // Returns a copy of the series. The label must exist, as the result of the search is
    // dereferenced directly.
    const auto find = [&](const char* Label) {
        return *std::find_if(series.begin(), series.end(), [&](const TSeries& S) { return S.Label == Label; });
    };
    const auto wall = [&](const char* Label) { return find(Label).Median(); };
    const auto cpu = [&](const char* Label) { return find(Label).CpuMedian(); };
    // The targets are only printed for the reader; no ratio changes the exit status.
    std::printf("\nratios of medians                  wall     CPU   target\n");
    std::printf("ten files / one file:            %6.2fx %6.2fx   1.1\n", wall("ten files") / wall("one file"),
                cpu("ten files") / cpu("one file"));
    std::printf(".gz / gzip -dc:                  %6.2fx %6.2fx   1.3\n", wall(".gz") / wall("gzip -dc"),
                cpu(".gz") / cpu("gzip -dc"));
    // The baseline is the sum of two medians: with 2.0 s for the plain file and 0.5 s for zstd
    // -dc, a .zst load of 2.5 s gives 1.00x. The .gz line above compares with the decompressor
    // alone.
    std::printf(".zst / (one file + zstd -dc):    %6.2fx %6.2fx   1.0\n",
                wall(".zst") / (wall("one file") + wall("zstd -dc")), cpu(".zst") / (cpu("one file") + cpu("zstd -dc")));
    std::printf("(CPU is the children's user and system time: on a busy machine it is steadier than wall time)\n");

    // What a load took: its peak less that of a load of nothing (the program itself).
    const double emptyKiB = static_cast<double>(find("empty log").PeakRssKiB);
    std::printf("\n%-12s %12s %12s %10s\n", "memory", "took MiB", "plan MiB", "took/plan");
    for (const TSeries& s : series) {
        // The decompressors have no load plan, and the empty log is itself the base that is
        // subtracted.
        if (s.Argv.front() != query || s.Label == "empty log")
            continue;
        // Peaks of 307200 KiB and 20480 KiB for the empty log give 280 MiB; against a plan of 250
        // MiB the last column shows 1.12, so above 1 the load took more than planned.
        const double took = (static_cast<double>(s.PeakRssKiB) - emptyKiB) / 1024.0;
        // The plan is made in this process, from the same path the child was given.
        const double planned = static_cast<double>(PlanLoad({s.Argv.back()}).NeededBytes) / MiB;
        std::printf("%-12s %12.1f %12.1f %10.2f\n", s.Label.c_str(), took, planned, took / planned);
    }
    return 0;
}
