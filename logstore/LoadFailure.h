// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

// Why a file could not be read whole, for the front to word in its own language; the
// detail (the system's or libarchive's words) comes second.
enum class TLoadFailureKind : std::uint8_t {
    lfUnreadable,    // could not be opened, listed or read: Error holds errno
    lfCutShort,      // compressed data that ends before its end
    lfDamaged,       // a damaged archive or compressed data: bad data, or a check value that does not match
    lfBadHeader,     // a fields directive without names
    lfNotRegular,    // found in a folder: not a regular file, or a file that never ends
    lfNestedArchive, // an archive or compressed file inside another one: not read
};

// A file that could not be read whole, and why. The records read from it before the
// failure stay in the store.
struct TLoadFailure {
    std::string FileName;
    std::string Cause; // the detail in words; for a bad header the whole message
    int Error = 0;     // errno of a failed open or read, 0 for other causes
    bool BadHeader = false; // a fields directive without names; Cause is the whole message
    TLoadFailureKind Kind = TLoadFailureKind::lfUnreadable;
};
