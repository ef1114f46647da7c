// SPDX-License-Identifier: MIT
#pragma once

#include <exception>
#include <functional>
#include <thread>

// How the core starts its helper threads. The usual start makes a std::jthread; tests put in
// one that fails the way the system does when it has no thread to give (system_error).
using THelperThreadStart = std::jthread (*)(std::function<void()> Work);

// Puts in Start and returns the start it replaces.
THelperThreadStart SetHelperThreadStart(THelperThreadStart Start);

// Work on a helper thread, its error kept for the caller. When no thread can be had the
// helper does not start (Started is false) and the caller does the work itself: an
// exception that left a thread would end the program, and a missing thread must not.
// Join waits and rethrows what Work threw; the destructor waits too, so the work never
// outlives what it reads, and drops an error only when the caller is already unwinding.
class THelperThread {
public:
    explicit THelperThread(std::function<void()> Work);
    ~THelperThread();
    THelperThread(const THelperThread&) = delete;
    THelperThread& operator=(const THelperThread&) = delete;

    bool Started() const { return FThread.joinable(); }
    void Join();
    // For work left running for good (a read that no stop reaches): the thread is never joined,
    // and this object must then never be freed.
    void Detach()
    {
        if (FThread.joinable())
            FThread.detach();
    }

private:
    std::exception_ptr FError;
    std::jthread FThread;
};

// Helper on a helper thread and Main on this one, or both here, Helper first, when no thread
// can be had. An error of Helper reaches the caller once both have ended.
template <typename THelper, typename TMain>
void RunOnTwoThreads(THelper&& Helper, TMain&& Main)
{
    THelperThread helper{std::function<void()>(Helper)};
    if (!helper.Started())
        Helper();
    Main();
    helper.Join();
}
