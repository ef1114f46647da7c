// SPDX-License-Identifier: MIT
#pragma once

#include "base/HelperThread.h"
#include "logstore/WebLog.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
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
// tells Ready. In Folders and the folders under them, also those made later, a new *.log
// file that appears is followed from its start.
class TFollowThread {
public:
    TFollowThread(TWebLog& Store, std::vector<std::string> Folders, TFollowEvents Events);
    ~TFollowThread(); // stops and joins
    TFollowThread(const TFollowThread&) = delete;
    TFollowThread& operator=(const TFollowThread&) = delete;

    // False when no thread, inotify or eventfd could be had: nothing is followed.
    bool Started() const { return FThread != nullptr && FThread->Started(); }
    void Stop();
    // Closing: asks the thread to stop and waits at most Grace for it. False when it is still
    // in a read that no stop reaches (a share that stalls): then it calls no event any more,
    // and the caller may leave this object and the store to it, never freed, as an abandoned
    // load is left.
    bool StopWithin(std::chrono::milliseconds Grace);
    // Leaves a thread that did not stop running for good: this object is then never freed.
    void Detach()
    {
        if (FThread)
            FThread->Detach();
    }

private:
    void Run();

    TWebLog& FStore;
    std::vector<std::string> FFolders;
    std::set<std::string> FListed; // the paths the load read or named as failures
    TFollowEvents FEvents;
    struct TEnd {
        std::mutex Lock;
        std::condition_variable Ended;
        bool Done = false;
    };
    std::shared_ptr<TEnd> FEnd = std::make_shared<TEnd>();
    std::atomic<bool> FMuted{false}; // abandoned: the events are no longer called
    int FInotify = -1;
    int FStopFd = -1;
    std::unique_ptr<THelperThread> FThread; // last: it ends before the rest goes
};
