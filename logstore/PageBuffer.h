// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

// A large private memory region for the log text and the record array. It is mapped
// anonymously and advised to use transparent huge pages: a gigabyte faulted in at 4 KiB
// pages costs a quarter of a million page faults, at 2 MiB pages five hundred. Growing it
// remaps the pages instead of copying them, so a growing region never needs twice its size.
// Failure to get memory is reported, never fatal: the loader turns it into an error.
class TPageBuffer {
public:
    TPageBuffer() = default;
    ~TPageBuffer();
    TPageBuffer(const TPageBuffer&) = delete;
    TPageBuffer& operator=(const TPageBuffer&) = delete;
    TPageBuffer(TPageBuffer&& Other) noexcept;
    TPageBuffer& operator=(TPageBuffer&& Other) noexcept;

    // Makes room for at least Bytes bytes, keeping the content; false when memory is short.
    bool Reserve(std::size_t Bytes);
    // Maps Bytes of address space for an empty buffer without committing memory to it: a
    // text whose size is known only when it has been decoded gets a region that never has to
    // move. Pages cost memory once they are written. Falls back to Reserve where the system
    // commits every mapping (strict overcommit).
    bool ReserveAddressSpace(std::size_t Bytes);
    // Moves the content (its pages, not a copy) to the start of a fresh reservation of Bytes
    // of address space, so that it can grow to Bytes without ever moving again; false, with
    // nothing changed, where no such reservation is to be had (strict overcommit).
    bool MoveIntoAddressSpace(std::size_t Bytes);
    // Gives back the pages beyond Bytes in place: the data never moves.
    void ShrinkTo(std::size_t Bytes);
    void Release();

    char* Data() const { return FData; }
    std::size_t Capacity() const { return FCapacity; }

private:
    char* FData = nullptr;
    std::size_t FCapacity = 0;
};
