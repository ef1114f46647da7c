// SPDX-License-Identifier: MIT
#include "ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A tv_sec of 2 with a tv_usec of 500000 gives 2.5.
double Seconds(const timeval& Time)
{
    return static_cast<double>(Time.tv_sec) + static_cast<double>(Time.tv_usec) * 1e-6;
}

// Reads errno, so call it right after the failed call, before another library call can change it.
std::string SystemError(const char* What) { return std::string(What) + ": " + std::strerror(errno); }

// Between fork and exec only async-signal-safe calls are allowed: the argument vector is
// built before the fork, and a failed exec leaves with _exit.
[[noreturn]] void StartChild(char* const* Argv, int OutputFd)
{
    // The copy that dup2 makes on standard output lacks the close-on-exec flag, so it outlives the
    // exec, while OutputFd itself is closed by it.
    if (::dup2(OutputFd, STDOUT_FILENO) < 0)
        ::_exit(126);
    ::execvp(Argv[0], Argv);
    ::_exit(127);
}

} // namespace

TChildRun RunChild(const std::vector<std::string>& Argv, bool CaptureOutput)
{
    TChildRun run;
    std::vector<char*> argv;
    // The pointers lead into the caller's strings, which must stay alive and unchanged until the
    // fork. The cast only satisfies execvp's signature.
    for (const std::string& arg : Argv)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    int outputFd = -1;
    if (CaptureOutput) {
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
            run.Error = SystemError("pipe");
            return run;
        }
        outputFd = pipeFds[1];
    } else {
        outputFd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (outputFd < 0) {
            run.Error = SystemError("/dev/null");
            return run;
        }
    }

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0)
        StartChild(argv.data(), outputFd);
    // Saved because the close may overwrite errno. The parent has to give up its write end here:
    // while it stayed open, the read loop below would never see the end of the output.
    const int forkErrno = errno;
    ::close(outputFd);
    if (pid < 0) {
        if (CaptureOutput)
            ::close(pipeFds[0]);
        errno = forkErrno;
        run.Error = SystemError("fork");
        return run;
    }

    // The pipe is drained before the wait: a child with more output than the pipe holds would
    // block in its write and never exit.
    if (CaptureOutput) {
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            run.Output.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(pipeFds[0]);
    }

    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child, where getrusage with RUSAGE_CHILDREN would mix in
    // those reaped earlier. A signal that interrupts the wait only repeats it.
    while (::wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            run.Error = SystemError("wait4");
            return run;
        }
    }
    run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.PeakRssKiB = usage.ru_maxrss;
    run.UserSeconds = Seconds(usage.ru_utime);
    run.SystemSeconds = Seconds(usage.ru_stime);
    if (WIFEXITED(status)) {
        run.ExitCode = WEXITSTATUS(status);
        // 127 from the child itself means exec failed; a program that exits 127 is rare enough.
        run.Started = run.ExitCode != 127;
        if (!run.Started)
            run.Error = "cannot run " + Argv.front();
    } else if (WIFSIGNALED(status)) {
        // ExitCode keeps its -1 here, so Succeeded() is false for a killed child.
        run.Started = true;
        run.Signal = WTERMSIG(status);
    }
    return run;
}

std::string DescribeFailure(const TChildRun& Run)
{
    // Started is tested first because a failed start leaves Signal at 0 and would otherwise be
    // described by its exit code.
    if (!Run.Started)
        return Run.Error;
    if (Run.Signal != 0)
        return "killed by signal " + std::to_string(Run.Signal) + " (" + strsignal(Run.Signal) + ")";
    return "exit code " + std::to_string(Run.ExitCode);
}
