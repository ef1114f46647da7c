// SPDX-License-Identifier: MIT
#pragma once

#include "base/HelperThread.h"
#include "logstore/WebLog.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

// What following tells its front, always on the follow thread: a front marshals both to its
// own thread. Ready: records were parsed and wait to be taken in (TLogView::TakeInNewRecords).
struct TFollowEvents {
    std::function<void()> Ready;
    std::function<void(const std::vector<TFollowNote>&)> Notes;
};

// The thread that reads what is appended to a followed store's files. It waits on inotify (the
// Linux system call: the core has no Qt) for changes in the folders of the followed files,
// and on an eventfd that Stop signals: idle following never wakes by itself. On a change it
// reads the new complete lines of the files named by the change (TWebLog::ReadAppended) and
// tells Ready. In Folders, a new *.log file that appears is followed from its start.
class TFollowThread {
public:
    TFollowThread(TWebLog& Store, std::vector<std::string> Folders, TFollowEvents Events);
    ~TFollowThread(); // stops and joins
    TFollowThread(const TFollowThread&) = delete;
    TFollowThread& operator=(const TFollowThread&) = delete;

    // False when no thread, inotify or eventfd could be had: nothing is followed.
    bool Started() const { return FThread != nullptr && FThread->Started(); }
    void Stop();

private:
    void Run();

    TWebLog& FStore;
    std::vector<std::string> FFolders;
    std::set<std::string> FListed; // the paths the load read or named as failures
    TFollowEvents FEvents;
    int FInotify = -1;
    int FStopFd = -1;
    std::unique_ptr<THelperThread> FThread; // last: it ends before the rest goes
};
