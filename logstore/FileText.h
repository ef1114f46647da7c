// SPDX-License-Identifier: MIT
#pragma once

#include "MemoryBudget.h"
#include "PageBuffer.h"
#include "TextArena.h"
#include "text/TextEncoding.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>

// Where texts get their memory: the store's arena, shared by its texts, and the budget of
// its load. Either may be missing (a text on its own, as tests make): then the text maps
// its own buffer, and nothing is counted.
struct TTextMemory {
    TTextArena* Arena = nullptr;
    TMemoryBudget* Budget = nullptr;
};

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
// checks for a stop between blocks. A file found in a folder is never waited for: it must
// be a regular file, and one whose size says nothing must end without blocking (a link to
// /proc/kmsg must not hang a load); else it is NotRegular.
class TFileText {
public:
    // Bytes the buffer holds readable past the text, so that the scanners may load whole
    // vector registers at the end of the text.
    static constexpr std::size_t Padding = 64;

    enum class TStatus { Reading, Read, NotOpened, ReadFailed, OutOfMemory, Stopped, NotRegular };

    explicit TFileText(TTextMemory Memory = {}) : FMemory(Memory) {}
    ~TFileText();
    TFileText(const TFileText&) = delete;
    TFileText& operator=(const TFileText&) = delete;

    // Opens the file and makes room for it: Reading on success, else NotOpened (see Error),
    // OutOfMemory, or NotRegular for a file FromFolder that is no regular file.
    TStatus Open(const std::string& FileName, bool FromFolder = false);
    // Reads to the end of the file, a Ctrl-Z, a failed read or a stop, then closes it.
    void Read(std::stop_token Stop);
    // Asks a Read or a decoder running on another thread to end soon; wakes a Read that
    // waits for data. It reaches every text the file continues in.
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
    std::uint64_t FirstUtf8Error() const { return FFirstUtf8Error; } // offset from the text start
    // The first bad UTF-8 sequence found so far (NoError while none), readable while reading
    // or filling goes on. It is published before the bytes that revealed it: once WaitBeyond
    // has handed out Ready bytes, every bad sequence that starts more than 3 bytes before
    // Ready is known.
    std::uint64_t Utf8ErrorSoFar() const { return FUtf8ErrorSoFar.load(std::memory_order_relaxed); }

    char* Data() { return FData; }
    const char* Data() const { return FData; }
    void Release();

    // Filling by a decoder instead of Read: one thread writes the text in place while the
    // parser follows. The buffer is one region of Capacity bytes, address space rather than
    // memory until it is written, so it never moves. ExpectedSize is a hint for the parser
    // (0 when nothing is known).
    TStatus BeginFilling(std::size_t Capacity, std::size_t ExpectedSize);
    char* FillPosition() { return FData + FFilled; }
    std::size_t FillRoom() const { return FCapacity - Padding - FFilled; }
    // Takes the Size bytes written at FillPosition; false once the text needs no more: a
    // Ctrl-Z ended it, or the parser called Cancel.
    bool Fill(std::size_t Size);
    // Ends the text (also after a Ctrl-Z or a Cancel) and gives back the unused region.
    void EndFilling(TStatus Status, int Error);
    // A file that outgrows its region goes on in Next, a text that has begun filling with
    // room for more than UnfinishedBytes: the line being written moves there, and this text
    // ends at its last line end. Parsed records point into a text, so none ever moves.
    std::size_t UnfinishedBytes() const;
    void ContinueIn(std::unique_ptr<TFileText> Next);
    // Once reading has ended: the text the file goes on in, or null. Take hands it over.
    TFileText* Next() const { return FNext.get(); }
    std::unique_ptr<TFileText> TakeNext() { return std::move(FNext); }

private:
    void Publish(std::size_t Ready, bool Finished);
    // Waits until FFd can be read or a stop is signalled; false on a stop.
    bool WaitReadable();
    bool Cancelled() const { return FCancelFlag->load(std::memory_order_relaxed); }
    // Room for Bytes from the arena, or a buffer of this text's own.
    bool Place(std::size_t Bytes);

    TTextMemory FMemory;
    TPageBuffer FBuffer; // the text's own buffer, when it has one
    char* FData = nullptr;
    std::size_t FCapacity = 0;
    int FFd = -1;
    int FWakeFd = -1; // an eventfd that Cancel signals; only for files read like a pipe
    bool FFixedSize = false;
    bool FMustEnd = false; // found in a folder: read without waiting
    std::size_t FExpectedSize = 0;
    // Bytes ready, with the top bit set once reading has ended: one atomic, so that a waiter
    // wakes for either change.
    static constexpr std::uint64_t FinishedBit = std::uint64_t{1} << 63;
    std::atomic<std::uint64_t> FProgress{0};
    std::atomic<bool> FCancel{false};
    std::atomic<bool>* FCancelFlag = &FCancel; // the first text's, for every text of a file
    std::atomic<std::uint64_t> FUtf8ErrorSoFar{TUtf8Validator::NoError};
    TStatus FStatus = TStatus::Reading;
    int FError = 0;
    std::uint64_t FFirstUtf8Error = TUtf8Validator::NoError;
    std::size_t FFilled = 0;
    std::size_t FPublished = 0; // the most bytes ever handed to the parser
    TUtf8Validator FFillValidator;
    std::unique_ptr<TFileText> FNext;
};
