// SPDX-License-Identifier: MIT
// pelorin-bench-sort: loads a log once, then times sorts of the shown rows by every column,
// the way the window sorts after a header click, and a filter walk followed by a sort, the
// way it sorts again after every filter change.
//   pelorin-bench-sort [--runs N] [--column NAME] LOGFILE
// --column times the sorts by that column alone (a field name as in the header line), no walks.
#include "BenchArguments.h"
#include "Median.h"
#include "filtering/FilterEngine.h"
#include "filtering/RecordSort.h"
#include "logstore/WebLog.h"

#include <algorithm>
#include <cctype>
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

// The column named by "--column NAME", taken out of the arguments; -1 for every column.
int TakeColumnArgument(int& Argc, char** Argv)
{
    int column = -1;
    int kept = 1;
    for (int i = 1; i < Argc; ++i) {
        if (std::string(Argv[i]) == "--column" && i + 1 < Argc) {
            std::string name = Argv[++i];
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char Ch) { return std::tolower(Ch); });
            for (int field = 0; field < FieldCount; ++field)
                if (FieldNames[static_cast<std::size_t>(field)] == name)
                    column = field;
            if (column < 0)
                column = FieldCount; // an unknown name: the usage is printed
        } else {
            Argv[kept++] = Argv[i];
        }
    }
    Argc = kept;
    return column;
}

} // namespace

int main(int argc, char** argv)
{
    const int onlyColumn = TakeColumnArgument(argc, argv);
    const std::optional<TBenchArguments> arguments = ParseBenchArguments(argc, argv, 5);
    if (!arguments || onlyColumn >= FieldCount) {
        std::fprintf(stderr, "usage: pelorin-bench-sort [--runs N] [--column NAME] LOGFILE\n");
        return 2;
    }
    const int runs = arguments->Runs;
    const std::string& file = arguments->File;

    std::setvbuf(stdout, nullptr, _IOLBF, 0); // a slow case shows what came before it
    TWebLog store;
    if (!store.LoadFromFile(file)) {
        std::fprintf(stderr, "pelorin-bench-sort: %s loads no record\n", file.c_str());
        return 1;
    }
    TFilterEngine engine;
    TIntegerList all;
    engine.Run(store, {false, false, false, ""}, all);
    const double loadedPeak = PeakMiB();
    std::printf("file        %s\nrecords     %d\nruns        %d per case, median\n\n", file.c_str(), store.Count(),
                runs);

    std::printf("%-16s %10s %10s %10s\n", "sort by", "ascending", "descending", "ns/record");
    TRecordSort sort;
    TIntegerList rows;
    for (int column = 0; column < FieldCount; ++column) {
        if (onlyColumn >= 0 && column != onlyColumn)
            continue;
        double medians[2];
        for (const bool descending : {false, true}) {
            std::vector<double> seconds;
            for (int run = 0; run < runs; ++run) {
                rows = all; // every run starts from file order, as after a filter walk
                const auto start = TClock::now();
                sort.Run(store, column, descending, rows, [](int) {});
                seconds.push_back(SecondsSince(start));
            }
            medians[descending ? 1 : 0] = Median(seconds);
        }
        std::printf("%-16s %9.3fs %9.3fs %10.1f\n", std::string(FieldNames[static_cast<std::size_t>(column)]).c_str(),
                    medians[0], medians[1], medians[0] * 1e9 / store.Count());
    }
    const double sortedPeak = PeakMiB();

    if (onlyColumn < 0)
        std::printf("\n%-32s %10s %10s\n", "filter walk + sort", "walk", "walk+sort");
    struct TWalk {
        const char* Name;
        TFilterSettings Settings;
        int Column;
    };
    std::vector<TWalk> walks = {
        {"no filter, time-taken", {false, false, false, ""}, colTimeTaken},
        {"hide resources, date", {true, false, false, ""}, colDate},
        {"hide resources, user agent", {true, false, false, ""}, colUserAgent},
        {"hide resources, uri", {true, false, false, ""}, colUriStem},
    };
    if (onlyColumn >= 0)
        walks.clear();
    for (const auto& walk : walks) {
        std::vector<double> walkSeconds, bothSeconds;
        for (int run = 0; run < runs; ++run) {
            const auto start = TClock::now();
            engine.Run(store, walk.Settings, rows, [](int) {});
            walkSeconds.push_back(SecondsSince(start));
            sort.Run(store, walk.Column, false, rows, [](int) {});
            bothSeconds.push_back(SecondsSince(start));
        }
        std::printf("%-32s %9.3fs %9.3fs\n", walk.Name, Median(walkSeconds), Median(bothSeconds));
    }
    std::printf("\npeak RSS    %.1f MiB loaded, %.1f MiB after the sorts: %.1f bytes per record more\n", loadedPeak,
                sortedPeak, (sortedPeak - loadedPeak) * 1048576.0 / store.Count());
    return 0;
}
