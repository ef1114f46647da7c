// SPDX-License-Identifier: MIT
#pragma once

#include "BackgroundWork.h"
#include "FollowThread.h"
#include "logstore/LogSources.h"
#include "logstore/WebLog.h"

#include <exception>
#include <memory>
#include <vector>

// How a load ended. Failure is an error the load raised for the user (memory running out, a
// fields directive without names in a single file); the store keeps what was read before.
struct TLoadOutcome {
    bool Loaded = false;  // at least one record was read
    bool Stopped = false; // a stop (closing) ended it; the store is empty
    bool Abandoned = false; // closing left it running (see TBackgroundWork)
    std::exception_ptr Failure;
};

// The log a program has open: the store that owns the texts and records of the files it
// loaded, what the load was asked to read, and the worker that runs long work on the store.
// Everything that reads the store runs through this worker or is owned by a view of this
// session, which stops it first: the store is cleared or freed only when nothing reads it.
class TLogSession {
public:
    explicit TLogSession(TWorkWaiter& Waiter);
    ~TLogSession();
    TLogSession(const TLogSession&) = delete;
    TLogSession& operator=(const TLogSession&) = delete;

    const TWebLog& Store() const { return *FStore; }
    TBackgroundWork& Work() { return FWork; }
    // While a load runs the store belongs to the loader: nothing else may read it.
    bool Loading() const { return FLoading; }

    // Replaces the store's content with the files of Plan, read on the worker. The caller (a
    // view) has stopped everything that reads the store.
    TLoadOutcome Load(const TLoadPlan& Plan);
    // Empties the store.
    void Clear();
    // The plan of the last load (the files asked for, and those that could not be listed).
    const TLoadPlan& Plan() const { return FPlan; }

    // ---- Following: the store grows as its files are written.
    // Starts following the plain files of the last load, on a thread of the session (see
    // TFollowThread); in Folders (the folders that were opened) new log files are followed
    // from their start. Events are called on that thread. False when following cannot start
    // (no thread, no inotify, no room for the records to grow); then nothing is followed.
    // A load, a clear and the session's end stop following first.
    bool StartFollowing(std::vector<std::string> Folders, TFollowEvents Events);
    // Ends the follow thread: it wakes on its stop descriptor at once. One in a read that does
    // not return (a stalled share) is waited for at most TBackgroundWork::AbandonGrace and then
    // set aside: it tells nothing more, following cannot start again until it has ended, and a
    // load or a clear that comes first lets it go with the store and goes on with a new one.
    void StopFollowing();
    bool Following() const { return FFollower != nullptr; }
    // Publishes what the follow thread parsed (TWebLog::PublishAppended): for the view, while
    // nothing reads the store. Returns the count before.
    std::int32_t PublishAppended() { return FStore->PublishAppended(); }

private:
    // Held by pointer: a store that an abandoned load still writes into is let go, never freed.
    std::unique_ptr<TWebLog> FStore = std::make_unique<TWebLog>();
    TBackgroundWork FWork; // declared after the store: it ends first
    TLoadPlan FPlan;
    bool FLoading = false;
    // Before the store is emptied (Empty) or followed again: a follow thread set aside by
    // StopFollowing is done with, or let go with the store when Empty.
    void SettleStoppedFollower(bool Empty = true);

    std::unique_ptr<TFollowThread> FStopping; // asked to stop, still in a read
    std::unique_ptr<TFollowThread> FFollower; // declared last: it ends first
};
