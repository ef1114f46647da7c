// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>

// The clock in which date and time terms read records and take typed dates and times. IIS
// writes UTC, and without an offset the terms read the log's own clock: a date term the
// date column, a time term the time column. With OffsetAt, a record's date and time are
// read together as a moment and moved by the offset (in seconds) in force at it, as a
// choice of the machine's zone would show them. OffsetAt is called from the walk's threads
// at once, so it must be safe to call so.
struct TSearchClock {
    std::function<std::int64_t(std::int64_t UtcSeconds)> OffsetAt;
};
