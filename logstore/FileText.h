// SPDX-License-Identifier: MIT
#pragma once

#include "PageBuffer.h"
#include "text/TextEncoding.h"

#include <atomic>
#include <cstdint>
#include <stop_token>
#include <string>

// The whole text of a log file in one buffer, read with plain reads: a log the server still
// writes can shrink or grow under a memory mapping, while a copy stays as it was read. A
// regular file is read up to the size it had when it was opened.
//
// Reading and parsing overlap: one thread calls Read, which publishes how many bytes are
// ready, and the parser follows behind with WaitBeyond. The buffer of a regular file is
// sized once and never moves, so the parser may read the published bytes while more arrive.
// A regular file of size 0 (as /proc and /sys report) is read like a pipe, to its end.
// Each block is checked for the end-of-file byte (Ctrl-Z) and for UTF-8 while it is still
// in the cache.
//
// A pipe, FIFO or device may block forever in open or read (a FIFO whose writer never
// comes or pauses). Such a file is opened without blocking and waited for with poll,
// together with a wake-up descriptor that Cancel and a stop request signal: a stop ends
// a read at once, whatever the source does. A regular file is read with plain reads and
// checks for a stop between blocks.
class TFileText {
public:
    // Bytes the buffer holds readable past the text, so that the scanners may load whole
    // vector registers at the end of the text.
    static constexpr std::size_t Padding = 64;

    enum class TStatus { Reading, Read, NotOpened, ReadFailed, OutOfMemory, Stopped };

    TFileText() = default;
    ~TFileText();
    TFileText(const TFileText&) = delete;
    TFileText& operator=(const TFileText&) = delete;

    // Opens the file and makes room for it: Reading on success, else NotOpened (see Error)
    // or OutOfMemory.
    TStatus Open(const std::string& FileName);
    // Reads to the end of the file, a Ctrl-Z, a failed read or a stop, then closes it.
    void Read(std::stop_token Stop);
    // Asks a Read running on another thread to end soon; wakes it if it waits for data.
    void Cancel();

    // Whether the buffer keeps its place while it fills: only then may Read run on another
    // thread than the parser.
    bool FixedSize() const { return FFixedSize; }
    struct TReady {
        std::size_t Bytes; // the bytes below this may be read (and changed) by the parser
        bool Finished;     // reading has ended: no more will come
    };
    // Blocks until more than Offset bytes are ready or reading has ended.
    TReady WaitBeyond(std::size_t Offset) const;
    // The size of a regular file when it was opened; for other files what has been read.
    std::size_t ExpectedSize() const { return FExpectedSize; }
    bool Finished() const { return (FProgress.load(std::memory_order_acquire) & FinishedBit) != 0; }

    // Valid once reading has ended.
    TStatus Status() const { return FStatus; }
    int Error() const { return FError; }                     // errno of a failed open or read
    std::uint64_t FirstUtf8Error() const { return FFirstUtf8Error; } // offset from the file start
    // The first bad UTF-8 sequence found so far (NoError while none), readable while reading
    // goes on. It is published before the bytes that revealed it: once WaitBeyond has handed
    // out Ready bytes, every bad sequence that starts more than 3 bytes before Ready is known.
    std::uint64_t Utf8ErrorSoFar() const { return FUtf8ErrorSoFar.load(std::memory_order_relaxed); }

    char* Data() { return FBuffer.Data(); }
    const char* Data() const { return FBuffer.Data(); }
    void Release();

    // Filling by a decoder instead of Read: one thread writes the text in place while the
    // parser follows. The buffer is one region of Capacity bytes, address space rather than
    // memory until it is written, so it never moves; a text that outgrows it ends with
    // OutOfMemory. ExpectedSize is a hint for the parser (0 when nothing is known).
    TStatus BeginFilling(std::size_t Capacity, std::size_t ExpectedSize);
    char* FillPosition() { return FBuffer.Data() + FFilled; }
    std::size_t FillRoom() const { return FBuffer.Capacity() - Padding - FFilled; }
    // Takes the Size bytes written at FillPosition; false once the text needs no more: a
    // Ctrl-Z ended it, or the parser called Cancel.
    bool Fill(std::size_t Size);
    // Ends the text (also after a Ctrl-Z or a Cancel) and gives back the unused region.
    void EndFilling(TStatus Status, int Error);

private:
    void Publish(std::size_t Ready, bool Finished);
    // Waits until FFd can be read or a stop is signalled; false on a stop.
    bool WaitReadable();

    TPageBuffer FBuffer;
    int FFd = -1;
    int FWakeFd = -1; // an eventfd that Cancel signals; only for files read like a pipe
    bool FFixedSize = false;
    std::size_t FExpectedSize = 0;
    // Bytes ready, with the top bit set once reading has ended: one atomic, so that a waiter
    // wakes for either change.
    static constexpr std::uint64_t FinishedBit = std::uint64_t{1} << 63;
    std::atomic<std::uint64_t> FProgress{0};
    std::atomic<bool> FCancel{false};
    std::atomic<std::uint64_t> FUtf8ErrorSoFar{TUtf8Validator::NoError};
    TStatus FStatus = TStatus::Reading;
    int FError = 0;
    std::uint64_t FFirstUtf8Error = TUtf8Validator::NoError;
    std::size_t FFilled = 0;
    TUtf8Validator FFillValidator;
};
