// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <thread>

// How the filter starts its helper threads. The usual start makes a std::jthread; tests put
// in one that fails the way the system does when it has no thread to give (system_error).
using THelperThreadStart = std::jthread (*)(std::function<void()> Work);

// Puts in Start and returns the start it replaces.
THelperThreadStart SetHelperThreadStart(THelperThreadStart Start);

// Work running on a helper thread, or an empty (not joinable) jthread when no thread can be
// had: the caller then does the work itself. Work must catch what it throws and hand it to
// the caller, since an exception that leaves a thread ends the program.
std::jthread TryStartHelperThread(std::function<void()> Work);
