// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <mutex>

// How the thread that gave a command waits while the command's work runs on a worker: the
// window keeps its event loop going (it repaints, and commands that arrive meanwhile are
// deferred), pelorin-query and the tests block. Wake may be called from any thread, and also
// before WaitForWake, which then returns at once.
class TWorkWaiter {
public:
    virtual ~TWorkWaiter() = default;
    virtual void WaitForWake() = 0;
    virtual void Wake() = 0;
};

// A waiter that blocks the calling thread.
class TBlockingWaiter final : public TWorkWaiter {
public:
    void WaitForWake() override
    {
        std::unique_lock<std::mutex> hold(FLock);
        FWoken.wait(hold, [this] { return FWake; });
        FWake = false;
    }
    void Wake() override
    {
        {
            const std::lock_guard<std::mutex> hold(FLock);
            FWake = true;
        }
        FWoken.notify_one();
    }

private:
    std::mutex FLock;
    std::condition_variable FWoken;
    bool FWake = false;
};
