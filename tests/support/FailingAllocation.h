// SPDX-License-Identifier: MIT
#pragma once

// While one of these lives, every operator new on the thread that made it throws
// std::bad_alloc: memory running out exactly where a test wants it. The test program that
// uses it links FailingAllocation.cpp, which replaces the global operator new and delete.
class TFailingAllocation {
public:
    TFailingAllocation();
    ~TFailingAllocation();
    TFailingAllocation(const TFailingAllocation&) = delete;
    TFailingAllocation& operator=(const TFailingAllocation&) = delete;
};
