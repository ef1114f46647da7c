// SPDX-License-Identifier: MIT
// pelorin-bench-sort: loads a log once, then times sorts of the shown rows by every column,
// the way the window sorts after a header click, and a filter walk followed by a sort, the
// way it sorts again after every filter change.
//   pelorin-bench-sort [--runs N] [--column NAME] LOGFILE
//   pelorin-bench-sort [--runs N] --hostile [RECORDS]
// --column times the sorts by that column alone (a field name as in the header line), no walks.
// --hostile writes logs made to slow the sort into /tmp (RECORDS lines each, 4.4 million by
// default, beside a few of long texts), times every column of each, and removes them.
#include "BenchArguments.h"
#include "Median.h"
#include "Random.h"
#include "ScratchLog.h"
#include "filtering/FilterEngine.h"
#include "filtering/RecordSort.h"
#include "logstore/WebLog.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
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

// Whether "--hostile [RECORDS]" is among the arguments, taken out of them, with the count.
bool TakeHostileArgument(int& Argc, char** Argv, std::int32_t& Records)
{
    bool hostile = false;
    int kept = 1;
    for (int i = 1; i < Argc; ++i) {
        if (std::string(Argv[i]) == "--hostile") {
            hostile = true;
            if (i + 1 < Argc && std::isdigit(static_cast<unsigned char>(Argv[i + 1][0])))
                Records = std::max(1, std::atoi(Argv[++i]));
        } else {
            Argv[kept++] = Argv[i];
        }
    }
    Argc = kept;
    return hostile;
}

std::string TimeText(TRandom& Random)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", Random.Below(24), Random.Below(60), Random.Below(60));
    return text;
}

std::string TwentyDigits(TRandom& Random)
{
    return std::to_string(Random.Between(1000000000, 4000000000)) + std::to_string(Random.Between(1000000000, 4000000000));
}

// Letters in both cases at random: the same text once folded.
std::string MixedCase(std::string Text, TRandom& Random)
{
    for (char& ch : Text)
        if (ch >= 'a' && ch <= 'z' && Random.Below(2) == 0)
            ch = static_cast<char>(ch - ('a' - 'A'));
    return Text;
}

// Length random lower-case letters, the same for the same seed.
std::string Letters(std::size_t Length, std::uint64_t Seed)
{
    TRandom random(Seed);
    std::string text(Length, 'a');
    for (char& ch : text)
        ch = static_cast<char>('a' + random.Below(26));
    return text;
}

struct THostileLog {
    std::string Name;
    std::string Fields;                                   // the fields directive
    std::int32_t Lines;
    std::function<std::string(std::int32_t, TRandom&)> Line; // line i, without its LF
};

// Sorts every column the log declares, each way; prints the medians and what the sort counted.
void TimeHostileLog(const THostileLog& Log, int Runs)
{
    TScratchLog scratch;
    scratch.Write("#Fields: " + Log.Fields + "\n");
    TRandom random(7);
    std::string block;
    for (std::int32_t i = 0; i < Log.Lines; ++i) {
        block += Log.Line(i, random);
        block += '\n';
        if (block.size() > (1u << 20)) {
            scratch.Write(block);
            block.clear();
        }
    }
    scratch.Write(block);
    TWebLog store;
    if (!store.LoadFromFile(scratch.Close())) {
        std::printf("%s: loads no record\n", Log.Name.c_str());
        return;
    }
    std::printf("\n%s: %d records\n", Log.Name.c_str(), store.Count());
    std::printf("%-16s %10s %10s %12s %12s %12s\n", "sort by", "ascending", "descending", "keys/record",
                "bytes/byte", "compared/rec");
    TIntegerList all;
    for (std::int32_t i = 0; i < store.Count(); ++i)
        all.Add(i);
    for (int column = 0; column < FieldCount; ++column) {
        if (!store.HasField(column))
            continue;
        std::uint64_t bytes = 0;
        for (std::int32_t i = 0; i < store.Count(); ++i)
            bytes += store.GetRecord(i)->Fields[column].size();
        double medians[2];
        TSortWork work;
        for (const bool descending : {false, true}) {
            std::vector<double> seconds;
            for (int run = 0; run < Runs; ++run) {
                TIntegerList rows = all;
                TRecordSort sort;
                const auto start = TClock::now();
                sort.Run(store, column, descending, rows, [](int) {});
                seconds.push_back(SecondsSince(start));
                work = sort.Work();
            }
            medians[descending ? 1 : 0] = Median(seconds);
        }
        const auto records = static_cast<double>(store.Count());
        std::printf("%-16s %9.3fs %9.3fs %12.2f %12.2f %12.2f\n",
                    std::string(FieldNames[static_cast<std::size_t>(column)]).c_str(), medians[0], medians[1],
                    static_cast<double>(work.Keys) / records,
                    static_cast<double>(work.TextBytes) / std::max(1.0, static_cast<double>(bytes)),
                    static_cast<double>(work.Comparisons) / records);
    }
}

// Logs whose first keys decide nothing (no date, a date of "-", numbers of 20 digits), and
// texts that agree far once folded but not in their bytes.
int RunHostileSorts(int Runs, std::int32_t Records)
{
    std::printf("runs        %d per case, median\n", Runs);
    const std::vector<THostileLog> logs = {
        {"an old log without a date, 20-digit byte counts", "time c-ip cs-method cs-uri-stem sc-status sc-bytes",
         Records,
         [](std::int32_t, TRandom& Random) {
             return TimeText(Random) + " 10.0." + std::to_string(Random.Below(256)) + "." +
                    std::to_string(Random.Below(256)) + " GET /item/" + std::to_string(Random.Below(100000)) +
                    ".html " + (Random.Below(10) ? "200" : "404") + " " + TwentyDigits(Random);
         }},
        {"a date of -, one 20-digit byte count", "date time cs-uri-stem sc-bytes time-taken", Records,
         [](std::int32_t, TRandom& Random) {
             return "- " + TimeText(Random) + " /item/" + std::to_string(Random.Below(100000)) +
                    ".html 99999999999999999999 " + std::to_string(Random.Below(5000));
         }},
        {"65,000 referers of 4 KB in mixed case", "date time cs(Referer)", 65000,
         [text = "http://www.example.com/" + Letters(4096, 3)](std::int32_t, TRandom& Random) {
             return "2026-03-01 10:00:00 " + MixedCase(text, Random);
         }},
        {"200 fields of 256 KB in mixed case", "date time cs-uri-query", 200,
         [text = Letters(256 * 1024, 5)](std::int32_t, TRandom& Random) {
             return "2026-03-01 10:00:00 " + MixedCase(text, Random);
         }},
        {"3,000 URIs of 21 KB that part one step after another", "date time cs-uri-stem", 3000,
         [](std::int32_t Line, TRandom& Random) {
             std::string text(21000, 'a');
             text[static_cast<std::size_t>(7 * (2999 - Line))] = 'b';
             return "2026-03-01 10:00:00 /" + MixedCase(text, Random);
         }},
    };
    for (const THostileLog& log : logs)
        TimeHostileLog(log, Runs);
    std::printf("\npeak RSS    %.1f MiB\n", PeakMiB());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::int32_t hostileRecords = 4400000;
    if (TakeHostileArgument(argc, argv, hostileRecords)) {
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
        int runs = 3;
        for (int i = 1; i + 1 < argc; ++i)
            if (std::string(argv[i]) == "--runs")
                runs = std::max(1, std::atoi(argv[i + 1]));
        return RunHostileSorts(runs, hostileRecords);
    }
    const int onlyColumn = TakeColumnArgument(argc, argv);
    const std::optional<TBenchArguments> arguments = ParseBenchArguments(argc, argv, 5);
    if (!arguments || onlyColumn >= FieldCount) {
        std::fprintf(stderr, "usage: pelorin-bench-sort [--runs N] [--column NAME] LOGFILE\n"
                             "       pelorin-bench-sort [--runs N] --hostile [RECORDS]\n");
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

    std::printf("%-16s %10s %10s %10s %12s %12s\n", "sort by", "ascending", "descending", "ns/record", "keys/record",
                "bytes/record");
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
        // What the sort counted (descending, as ascending): keys made, and text read past them.
        const auto records = static_cast<double>(store.Count());
        std::printf("%-16s %9.3fs %9.3fs %10.1f %12.2f %12.2f\n",
                    std::string(FieldNames[static_cast<std::size_t>(column)]).c_str(), medians[0], medians[1],
                    medians[0] * 1e9 / records, static_cast<double>(sort.Work().Keys) / records,
                    static_cast<double>(sort.Work().TextBytes) / records);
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
