// SPDX-License-Identifier: MIT
// pelorin-bench-filter: loads a log once, then times filter runs over the records in
// memory, the way the window runs them after every click, beside `grep -ci` on the file.
// With --hostile it times the cases a visitor can make slow instead (HostileCases.h).
//   pelorin-bench-filter [--runs N] [--search TEXT] [--local-time] LOGFILE
//   pelorin-bench-filter [--runs N] --hostile [--agents N]
// With --search it times that search text instead of its own cases (given more than once,
// each text, side by side); with --local-time
// typed dates and times are read in the machine's zone, as the window's 本地时间 reads them.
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

double ProcessCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct TCase {
    const char* Name;
    TFilterSettings Settings;
};

const char* KindName(TSearchKind Kind, const std::string& Text)
{
    static const char* const names[] = {"none", "status", "date", "time", "method", "ip", "keyword"};
    return HasColumnTerm(Text) ? "expr" : names[Kind];
}

// Fifty terms that keep the usual traffic and leave out the rest: nearly every record passes
// them all, so every term is tested on nearly every record.
std::string FiftyTermExpression()
{
    return "-ua:SemrushBot -ua:AhrefsBot -ua:MJ12bot -ua:DotBot -ua:PetalBot -ua:YandexBot -ua:bingbot "
           "-ua:Bytespider -ua:GPTBot -ua:python-requests "
           "-uri:/wp-login.php -uri:/xmlrpc.php -uri:/.env -uri:/phpmyadmin -uri:/wp-admin/ -uri:/cgi-bin/ "
           "-uri:/.git/ -uri:/favicon.ico -uri:/robots.txt -uri:/sitemap.xml "
           "-ip:10.0.0.0/8 -ip:172.16.0.0/12 -ip:192.168.0.0/16 -ip:127.0.0.0/8 -ip:169.254.0.0/16 "
           "-ip:100.64.0.0/10 -ip:198.18.0.0/15 -ip:192.0.2.0/24 -ip:203.0.113.0/24 -ip:2001:db8::/32 "
           "-status:301 -status:302 -status:401 -status:403 -status:405 -status:408 -status:429 -status:502 "
           "-status:504 -status:505 "
           "-taken:>30000 -method:OPTIONS -method:PROPFIND -method:TRACE -method:CONNECT -time:03:00..03:05 "
           "-date:2026-02-28 -referer:casino -referer:viagra -query:UNION";
}

// Fifty pages, any of which a record may ask for.
std::string FiftyAlternatives()
{
    std::string text;
    for (int i = 0; i < 50; ++i)
        text += (i == 0 ? "uri:/news/2026/03/0" : " OR uri:/news/2026/03/0") + std::to_string(100 + 7 * i) + ".html";
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 7;
    std::string file;
    bool hostile = false;
    int agents = 200000;
    std::vector<std::string> searchTexts;
    bool localTime = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--agents" && i + 1 < argc)
            agents = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--hostile")
            hostile = true;
        else if (arg == "--search" && i + 1 < argc)
            searchTexts.push_back(argv[++i]);
        else if (arg == "--local-time")
            localTime = true;
        else
            file = arg;
    }
    if (hostile)
        return RunHostileCases(runs, agents);
    if (file.empty()) {
        std::fprintf(stderr, "usage: pelorin-bench-filter [--runs N] [--search TEXT] [--local-time] LOGFILE\n"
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
    std::vector<TCase> given;
    for (const std::string& text : searchTexts)
        given.push_back({"--search", {false, false, false, text}});
    const std::vector<TCase> own = {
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
        {"5xx, slow, no bot", {false, false, false, "status:5xx taken:>1000 -ua:bot"}},
        {"subnet", {false, false, false, "ip:66.249.0.0/16"}},
        {"time range", {false, false, false, "time:14:00..14:30"}},
        {"date and time range", {false, false, false, "when:\"2026-03-05 14:00\"..\"2026-03-05 14:30\""}},
        {"URI regular expression", {false, false, false, "uri:~^/(news|forum)/.*[0-9]+\\.(html|php)$"}},
        {"URI wildcard", {false, false, false, "uri:/news/*.html"}},
        {"50 terms", {false, false, false, FiftyTermExpression()}},
        {"50 alternatives", {false, false, false, FiftyAlternatives()}},
    };
    const std::vector<TCase>& cases = searchTexts.empty() ? own : given;

    std::printf("runs        %d per case, median; the first run of a crawler filter also works out the\n"
                "            crawler flag of every record, and is shown apart\n\n", runs);
    // cpu: the processor time of both threads of a run, per record, which a busy machine
    // disturbs less than the time on the clock.
    std::printf("%-24s %-8s %10s %10s %10s %10s %10s\n", "case", "kind", "shown", "median", "first", "ns/record",
                "cpu ns/rec");
    // Every case once first (a crawler filter's first run works out the flags), then the runs
    // go round the cases: a machine that is busy for a while slows every case alike, and the
    // ratios between cases hold.
    TFilterEngine engine;
    TIntegerList indices;
    struct TTimes {
        TSmartSearch Search;
        TFilterSettings Settings;
        double First = 0;
        int Shown = 0;
        std::vector<double> Seconds, CpuSeconds;
    };
    std::vector<TTimes> times(cases.size());
    const auto runCase = [&](std::size_t Case, bool First) {
        TTimes& t = times[Case];
        const auto start = TClock::now();
        const double cpuStart = ProcessCpuSeconds();
        t.Search = engine.Run(store, t.Settings, indices, [](int) {});
        const double took = SecondsSince(start);
        if (First) {
            t.First = took;
        } else {
            t.Seconds.push_back(took);
            t.CpuSeconds.push_back(ProcessCpuSeconds() - cpuStart);
        }
        t.Shown = indices.Count();
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        times[c].Settings = cases[c].Settings;
        if (localTime)
            times[c].Settings.Clock = TShownClock::Local();
        runCase(c, true);
    }
    for (int run = 0; run < runs; ++run)
        for (std::size_t c = 0; c < cases.size(); ++c)
            runCase(c, false);
    std::vector<double> medians;
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const TTimes& t = times[c];
        const double median = Median(t.Seconds);
        std::printf("%-24s %-8s %10d %9.3fs %9.3fs %10.1f %10.1f\n", cases[c].Name,
                    KindName(t.Search.Kind, cases[c].Settings.SearchText), t.Shown, median, t.First,
                    median * 1e9 / store.Count(), Median(t.CpuSeconds) * 1e9 / store.Count());
        medians.push_back(median);
    }

    const auto medianOf = [&](const char* Name) {
        for (std::size_t i = 0; i < cases.size(); ++i)
            if (std::string(cases[i].Name) == Name)
                return medians[i];
        return 0.0;
    };
    if (searchTexts.empty())
        std::printf("\n50 terms / free text: %.2f\n", medianOf("50 terms") / medianOf("free text"));

    std::vector<double> grepSeconds;
    for (int run = 0; run < runs; ++run)
        // Captured: GNU grep stops at the first match when its output is /dev/null.
        grepSeconds.push_back(RunChild({"grep", "-ci", word, file}, true).Seconds);
    std::printf("\ngrep -ci %s on the file: median %.3f s\n", word.c_str(), Median(grepSeconds));

    std::printf("peak RSS    %.1f MiB\n", PeakMiB());
    return 0;
}
