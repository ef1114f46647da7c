// SPDX-License-Identifier: MIT
// pelorin-microbench: the inner routines of a load and of the quick filters, on fields and
// files drawn by the log generator, so that their costs can be compared with each other.
#include "GeneratedLogFile.h"
#include "LogGenerator.h"
#include "logstore/Crawlers.h"
#include "logstore/RequestKind.h"
#include "logstore/WebLog.h"
#include "text/TextSearch.h"

#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t SampleCount = 4096;
constexpr double LoadFileMiB = 20;

// The log-store module, started once for all benchmarks and finished at exit.
// One store for the load benchmarks, as the programs keep one.
TWebLog& Store()
{
    static TWebLog store;
    return store;
}

TLogGeneratorOptions SampleOptions(TGeneratedEncoding Encoding)
{
    TLogGeneratorOptions options;
    options.Seed = 1;
    options.Encoding = Encoding;
    return options;
}

const std::vector<std::string>& UserAgents()
{
    static const std::vector<std::string> agents = [] {
        TLogGenerator generator(SampleOptions(TGeneratedEncoding::Utf8));
        std::vector<std::string> result;
        for (std::size_t i = 0; i < SampleCount; ++i)
            result.push_back(generator.SampleUserAgent());
        return result;
    }();
    return agents;
}

// URI stems as data lines have them, or only Chinese ones, in the byte form of Encoding.
const std::vector<std::string>& UriStems(TGeneratedEncoding Encoding, bool ChineseOnly)
{
    static std::map<std::pair<TGeneratedEncoding, bool>, std::vector<std::string>> cache;
    std::vector<std::string>& stems = cache[{Encoding, ChineseOnly}];
    if (stems.empty()) {
        TLogGenerator generator(SampleOptions(Encoding));
        for (std::size_t i = 0; i < SampleCount; ++i)
            stems.push_back(ChineseOnly ? generator.SampleChineseUriStem() : generator.SampleUriStem());
    }
    return stems;
}

// The generated logs the load benchmarks read, written on first use and removed at exit.
class TGeneratedLogs {
public:
    ~TGeneratedLogs()
    {
        for (const auto& [key, path] : FPaths) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    }

    const std::string* Get(TGeneratedEncoding Encoding, bool Crlf, std::string& Error)
    {
        const auto key = std::make_pair(Encoding, Crlf);
        if (const auto found = FPaths.find(key); found != FPaths.end())
            return &found->second;
        const std::string path = (std::filesystem::temp_directory_path() /
                                  ("pelorin-microbench-" + std::to_string(::getpid()) + "-" +
                                   (Encoding == TGeneratedEncoding::Utf8 ? "utf8" : "gb18030") +
                                   (Crlf ? "-crlf" : "") + ".log"))
                                     .string();
        TLogGeneratorOptions options = SampleOptions(Encoding);
        options.SizeBytes = static_cast<std::uint64_t>(LoadFileMiB * 1024 * 1024);
        options.Crlf = Crlf;
        TLogGenerator generator(options);
        if (!WriteGeneratedLog(generator, path, Error))
            return nullptr;
        return &FPaths.emplace(key, path).first->second;
    }

private:
    std::map<std::pair<TGeneratedEncoding, bool>, std::string> FPaths;
};

TGeneratedLogs& GeneratedLogs()
{
    static TGeneratedLogs logs;
    return logs;
}

// Case-insensitive search of a crawler name in every sampled user agent; most do not hold it.
void BM_PosText(benchmark::State& State)
{
    static constexpr std::array<std::string_view, 3> Needles = {"Googlebot", "Baiduspider", "slurp"};
    const std::string_view needle = Needles[static_cast<std::size_t>(State.range(0))];
    const auto& agents = UserAgents();
    for (auto _ : State) {
        TTextPos found = 0;
        for (const std::string& agent : agents)
            found += PosText(needle, agent, 0);
        benchmark::DoNotOptimize(found);
    }
    State.SetLabel(std::string(needle));
    State.SetItemsProcessed(State.iterations() * static_cast<std::int64_t>(agents.size()));
}
BENCHMARK(BM_PosText)->DenseRange(0, 2);

// The crawler test of the quick filters, on the generator's mix (about one agent in ten
// is a crawler's).
void BM_IsSpider(benchmark::State& State)
{
    const auto& agents = UserAgents();
    for (auto _ : State) {
        int crawlers = 0;
        for (const std::string& agent : agents)
            crawlers += IsSpider(agent) ? 1 : 0;
        benchmark::DoNotOptimize(crawlers);
    }
    State.SetItemsProcessed(State.iterations() * static_cast<std::int64_t>(agents.size()));
}
BENCHMARK(BM_IsSpider);

// Stems in either byte form: the test looks at single bytes whatever the encoding, so the
// Chinese ones (raw UTF-8 or GBK bytes) should cost no more than their length.
void BM_GetRequestKind(benchmark::State& State, TGeneratedEncoding Encoding, bool ChineseOnly)
{
    const auto& stems = UriStems(Encoding, ChineseOnly);
    for (auto _ : State) {
        unsigned kinds = 0;
        for (const std::string& stem : stems)
            kinds += GetRequestKind(stem);
        benchmark::DoNotOptimize(kinds);
    }
    State.SetItemsProcessed(State.iterations() * static_cast<std::int64_t>(stems.size()));
}
BENCHMARK_CAPTURE(BM_GetRequestKind, mix, TGeneratedEncoding::Utf8, false);
BENCHMARK_CAPTURE(BM_GetRequestKind, utf8_chinese, TGeneratedEncoding::Utf8, true);
BENCHMARK_CAPTURE(BM_GetRequestKind, gb18030_chinese, TGeneratedEncoding::Gb18030, true);

// A whole load of a generated log from the page cache: read, validate, split, classify.
void BM_LoadFromFile(benchmark::State& State, TGeneratedEncoding Encoding, bool Crlf)
{
    std::string error;
    const std::string* path = GeneratedLogs().Get(Encoding, Crlf, error);
    if (path == nullptr) {
        State.SkipWithError(error.c_str());
        return;
    }
    const auto fileBytes = static_cast<std::int64_t>(std::filesystem::file_size(*path));
    Store().LoadFromFile(*path); // warms the page cache and the allocator
    for (auto _ : State)
        benchmark::DoNotOptimize(Store().LoadFromFile(*path));
    const auto records = Store().Count();
    State.SetBytesProcessed(State.iterations() * fileBytes);
    State.SetItemsProcessed(State.iterations() * records);
    State.counters["records"] = static_cast<double>(records);
    State.counters["time/record"] = benchmark::Counter(static_cast<double>(records),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert,
                                                     benchmark::Counter::kIs1000);
    Store().Clear();
}
BENCHMARK_CAPTURE(BM_LoadFromFile, utf8, TGeneratedEncoding::Utf8, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadFromFile, gb18030, TGeneratedEncoding::Gb18030, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadFromFile, utf8_crlf, TGeneratedEncoding::Utf8, true)->Unit(benchmark::kMillisecond);

// One line of State.range(0) MiB: the line end is searched while the reader still fills the
// line, so a search that started again at the line start on every block would be quadratic.
void BM_LoadOneLongLine(benchmark::State& State)
{
    const auto lineBytes = static_cast<std::size_t>(State.range(0)) << 20;
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("pelorin-microbench-long-line-" + std::to_string(::getpid()) + ".log"))
                                 .string();
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << "#Fields: date cs-uri-stem\nd /";
        const std::string block(std::size_t{1} << 20, 'x');
        for (std::size_t written = 0; written < lineBytes; written += block.size())
            file << block;
        file << "\nd /b.gif\n";
        if (!file) {
            State.SkipWithError("cannot write the long-line log");
            return;
        }
    }
    Store().LoadFromFile(path); // warms the page cache
    for (auto _ : State)
        benchmark::DoNotOptimize(Store().LoadFromFile(path));
    State.SetBytesProcessed(State.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(path)));
    Store().Clear();
    std::filesystem::remove(path);
}
BENCHMARK(BM_LoadOneLongLine)->Arg(256)->Unit(benchmark::kMillisecond);

} // namespace
