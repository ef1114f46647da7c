// SPDX-License-Identifier: MIT
// pelorin-bench-load: times pelorin-query --count against wc -l on one log file, so that
// the cost of a load can be read as a multiple of the cheapest possible pass over the file.
#include "Median.h"
#include "ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Parses the options, reads the log once, then runs both commands through RunChild: first once
// each untimed with output captured, for the line and record counts, then in alternating timed
// runs. Each timed run appends to the TSeries of its command, and PrintRow reduces a series to
// medians, extremes and rates. Parsing errors travel back as text and end with exit code 2; later
// failures go through Fail and end with 1. Results are printed only after every run has succeeded.
constexpr const char* Usage =
    "usage: pelorin-bench-load [--runs N] [--query PATH] LOGFILE\n"
    "\n"
    "Runs 'wc -l LOGFILE' and 'pelorin-query --count LOGFILE' N times each, in turn,\n"
    "with the file in the page cache, and prints wall times and peak memory.\n"
    "\n"
    "  --runs N      timed runs of each command (default 5)\n"
    "  --query PATH  the pelorin-query to time (default: the one of this build tree)\n"
    "  --help        print this text\n";

constexpr double MiB = 1024.0 * 1024.0;

struct TBenchOptions {
    // The usage text states this default as well, so the two must change together.
    int Runs = 5;
    std::string Query;
    std::string File;
    bool Help = false;
};

// An empty result means Error holds the reason, which main prints above the usage text. Arguments
// are taken in order, so a bad one before --help still fails.
std::optional<TBenchOptions> ParseOptions(int Argc, char** Argv, std::string& Error)
{
    TBenchOptions options;
    for (int i = 1; i < Argc; ++i) {
        const std::string_view arg = Argv[i];
        if (arg == "--help" || arg == "-h") {
            options.Help = true;
            return options;
        }
        if (arg == "--runs" || arg == "--query") {
            if (i + 1 >= Argc) {
                Error = std::string(arg) + " needs a value";
                return std::nullopt;
            }
            // Steps past the value, so the loop does not take it for the log file; a --query value
            // that starts with a dash is accepted as it stands.
            const std::string_view value = Argv[++i];
            if (arg == "--query") {
                options.Query = value;
                continue;
            }
            const char* const valueEnd = value.data() + value.size();
            const auto [end, error] = std::from_chars(value.data(), valueEnd, options.Runs);
            // "5x" reads as 5 but leaves end short of valueEnd; "0" and "-2" read whole and fail
            // the range test; a number too large for int sets error. At least one run is needed
            // because medians and extremes are taken from the recorded times.
            if (error != std::errc{} || end != valueEnd || options.Runs < 1) {
                Error = "--runs wants a positive integer, not " + std::string(value);
                return std::nullopt;
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            Error = "unknown option " + std::string(arg);
            return std::nullopt;
        } else if (!options.File.empty()) {
            Error = "only one LOGFILE may be given";
            return std::nullopt;
        } else {
            options.File = arg;
        }
    }
    if (options.File.empty()) {
        Error = "no LOGFILE given";
        return std::nullopt;
    }
    return options;
}

// In the build tree this program is bench/pelorin-bench-load and the tool is
// cli/pelorin-query; installed, the two would share a folder.
std::string DefaultQueryPath()
{
    char self[4096];
    // readlink writes no terminating zero, so the string below is built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return "pelorin-query";
    std::string folder(self, static_cast<std::size_t>(length));
    // Keeps the trailing slash: /b/bench/pelorin-bench-load becomes /b/bench/, and the path below
    // normalizes to /b/cli/pelorin-query.
    folder.erase(folder.rfind('/') + 1);
    const std::string inBuildTree = std::filesystem::path(folder + "../cli/pelorin-query").lexically_normal();
    const std::string besideThis = folder + "pelorin-query";
    // The tool beside this program is chosen only when it can be executed and the build-tree one
    // cannot; when neither can, the build-tree path is the one a failure message names.
    if (::access(inBuildTree.c_str(), X_OK) != 0 && ::access(besideThis.c_str(), X_OK) == 0)
        return besideThis;
    return inBuildTree;
}

// Reads the whole file once, so that every timed run finds it in the page cache; gives the
// bytes read, or nothing when the file cannot be read.
std::optional<std::uint64_t> ReadThrough(const std::string& File, std::string& Error)
{
    const int fd = ::open(File.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Error = File + ": " + std::strerror(errno);
        return std::nullopt;
    }
    constexpr std::size_t BlockBytes = std::size_t{1} << 20;
    const auto block = std::make_unique_for_overwrite<char[]>(BlockBytes);
    std::uint64_t total = 0;
    for (;;) {
        // May give fewer bytes than asked; only 0 marks the end of the file, and an interrupted
        // call is repeated.
        const ssize_t got = ::read(fd, block.get(), BlockBytes);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // Built before close, which may overwrite errno.
            Error = File + ": " + std::strerror(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        total += static_cast<std::uint64_t>(got);
    }
    ::close(fd);
    return total;
}

// The first unsigned number after Prefix in Text, as "total 123" or "  123 file" carry it.
std::optional<std::uint64_t> NumberAfter(std::string_view Text, std::string_view Prefix)
{
    // An empty Prefix matches at 0, which is how the output of wc is read: "  123 file" loses its
    // blanks and gives 123.
    const std::size_t at = Text.find(Prefix);
    if (at == std::string_view::npos)
        return std::nullopt;
    Text.remove_prefix(at + Prefix.size());
    while (!Text.empty() && Text.front() == ' ')
        Text.remove_prefix(1);
    std::uint64_t value = 0;
    // Stops at the first character that is no digit, so the file name after the count does no
    // harm; text without a digit here, or a number beyond 64 bits, gives no result.
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    if (error != std::errc{} || end == Text.data())
        return std::nullopt;
    return value;
}

// Puts a comma wherever the number of digits left is a multiple of three: 1234567 has 6 left at i
// = 1 and 3 at i = 4, giving 1,234,567.
std::string Grouped(std::uint64_t Value)
{
    const std::string digits = std::to_string(Value);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

// The timings of one command over all runs.
struct TSeries {
    std::string Label;
    std::vector<std::string> Argv;
    std::vector<double> Seconds;
    std::vector<double> UserSeconds;
    std::vector<double> SystemSeconds;
    long PeakRssKiB = 0;

    // Needs at least one recorded run, since an empty vector has no smallest element to point at;
    // the same holds for Max.
    double Min() const { return *std::min_element(Seconds.begin(), Seconds.end()); }
    double Max() const { return *std::max_element(Seconds.begin(), Seconds.end()); }
};

// Reports a failure; gives the exit code of a failed benchmark.
int Fail(const std::string& Message)
{
    std::fprintf(stderr, "pelorin-bench-load: %s\n", Message.c_str());
    return 1;
}

// Runs Series once more and records it; false (with a message) when the child failed.
bool RunOnce(TSeries& Series)
{
    const TChildRun run = RunChild(Series.Argv, false);
    if (!run.Succeeded()) {
        Fail(Series.Label + ": " + DescribeFailure(run));
        return false;
    }
    Series.Seconds.push_back(run.Seconds);
    Series.UserSeconds.push_back(run.UserSeconds);
    Series.SystemSeconds.push_back(run.SystemSeconds);
    Series.PeakRssKiB = std::max(Series.PeakRssKiB, run.PeakRssKiB);
    return true;
}

// Records is empty for wc, whose ns/record column then shows a dash. FileBytes must be above zero,
// as it divides the RSS ratio; Run refuses an empty file.
void PrintRow(const TSeries& Series, double FileBytes, std::optional<double> Records)
{
    const double median = Median(Series.Seconds);
    const double rssMiB = static_cast<double>(Series.PeakRssKiB) / 1024.0;
    char perRecord[32] = "-";
    // A median of 0.5 s over 2,000,000 records gives 250.0 ns each.
    if (Records && *Records > 0)
        std::snprintf(perRecord, sizeof perRecord, "%.1f", median * 1e9 / *Records);
    // Each "%8.3f s" takes ten columns, matching the %10s of the headings that Run prints.
    std::printf("%-22s %8.3f s %8.3f s %8.3f s %8.3f s %8.3f s %9.1f %10s %10.1f %8.3f\n",
                Series.Label.c_str(), median, Series.Min(), Series.Max(), Median(Series.UserSeconds),
                Median(Series.SystemSeconds), FileBytes / MiB / median, perRecord, rssMiB,
                rssMiB * MiB / FileBytes);
}

int Run(const TBenchOptions& Options)
{
    const std::string query = Options.Query.empty() ? DefaultQueryPath() : Options.Query;
    struct stat info {};
    if (::stat(Options.File.c_str(), &info) != 0)
        return Fail(Options.File + ": " + std::strerror(errno));
    if (info.st_size <= 0)
        return Fail(Options.File + ": the file is empty");
    const auto fileBytes = static_cast<double>(info.st_size);

    std::string error;
    const auto cacheStart = std::chrono::steady_clock::now();
    if (!ReadThrough(Options.File, error))
        return Fail(error);
    const double cacheSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - cacheStart).count();

    // Filled by position, so the order of the fields in TSeries matters.
    TSeries wc{"wc -l", {"wc", "-l", Options.File}, {}, {}, {}, 0};
    TSeries load{"pelorin-query --count", {query, "--count", Options.File}, {}, {}, {}, 0};

    // One untimed run of each gives the counts and brings both programs into the cache.
    const TChildRun lineRun = RunChild(wc.Argv, true);
    if (!lineRun.Succeeded())
        return Fail(wc.Label + ": " + DescribeFailure(lineRun));
    const TChildRun countRun = RunChild(load.Argv, true);
    if (!countRun.Succeeded())
        return Fail(query + ": " + DescribeFailure(countRun));
    // A missing line count only prints as a question mark, while a missing record count ends the
    // run, since ns/record and bytes per record rest on it.
    const auto lines = NumberAfter(lineRun.Output, "");
    const auto records = NumberAfter(countRun.Output, "total ");
    if (!records)
        return Fail(query + " printed no 'total N' line: " + countRun.Output);

    // Alternating the two spreads a drift in the machine's load over both series instead of one.
    // RunOnce has already reported a failure.
    for (int i = 0; i < Options.Runs; ++i)
        if (!RunOnce(wc) || !RunOnce(load))
            return 1;

    std::printf("file        %s\n", Options.File.c_str());
    std::printf("size        %s bytes (%.1f MiB)\n",
                Grouped(static_cast<std::uint64_t>(info.st_size)).c_str(), fileBytes / MiB);
    std::printf("lines       %s (wc -l)\n", lines ? Grouped(*lines).c_str() : "?");
    std::printf("records     %s (pelorin-query --count), %.1f bytes per record\n", Grouped(*records).c_str(),
                *records > 0 ? fileBytes / static_cast<double>(*records) : 0.0);
    std::printf("page cache  the file was read once before timing (%.2f s), then each command ran once\n"
                "            untimed; %d timed runs of each command, interleaved\n",
                cacheSeconds, Options.Runs);
    std::printf("query       %s\n\n", query.c_str());
    std::printf("%-22s %10s %10s %10s %10s %10s %9s %10s %10s %8s\n", "command", "median", "min", "max",
                "user", "sys", "MiB/s", "ns/record", "RSS MiB", "RSS/file");
    PrintRow(wc, fileBytes, std::nullopt);
    PrintRow(load, fileBytes, static_cast<double>(*records));
    // Medians of 0.45 s and 0.10 s print as 4.5x.
    std::printf("\nmedian pelorin-query / median wc -l: %.1fx\n", Median(load.Seconds) / Median(wc.Seconds));
    std::printf("wall times are medians, min and max of the runs; user and sys are the medians of the\n"
                "children's CPU times; RSS is the largest peak of any run\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string error;
    const auto options = ParseOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "pelorin-bench-load: %s\n%s", error.c_str(), Usage);
        return 2;
    }
    if (options->Help) {
        std::fputs(Usage, stdout);
        return 0;
    }
    return Run(*options);
}
