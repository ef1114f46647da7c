// SPDX-License-Identifier: MIT
#pragma once

#include "LoadFailure.h"

#include <cstddef>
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

// What the first bytes of a file (or of an archive's entry) say it holds.
TCompression CompressionOf(const unsigned char* Head, std::size_t Size);

// One file the store is asked to load.
struct TLogSource {
    std::string Path;
    TCompression Compression = TCompression::cmNone;
    std::uint64_t DiskBytes = 0;
    // The text size: exact for plain files and zip entries; for a compressed stream what its
    // first megabytes decode to, scaled to the whole file (gzip's trailer, the last member's
    // size modulo 4 GiB, settles it where it fits).
    std::uint64_t ExpectedBytes = 0;
    std::uint64_t ExpectedRecords = 0; // the data lines, from the first lines of the text
    std::vector<std::string> Entries; // a zip's file entries, in name order
    std::vector<std::uint64_t> EntryBytes;
    // Listed from a folder rather than named: it must be a regular file that ends (a link to
    // a FIFO or to /proc/kmsg is named as a failure, not waited for).
    bool FromFolder = false;
};

// What a load will read: the log files named, a folder standing for the log files in it
// and its subfolders, all in the order of their paths (IIS names its daily logs so that
// this is the order of the days), and the memory they need against the memory available.
// A file reached twice (named twice, through a link, or under two spellings of its path)
// is read once, by its first path: files are told apart by device and inode. Symbolic
// links to folders are followed once; a folder reached again (a loop) is not listed again.
struct TLoadPlan {
    std::vector<TLogSource> Sources;
    std::vector<TLoadFailure> Failures; // paths that could not even be listed or opened
    std::vector<std::string> Folders;   // the folders asked for: following picks up new logs there
    std::uint64_t NeededBytes = 0;      // text, records and what each file costs besides
    std::uint64_t AvailableBytes = 0;

    bool Fits() const { return NeededBytes <= AvailableBytes; }
};

TLoadPlan PlanLoad(const std::vector<std::string>& Paths);

// The newest files of Plan that fit in its available memory: the last ones in path order,
// taken back from the end while they fit. Failures are kept.
TLoadPlan NewestThatFit(const TLoadPlan& Plan);

// The memory loading Source takes, as PlanLoad counts it in NeededBytes.
std::uint64_t NeededFor(const TLogSource& Source);

// The memory a load can count on: MemAvailable of /proc/meminfo.
std::uint64_t AvailableMemory();
// Replaces where AvailableMemory gets its answer (tests); an empty function restores it.
void SetAvailableMemoryProbe(std::function<std::uint64_t()> Probe);

// Whether the folder listing takes a file of this name for a log: *.log, and the
// compressed kinds the loader reads (*.gz, *.bz2, *.xz, *.zst, *.zip).
bool HasLogFileName(const std::string& Name);
