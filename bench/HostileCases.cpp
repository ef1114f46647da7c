// SPDX-License-Identifier: MIT
#include "HostileCases.h"

#include "BenchArguments.h"
#include "HashFlood.h"
#include "Median.h"
#include "ScratchLog.h"
#include "filtering/FilterEngine.h"
#include "logstore/WebLog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double SecondsSince(TClock::time_point Start)
{
    return std::chrono::duration<double>(TClock::now() - Start).count();
}

// Agents of 920 bytes that agree in the length and in the 8-byte words at the start, the
// end, a third and two thirds of the way, and differ in a number at byte 100; one in three
// is a crawler by a fragment at byte 400.
std::string CollidingUserAgent(int Number)
{
    std::string agent(920, 'a');
    const std::string digits = std::to_string(10000000 + Number);
    agent.replace(100, digits.size(), digits);
    if (Number % 3 == 0)
        agent.replace(400, 9, "Googlebot");
    return agent;
}

double MedianLoad(TWebLog& Store, const std::string& Path, int Runs)
{
    std::vector<double> seconds;
    for (int run = 0; run < Runs; ++run) {
        const auto start = TClock::now();
        Store.LoadFromFile(Path);
        seconds.push_back(SecondsSince(start));
    }
    return Median(seconds);
}

// A fresh engine each run, so that each one works the crawler flags out anew.
double MedianFilter(const TWebLog& Store, const TFilterSettings& Settings, int Runs, std::int32_t& Shown)
{
    std::vector<double> seconds;
    for (int run = 0; run < Runs; ++run) {
        TFilterEngine engine;
        TIntegerList indices;
        const auto start = TClock::now();
        engine.Run(Store, Settings, indices);
        seconds.push_back(SecondsSince(start));
        Shown = indices.Count();
    }
    return Median(seconds);
}

void PrintCase(const char* Name, std::int32_t Shown, double Load, double Filter)
{
    std::printf("%-40s %9d %9.3fs %9.3fs %8.2f\n", Name, Shown, Load, Filter, Filter / Load);
    std::fflush(stdout);
}

} // namespace

int RunHostileCases(int Runs, int Agents)
{
    TWebLog store;
    std::printf("runs        %d per case, median\n\n", Runs);
    std::printf("%-40s %9s %10s %10s %8s\n", "case", "shown", "load", "filter", "ratio");
    std::fflush(stdout);

    {
        TScratchLog log;
        log.Write("#Fields: date time cs(User-Agent)\n");
        for (int i = 0; i < Agents; ++i)
            log.Write("2026-03-01 10:00:00 " + CollidingUserAgent(i) + "\n");
        const std::string& path = log.Close();
        const double load = MedianLoad(store, path, Runs);
        std::int32_t shown = 0;
        const double filter = MedianFilter(store, {false, true, false, ""}, Runs, shown);
        const std::string name = std::to_string(Agents) + " colliding agents, crawlers";
        PrintCase(name.c_str(), shown, load, filter);
    }
    // Agents whose unkeyed XXH3 hashes share the low 32 bits, the agent table's slot bits
    // (11.7 s where random agents took 0.09 s), beside random agents of the same bytes.
    const auto agentsCase = [&](const char* Kind, const std::vector<std::string>& Texts) {
        TScratchLog log;
        log.Write("#Fields: date time cs(User-Agent)\n");
        for (const std::string& agent : Texts)
            log.Write("2026-03-01 10:00:00 " + agent + "\n");
        const std::string& path = log.Close();
        const double load = MedianLoad(store, path, Runs);
        std::int32_t shown = 0;
        const double filter = MedianFilter(store, {false, true, false, ""}, Runs, shown);
        const std::string name = std::to_string(Agents) + " " + Kind + " agents, crawlers";
        PrintCase(name.c_str(), shown, load, filter);
    };
    agentsCase("XXH3-flooding", CraftFloodTexts(TFloodTarget::LowBits, static_cast<std::size_t>(Agents), 1));
    agentsCase("random", RandomTexts(static_cast<std::size_t>(Agents), 1));
    {
        TScratchLog log;
        log.Write("#Fields: cs-uri-stem\n/");
        log.Write(std::string(100u << 20, 'x'));
        log.Write("\n");
        const std::string& path = log.Close();
        const double load = MedianLoad(store, path, Runs);
        for (const std::size_t repeat : {std::size_t{1000}, std::size_t{10000}}) {
            std::int32_t shown = 0;
            const double filter = MedianFilter(store, {false, false, false, std::string(repeat, 'x') + "yx"}, Runs, shown);
            const std::string name = "100 MiB of x, x*" + std::to_string(repeat) + "+yx";
            PrintCase(name.c_str(), shown, load, filter);
        }
    }
    {
        // Contains terms on one column, a needle group, whose every pair the text holds: each
        // y stops the scan, and past its budget each needle is left to its own linear finder.
        TScratchLog log;
        log.Write("#Fields: cs-uri-stem\n/");
        const std::string run = std::string(50, 'x') + "y";
        for (std::size_t written = 0; written < (100u << 20); written += run.size())
            log.Write(run);
        log.Write("\n");
        const std::string& path = log.Close();
        const double load = MedianLoad(store, path, Runs);
        std::string terms;
        for (const std::size_t length : {1000, 2000, 3000})
            terms += "-uri:" + std::string(length, 'x') + "y ";
        std::int32_t shown = 0;
        const double filter = MedianFilter(store, {false, false, false, terms}, Runs, shown);
        PrintCase("100 MiB of (x*50+y), 3 x*1000n+y", shown, load, filter);
    }
    {
        // Patterns that make a backtracking engine take exponential or quadratic time on a
        // long run of one byte: RE2 stays linear in the field.
        TScratchLog log;
        log.Write("#Fields: cs-uri-stem\n/");
        log.Write(std::string(100u << 20, 'x'));
        log.Write("\n");
        const std::string& path = log.Close();
        const double load = MedianLoad(store, path, Runs);
        for (const char* pattern : {"uri:~(x+x+)+y", "uri:~^/(x|xx)*y$", "uri:*x*x*x*x*x*y"}) {
            std::int32_t shown = 0;
            const double filter = MedianFilter(store, {false, false, false, pattern}, Runs, shown);
            const std::string name = std::string("100 MiB of x, ") + pattern;
            PrintCase(name.c_str(), shown, load, filter);
        }
    }
    std::printf("peak RSS    %.1f MiB\n", PeakMiB());
    return 0;
}
