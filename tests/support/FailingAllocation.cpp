// SPDX-License-Identifier: MIT
#include "support/FailingAllocation.h"

#include <cstdlib>
#include <new>

namespace {

thread_local int FailingScopes = 0;

void* Allocate(std::size_t Size)
{
    if (FailingScopes > 0)
        throw std::bad_alloc();
    if (void* memory = std::malloc(Size == 0 ? 1 : Size))
        return memory;
    throw std::bad_alloc();
}

} // namespace

TFailingAllocation::TFailingAllocation() { ++FailingScopes; }
TFailingAllocation::~TFailingAllocation() { --FailingScopes; }

// The plain forms only: each allocates with malloc and frees with free, so that the pairs
// stay matched under AddressSanitizer.
void* operator new(std::size_t Size) { return Allocate(Size); }
void* operator new[](std::size_t Size) { return Allocate(Size); }
void operator delete(void* Memory) noexcept { std::free(Memory); }
void operator delete[](void* Memory) noexcept { std::free(Memory); }
void operator delete(void* Memory, std::size_t) noexcept { std::free(Memory); }
void operator delete[](void* Memory, std::size_t) noexcept { std::free(Memory); }
