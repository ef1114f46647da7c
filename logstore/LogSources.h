// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// How a log file is stored on disk, told by its first bytes rather than its name.
enum class TCompression : std::uint8_t {
    cmNone,   // plain text
    cmStream, // one compressed stream: gzip (one member or several), bzip2, xz, zstd
    cmZip,    // an archive whose entries are decoded one after another
};

// One file the store is asked to load.
struct TLogSource {
    std::string Path;
    TCompression Compression = TCompression::cmNone;
    std::uint64_t DiskBytes = 0;
    // The text size: exact for plain files and zip entries; for gzip the size its trailer
    // gives (the last member's only, and modulo 4 GiB); for bzip2, xz and zstd a guess.
    std::uint64_t ExpectedBytes = 0;
    std::vector<std::string> Entries; // a zip's file entries, in name order
    std::vector<std::uint64_t> EntryBytes;
};

// A file that could not be read, and why, in words for the user.
struct TLoadFailure {
    std::string FileName;
    std::string Cause;
    int Error = 0; // errno of a failed open or read, 0 for other causes
    bool BadHeader = false; // a fields directive without names; Cause is the whole message
};

// What a load will read: the log files named, a folder standing for the log files in it
// and its subfolders, all in the order of their paths (IIS names its daily logs so that
// this is the order of the days), and the memory they need against the memory available.
struct TLoadPlan {
    std::vector<TLogSource> Sources;
    std::vector<TLoadFailure> Failures; // paths that could not even be listed or opened
    std::uint64_t NeededBytes = 0;      // text plus records, estimated
    std::uint64_t AvailableBytes = 0;

    bool Fits() const { return NeededBytes <= AvailableBytes; }
};

TLoadPlan PlanLoad(const std::vector<std::string>& Paths);

// The newest files of Plan that fit in its available memory: the last ones in path order,
// taken back from the end while they fit. Failures are kept.
TLoadPlan NewestThatFit(const TLoadPlan& Plan);

// The memory a load can count on: MemAvailable of /proc/meminfo.
std::uint64_t AvailableMemory();
// Replaces where AvailableMemory gets its answer (tests); an empty function restores it.
void SetAvailableMemoryProbe(std::function<std::uint64_t()> Probe);

// Whether the folder listing takes a file of this name for a log: *.log, and the
// compressed kinds the loader reads (*.gz, *.bz2, *.xz, *.zst, *.zip).
bool HasLogFileName(const std::string& Name);
