// SPDX-License-Identifier: MIT
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

// What a benchmark over one log is asked: how many timed runs, and the log.
struct TBenchArguments {
    int Runs;
    std::string File;
};

// "[--runs N] LOGFILE"; empty when no log is named.
inline std::optional<TBenchArguments> ParseBenchArguments(int Argc, char** Argv, int DefaultRuns)
{
    TBenchArguments arguments{DefaultRuns, {}};
    for (int i = 1; i < Argc; ++i) {
        const std::string arg = Argv[i];
        if (arg == "--runs" && i + 1 < Argc)
            arguments.Runs = std::max(1, std::atoi(Argv[++i]));
        else
            arguments.File = arg;
    }
    if (arguments.File.empty())
        return std::nullopt;
    return arguments;
}

// The peak resident memory of this process so far.
inline double PeakMiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}
