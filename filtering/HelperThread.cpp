// SPDX-License-Identifier: MIT
#include "HelperThread.h"

#include <atomic>
#include <system_error>

namespace {

// Starts helper threads through a replaceable function pointer and turns a failed start into an
// empty jthread.
std::jthread StartJThread(std::function<void()> Work) { return std::jthread(std::move(Work)); }

// Atomic, so that a start on one thread may overlap a swap on another.
std::atomic<THelperThreadStart> HelperThreadStart{StartJThread};

} // namespace

THelperThreadStart SetHelperThreadStart(THelperThreadStart Start) { return HelperThreadStart.exchange(Start); }

std::jthread TryStartHelperThread(std::function<void()> Work)
{
    try {
        return HelperThreadStart.load()(std::move(Work));
    } catch (const std::system_error&) {
        return {};
    }
}
