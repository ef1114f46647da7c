// SPDX-License-Identifier: MIT
#pragma once

#include "base/HelperThread.h"
#include "support/FailingAllocation.h"

#include <atomic>
#include <functional>
#include <system_error>
#include <thread>

// Helper thread starts that fail the way the system does, for the seam of HelperThread.h.

// How many starts NoThreadToBeHad refused: a test sees that the seam was asked.
inline std::atomic<int> RefusedThreadStarts{0};

inline std::jthread NoThreadToBeHad(std::function<void()>)
{
    ++RefusedThreadStarts;
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

// A real helper thread on which memory runs out at the first allocation (the test program
// links FailingAllocation.cpp).
inline std::jthread HelperWithoutMemory(std::function<void()> Work)
{
    return std::jthread([Work = std::move(Work)] {
        TFailingAllocation noMemory;
        Work();
    });
}

// Puts in a thread start for the life of a test.
class TThreadStartSwap {
public:
    explicit TThreadStartSwap(THelperThreadStart Start) : FPrevious(SetHelperThreadStart(Start)) {}
    ~TThreadStartSwap() { SetHelperThreadStart(FPrevious); }
    TThreadStartSwap(const TThreadStartSwap&) = delete;
    TThreadStartSwap& operator=(const TThreadStartSwap&) = delete;

private:
    THelperThreadStart FPrevious;
};
