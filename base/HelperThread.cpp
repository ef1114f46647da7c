// SPDX-License-Identifier: MIT
#include "HelperThread.h"

#include <atomic>
#include <system_error>
#include <utility>

namespace {

// Runs work on a jthread obtained through a replaceable start function, held in an atomic that the
// constructor reads once, and hands an exception of the work to the thread that joins.
std::jthread StartJThread(std::function<void()> Work) { return std::jthread(std::move(Work)); }

std::atomic<THelperThreadStart> HelperThreadStart{StartJThread};

} // namespace

THelperThreadStart SetHelperThreadStart(THelperThreadStart Start) { return HelperThreadStart.exchange(Start); }

THelperThread::THelperThread(std::function<void()> Work)
{
    try {
        FThread = HelperThreadStart.load()([this, Work = std::move(Work)] {
            try {
                Work();
            } catch (...) {
                FError = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        // no thread to be had: Started() says so and the caller does the work
    }
}

THelperThread::~THelperThread()
{
    if (FThread.joinable())
        FThread.join();
}

void THelperThread::Join()
{
    if (FThread.joinable())
        FThread.join();
    // Read only after the join, which orders it behind the helper's write; the exchange clears it,
    // so a second Join does not throw again.
    if (FError)
        std::rethrow_exception(std::exchange(FError, nullptr));
}
