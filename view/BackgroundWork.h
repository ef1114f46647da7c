// SPDX-License-Identifier: MIT
#pragma once

#include "WorkWaiter.h"
#include "base/Progress.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

// Runs a session's long work (a load, a filter walk, a sort, an export) one piece at a time
// on a worker thread while the calling thread waits through a TWorkWaiter; the progress the
// work reports is handed to the calling thread, value by value and in order. Work that
// cannot get a thread runs on the calling thread instead (the front stands still meanwhile).
//
// Closing: Abandon asks the running work to stop and shortens the wait to AbandonGrace. A
// read that no stop reaches (a stalled network share) must not keep a process without a
// window alive, and the work still writes into the store, which therefore must not be freed:
// after the grace the worker is left running and the abandon hook is called (the window saves
// its settings and ends the process at once).
class TBackgroundWork {
public:
    using TWork = std::function<void(std::stop_token Stop, const TProgress& Progress)>;
    using TThreadStart = std::function<std::thread(std::function<void()>)>;
    enum class TEnd { Ended, Abandoned };
    static constexpr std::chrono::milliseconds AbandonGrace{500};

    explicit TBackgroundWork(TWorkWaiter& Waiter);
    ~TBackgroundWork();
    TBackgroundWork(const TBackgroundWork&) = delete;
    TBackgroundWork& operator=(const TBackgroundWork&) = delete;

    // Runs Work and returns once it has ended, rethrowing what it threw; Progress is called on
    // this thread. Abandoned when the work was left running after Abandon.
    TEnd Run(const TWork& Work, const TProgress& Progress = {});
    bool Running() const { return FRunning; }
    // Any thread: asks the running work to stop.
    void RequestStop();
    // Closing: see the class comment. Later runs are stopped as they start.
    void Abandon();
    bool Abandoned() const { return FAbandoned.load(); }

    // Tests make the start fail (std::system_error) or hold the work back; by default a plain
    // std::thread.
    void SetThreadStart(TThreadStart Start) { FStartThread = std::move(Start); }
    // By default nothing: Run then returns Abandoned.
    void SetAbandonHook(std::function<void()> Hook) { FAbandonHook = std::move(Hook); }

private:
    struct TRun;

    TWorkWaiter& FWaiter;
    TThreadStart FStartThread;
    std::function<void()> FAbandonHook;
    std::mutex FRunLock;
    std::shared_ptr<TRun> FRun; // the work now running, shared with its thread; guarded by FRunLock
    bool FRunning = false;
    std::atomic<bool> FAbandoned{false};
};
