// SPDX-License-Identifier: MIT
// pelorin-bench-stats: loads a log once, then times the statistics of the shown records, as
// the window computes them after every filter walk: all records, the records of a filter,
// and 10,000 records spread over the log. It also prints how much the peak memory grew.
//   pelorin-bench-stats [--runs N] LOGFILE
#include "BenchArguments.h"
#include "Median.h"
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

} // namespace

int main(int argc, char** argv)
{
    const std::optional<TBenchArguments> arguments = ParseBenchArguments(argc, argv, 7);
    if (!arguments) {
        std::fprintf(stderr, "usage: pelorin-bench-stats [--runs N] LOGFILE\n");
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
