// SPDX-License-Identifier: MIT
// pelorin-bench-stats: loads a log once, then times the statistics of the shown records, as
// the window computes them after every filter walk: all records, the records of a filter,
// and 10,000 records spread over the log. It also prints how much the peak memory grew.
// With --hostile it times logs whose user agents and referers a visitor crafted against an
// unkeyed hash (HashFlood.h) beside logs of random ones instead.
//   pelorin-bench-stats [--runs N] LOGFILE
//   pelorin-bench-stats [--runs N] --hostile [--texts N]
#include "BenchArguments.h"
#include "HashFlood.h"
#include "Median.h"
#include "ScratchLog.h"
#include "filtering/FilterEngine.h"
#include "logstore/WebLog.h"
#include "statistics/LogStatistics.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double SecondsSince(TClock::time_point Start)
{
    return std::chrono::duration<double>(TClock::now() - Start).count();
}

// The CPU time of the whole process: on a machine shared with other work, wall time alone
// says more about the neighbours than about the code.
double CpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Agents and referers whose unkeyed XXH3 hashes share the bits that choose a statistics
// table's segment and home slot (46 s where random ones took 0.16 s), beside random ones.
int RunHostileCases(int Runs, std::size_t Texts)
{
    std::printf("runs        %d per case, median\n\n", Runs);
    std::printf("%-44s %9s %10s %10s\n", "case", "records", "load", "statistics");
    const auto timeCase = [&](const char* Kind, const std::vector<std::string>& Agents,
                              const std::vector<std::string>& Referers) {
        TScratchLog log;
        log.Write("#Fields: date time c-ip cs(User-Agent) cs(Referer)\n");
        for (std::size_t i = 0; i < Texts; ++i)
            log.Write("2026-03-01 10:00:00 10.0.0.1 " + Agents[i] + " " + Referers[i] + "\n");
        TWebLog store;
        const auto loadStart = TClock::now();
        if (!store.LoadFromFile(log.Close()))
            return false;
        const double load = SecondsSince(loadStart);
        TIntegerList shown;
        for (std::int32_t i = 0; i < store.Count(); ++i)
            shown.Add(i);
        std::vector<double> seconds;
        for (int run = 0; run < Runs; ++run) {
            const auto start = TClock::now();
            ComputeLogStatistics(store, shown);
            seconds.push_back(SecondsSince(start));
        }
        const std::string name = std::to_string(Texts) + " " + Kind + " agents and referers";
        std::printf("%-44s %9d %9.3fs %9.3fs\n", name.c_str(), store.Count(), load, Median(seconds));
        std::fflush(stdout);
        return true;
    };
    const bool done = timeCase("XXH3-flooding", CraftFloodTexts(TFloodTarget::TopAndLowBits, Texts, 1),
                               CraftFloodTexts(TFloodTarget::TopAndLowBits, Texts, 2)) &&
                      timeCase("random", RandomTexts(Texts, 1), RandomTexts(Texts, 2));
    std::printf("peak RSS    %.1f MiB\n", PeakMiB());
    return done ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) != "--hostile")
            continue;
        int runs = 5;
        std::size_t texts = 200'000;
        for (int j = 1; j < argc; ++j) {
            const std::string arg = argv[j];
            if (arg == "--runs" && j + 1 < argc)
                runs = std::max(1, std::atoi(argv[++j]));
            else if (arg == "--texts" && j + 1 < argc)
                texts = static_cast<std::size_t>(std::max(1, std::atoi(argv[++j])));
        }
        return RunHostileCases(runs, texts);
    }
    const std::optional<TBenchArguments> arguments = ParseBenchArguments(argc, argv, 7);
    if (!arguments) {
        std::fprintf(stderr, "usage: pelorin-bench-stats [--runs N] LOGFILE\n"
                             "       pelorin-bench-stats [--runs N] --hostile [--texts N]\n");
        return 2;
    }
    const int runs = arguments->Runs;
    const std::string& file = arguments->File;

    TWebLog store;
    if (!store.LoadFromFile(file)) {
        std::fprintf(stderr, "pelorin-bench-stats: %s loads no record\n", file.c_str());
        return 1;
    }
    const std::int32_t total = store.Count();
    std::printf("file        %s\nrecords     %d\n", file.c_str(), total);

    struct TCase {
        const char* Name;
        TIntegerList Shown;
    };
    std::vector<TCase> cases;
    TFilterEngine engine;
    cases.push_back({"all records", {}});
    engine.Run(store, {false, false, false, ""}, cases.back().Shown);
    cases.push_back({"hide crawlers", {}});
    engine.Run(store, {false, false, true, ""}, cases.back().Shown);
    cases.push_back({"status 404", {}});
    engine.Run(store, {false, false, false, "404"}, cases.back().Shown);
    cases.push_back({"10,000 spread", {}});
    for (std::int32_t i = 0; i < 10'000; ++i)
        cases.back().Shown.Add(static_cast<std::int32_t>(static_cast<std::int64_t>(i) * total / 10'000));
    const double peakBefore = PeakMiB();

    std::printf("runs        %d per case, median (cpu: CPU time of both threads)\n\n", runs);
    std::printf("%-16s %10s %10s %10s %10s %10s %10s\n", "case", "shown", "median", "min", "cpu", "ns/shown",
                "visitors");
    for (const TCase& c : cases) {
        std::vector<double> seconds;
        std::vector<double> cpu;
        std::optional<TLogStatistics> stats;
        for (int run = 0; run < runs; ++run) {
            const auto start = TClock::now();
            const double cpuStart = CpuSeconds();
            stats = ComputeLogStatistics(store, c.Shown);
            seconds.push_back(SecondsSince(start));
            cpu.push_back(CpuSeconds() - cpuStart);
        }
        const double median = Median(seconds);
        std::printf("%-16s %10d %9.4fs %9.4fs %9.4fs %10.1f %10lld\n", c.Name, c.Shown.Count(), median,
                    *std::min_element(seconds.begin(), seconds.end()), Median(cpu),
                    median * 1e9 / std::max(1, c.Shown.Count()),
                    static_cast<long long>(stats->UniqueVisitors.value_or(-1)));
    }
    const double peakAfter = PeakMiB();
    std::printf("\npeak RSS    %.1f MiB after loading and filtering, %.1f MiB after the statistics:\n"
                "            %.2f bytes per record more\n",
                peakBefore, peakAfter, (peakAfter - peakBefore) * 1024 * 1024 / total);
    return 0;
}
