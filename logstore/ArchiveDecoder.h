// SPDX-License-Identifier: MIT
#pragma once

#include "FileText.h"
#include "LogSources.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

// Decodes a compressed log, or the file entries of a zip archive, through libarchive. Run
// decodes on its own thread, each entry into a TFileText of its own, while the parser takes
// the texts in entry order (Take) and parses each one as it fills, so decoding and parsing
// use both cores. Entries come in the order they lie in the archive, whatever order they
// are taken in: each has its own text, so none waits for another.
class TArchiveDecoder {
public:
    // TextLimit bounds a text whose size the archive does not tell.
    TArchiveDecoder(const TLogSource& Source, std::size_t TextLimit);
    ~TArchiveDecoder();
    TArchiveDecoder(const TArchiveDecoder&) = delete;
    TArchiveDecoder& operator=(const TArchiveDecoder&) = delete;

    // The entries Take serves: a zip's names in name order, or one unnamed entry.
    std::size_t EntryCount() const { return FSlots.size(); }
    const std::string& EntryName(std::size_t I) const { return FSlots[I].Name; }

    // Decodes everything; never throws (a failure ends decoding and is kept in Error).
    void Run(std::stop_token Stop) noexcept;
    // Blocks until entry I has begun, and hands over its text (still filling); null when
    // the entry never comes (the archive ended or broke first). The text must outlive Run.
    std::unique_ptr<TFileText> Take(std::size_t I);
    // Ends Run soon: the text being filled ends, no other one begins.
    void Abandon() { FAbandoned.store(true, std::memory_order_relaxed); }
    // Once Run has returned: why decoding ended before the last entry, or empty.
    const std::string& Error() const { return FError; }

private:
    struct TSlot {
        std::string Name;
        std::uint64_t Bytes = 0; // the entry's size, 0 when unknown
        std::uint64_t Hint = 0;  // what the parser may expect (a gzip trailer may be wrong)
        std::unique_ptr<TFileText> Text;
        bool Begun = false;
        bool Taken = false;
    };
    void Decode(struct archive* Reader, std::stop_token Stop);
    bool FillEntry(struct archive* Reader, TFileText& Text, std::stop_token Stop);
    void Begin(TSlot& Slot, std::unique_ptr<TFileText> Text);
    void EndAll();

    std::string FPath;
    bool FZip;
    std::size_t FTextLimit;
    std::vector<TSlot> FSlots;
    std::atomic<bool> FAbandoned{false};
    std::string FError;
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FEnded = false; // no further entry begins
};
