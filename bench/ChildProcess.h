// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

// How one run of a child process went, as a benchmark wants to know it.
struct TChildRun {
    bool Started = false;     // fork and exec worked
    int ExitCode = -1;        // -1 when the child did not exit normally
    int Signal = 0;           // the signal that ended the child, or 0
    double Seconds = 0;       // wall time from before fork to after the child was reaped
    double UserSeconds = 0;   // CPU time of the child in user mode
    double SystemSeconds = 0; // and in the kernel (page faults and zeroing, reads)
    long PeakRssKiB = 0;      // ru_maxrss of the child alone
    std::string Output;       // its standard output, when captured
    std::string Error;        // why the run could not start

    bool Succeeded() const { return Started && ExitCode == 0; }
};

// Runs Argv (Argv[0] looked up in PATH) and waits for it. Its standard output goes to
// /dev/null unless CaptureOutput; its standard error stays the caller's.
TChildRun RunChild(const std::vector<std::string>& Argv, bool CaptureOutput);

// "exit code N", "killed by signal N" or the start error, for messages.
std::string DescribeFailure(const TChildRun &Run);
