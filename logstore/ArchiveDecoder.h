// SPDX-License-Identifier: MIT
#pragma once

#include "ByteInput.h"
#include "FileText.h"
#include "LogSources.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

// Decodes a compressed log, or the file entries of a zip archive, on its own thread, each
// entry into a TFileText of its own, while the parser takes the texts in entry order (Take)
// and parses each one as it fills, so decoding and parsing use both cores. Entries come in
// the order they lie in the archive, whatever order they are taken in: each has its own
// text, so none waits for another.
//
// gzip goes through zlib (TGzipReader), which checks what each member ends with; bzip2, xz
// and zstd through libarchive (TStreamReader). Compressed data that decodes to compressed
// data (a .gz of a .gz, a gzipped zip entry) is decoded again; an archive inside an archive
// (a zip in a zip, a zip gzipped) is not read, and is named. A text that outgrows the room it was given goes on in a larger one
// (TFileText::ContinueIn), so the room is what the data needs, not all the memory there is.
class TArchiveDecoder {
public:
    TArchiveDecoder(const TLogSource& Source, TTextMemory Memory);
    ~TArchiveDecoder();
    TArchiveDecoder(const TArchiveDecoder&) = delete;
    TArchiveDecoder& operator=(const TArchiveDecoder&) = delete;

    // The entries Take serves: a zip's names in name order, or one unnamed entry.
    std::size_t EntryCount() const { return FSlots.size(); }
    const std::string& EntryName(std::size_t I) const { return FSlots[I].Name; }

    // Decodes everything; never throws (a failure ends decoding and is kept in Failures).
    void Run(std::stop_token Stop) noexcept;
    // Blocks until entry I has begun, and hands over its text (still filling); null when
    // the entry never comes (the archive ended or broke first, or it is not read). The
    // text must outlive Run.
    std::unique_ptr<TFileText> Take(std::size_t I);
    // Ends Run soon: the text being filled ends, no other one begins.
    void Abandon() { FAbandoned.store(true, std::memory_order_relaxed); }
    // Once Run has returned: what could not be read whole, named as the file column names
    // it (the path, and the entry after a colon), and whether the memory ran out.
    const std::vector<TLoadFailure>& Failures() const { return FFailures; }
    bool RanOutOfMemory() const { return FOutOfMemory; }

private:
    struct TSlot {
        std::string Name;
        std::uint64_t Bytes = 0; // the entry's size, 0 when unknown
        std::uint64_t Hint = 0;  // what the parser may expect
        std::unique_ptr<TFileText> Text;
        bool Begun = false;
        bool Taken = false;
    };
    void DecodeStream(std::stop_token Stop);
    void DecodeZip(struct archive* Reader, std::stop_token Stop);
    // Decodes one entry, stored or compressed once more, into Slot's text; false when
    // decoding cannot go on.
    bool DecodeEntry(TByteInput& Stored, TSlot& Slot, const std::string& Name, std::stop_token Stop);
    // Fills a new text for Slot from Input, in as many regions as it takes.
    TFileText::TStatus FillText(TByteInput& Input, TSlot& Slot, std::size_t Capacity, std::size_t Hint,
                                std::stop_token Stop);
    TFileText::TStatus FillRegions(TByteInput& Input, TFileText& First, std::size_t Capacity, std::stop_token Stop);
    std::size_t BoundedCapacity(std::size_t Wanted) const;
    void NoteFailure(const std::string& Name, const TInputFailure& Failure);
    void Begin(TSlot& Slot, std::unique_ptr<TFileText> Text);
    void EndAll();

    std::string FPath;
    bool FZip;
    TTextMemory FMemory;
    std::vector<TSlot> FSlots;
    std::atomic<bool> FAbandoned{false};
    std::vector<TLoadFailure> FFailures;
    bool FOutOfMemory = false;
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FEnded = false; // no further entry begins
};
