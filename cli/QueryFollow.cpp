// SPDX-License-Identifier: MIT
#include "QueryFollow.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// Prints log records as they arrive, driven by two descriptors that one poll loop waits on.
// TakeInterruptsAsEvents turns SIGINT and SIGTERM into the first; the session's Ready callback
// writes to the second, an eventfd, which wakes the loop to take in, write and flush the new
// records. NoteText words the session's notes for stderr. The signals must be blocked before
// following starts, and following must stop before the eventfd closes.
std::string NoteText(const TFollowNote& Note)
{
    switch (Note.Kind) {
    case TFollowNote::TKind::Reread: return Note.FileName + ": shrank or was replaced: read again from its start";
    case TFollowNote::TKind::Stopped:
        return Note.FileName + ": no longer followed" + (Note.Message.empty() ? "" : ": " + Note.Message);
    case TFollowNote::TKind::Disappeared: return Note.FileName + ": disappeared: no longer followed";
    case TFollowNote::TKind::OutOfMemory: return Note.Message.empty() ? "out of memory: following stopped" : Note.Message;
    }
    return Note.FileName;
}

struct TEventFd {
    int Fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ~TEventFd()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
};

} // namespace

int TakeInterruptsAsEvents()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    if (::pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0)
        return -1;
    // A blocked signal stays pending and makes this descriptor readable, where its default action
    // would end the process with output unflushed.
    return ::signalfd(-1, &signals, SFD_CLOEXEC);
}

bool FollowAndPrint(TLogView& View, const std::vector<std::string>& Paths, TRecordWriter& Out, int InterruptFd)
{
    const TEventFd ready;
    if (ready.Fd < 0 || InterruptFd < 0) {
        std::fprintf(stderr, "pelorin-query: cannot follow: %s\n", std::strerror(errno));
        return false;
    }
    std::vector<std::string> folders;
    for (const std::string& path : Paths) {
        std::error_code error;
        // The overload with an error code makes a path that cannot be examined count as no folder,
        // where the other would throw.
        if (std::filesystem::is_directory(path, error))
            folders.push_back(path);
    }
    TFollowEvents events;
    const int readyFd = ready.Fd;
    // Adds 1 to the eventfd's counter. Three calls before the loop wakes leave 3, which one read
    // takes and resets, so a burst costs one pass.
    events.Ready = [readyFd] {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(readyFd, &one, sizeof one);
    };
    events.Notes = [](const std::vector<TFollowNote>& Notes) {
        for (const TFollowNote& note : Notes)
            std::fprintf(stderr, "pelorin-query: %s\n", NoteText(note).c_str());
    };
    if (!View.Session().StartFollowing(folders, events)) {
        std::fprintf(stderr, "pelorin-query: cannot follow the files\n");
        return false;
    }
    while (true) {
        pollfd waits[2] = {{InterruptFd, POLLIN, 0}, {readyFd, POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (waits[0].revents != 0)
            break; // interrupted: what was printed is flushed, and that is the end
        // The counter is emptied before the records are taken in. A call to Ready after this read
        // wakes the loop again; with the opposite order its wake-up could be lost.
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = ::read(readyFd, &count, sizeof count);
        View.TakeInNewRecords();
        View.WriteNewRecords(Out);
        if (!Out.Flush()) {
            View.Session().StopFollowing();
            std::fprintf(stderr, "pelorin-query: cannot write the output: %s\n", std::strerror(Out.Error()));
            return false;
        }
    }
    // Ready writes to the descriptor that closes on return, so following ends first.
    View.Session().StopFollowing();
    return true;
}
