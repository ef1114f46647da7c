// SPDX-License-Identifier: MIT
// pelorin-bench-filter: loads a log once, then times filter runs over the records in
// memory, the way the window runs them after every click, beside `grep -ci` on the file.
// With --hostile it times the cases a visitor can make slow instead (HostileCases.h).
//   pelorin-bench-filter [--runs N] LOGFILE
//   pelorin-bench-filter [--runs N] --hostile [--agents N]
#include "BenchArguments.h"
#include "Median.h"
#include "ChildProcess.h"
#include "HostileCases.h"
#include "filtering/FilterEngine.h"
#include "logstore/WebLog.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double SecondsSince(TClock::time_point Start)
{
    return std::chrono::duration<double>(TClock::now() - Start).count();
}

struct TCase {
    const char* Name;
    TFilterSettings Settings;
};

const char* KindName(TSearchKind Kind)
{
    static const char* const names[] = {"none", "status", "date", "time", "method", "ip", "keyword"};
    return names[Kind];
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 7;
    std::string file;
    bool hostile = false;
    int agents = 200000;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--agents" && i + 1 < argc)
            agents = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--hostile")
            hostile = true;
        else
            file = arg;
    }
    if (hostile)
        return RunHostileCases(runs, agents);
    if (file.empty()) {
        std::fprintf(stderr, "usage: pelorin-bench-filter [--runs N] LOGFILE\n"
                             "       pelorin-bench-filter [--runs N] --hostile [--agents N]\n");
        return 2;
    }

    TWebLog store;
    const auto loadStart = TClock::now();
    if (!store.LoadFromFile(file)) {
        std::fprintf(stderr, "pelorin-bench-filter: %s loads no record\n", file.c_str());
        return 1;
    }
    std::printf("file        %s\nrecords     %d, loaded in %.3f s\n", file.c_str(), store.Count(),
                SecondsSince(loadStart));
    const std::string someAddress(store.GetRecord(store.Count() / 2)->Fields[colClientIP]);
    const std::string someDate(store.GetRecord(store.Count() / 2)->Fields[colDate]);

    const std::string word = "Firefox";
    const TCase cases[] = {
        {"no filter", {false, false, false, ""}},
        {"hide resources", {true, false, false, ""}},
        {"only crawlers", {false, true, false, ""}},
        {"hide crawlers", {false, false, true, ""}},
        {"status 404", {false, false, false, "404"}},
        {"method POST", {false, false, false, "post"}},
        {"date", {false, false, false, someDate}},
        {"client IP", {false, false, false, someAddress}},
        {"free text", {false, false, false, word}},
        {"free text + resources", {true, false, false, word}},
        {"free text with |", {false, false, false, "|/news/"}},
    };

    std::printf("runs        %d per case, median; the first run of a crawler filter also works out the\n"
                "            crawler flag of every record, and is shown apart\n\n", runs);
    std::printf("%-24s %-8s %10s %10s %10s %10s\n", "case", "kind", "shown", "median", "first", "ns/record");
    TFilterEngine engine;
    TIntegerList indices;
    for (const TCase& c : cases) {
        std::vector<double> seconds;
        double first = 0;
        TSmartSearch search;
        for (int run = 0; run <= runs; ++run) {
            const auto start = TClock::now();
            search = engine.Run(store, c.Settings, indices, [](int) {});
            const double took = SecondsSince(start);
            if (run == 0)
                first = took;
            else
                seconds.push_back(took);
        }
        const double median = Median(seconds);
        std::printf("%-24s %-8s %10d %9.3fs %9.3fs %10.1f\n", c.Name, KindName(search.Kind), indices.Count(), median,
                    first, median * 1e9 / store.Count());
    }

    std::vector<double> grepSeconds;
    for (int run = 0; run < runs; ++run)
        // Captured: GNU grep stops at the first match when its output is /dev/null.
        grepSeconds.push_back(RunChild({"grep", "-ci", word, file}, true).Seconds);
    std::printf("\ngrep -ci %s on the file: median %.3f s\n", word.c_str(), Median(grepSeconds));

    std::printf("peak RSS    %.1f MiB\n", PeakMiB());
    return 0;
}
