// SPDX-License-Identifier: MIT
#pragma once

#include "LogStatistics.h"
#include "StatsTables.h"

#include <array>
#include <barrier>
#include <cstdint>
#include <limits>
#include <optional>
#include <stop_token>
#include <unordered_map>
#include <vector>

// What the statistics count of each distinct value. Hits and First (the row of the shown
// list where the value first appears: ties are broken by it) are common to all; counts fit
// 32 bits because rows do. Kept small: a log may hold a million distinct URIs.
constexpr std::int32_t NeverShown = std::numeric_limits<std::int32_t>::max();

// A URI's slot is 32 bytes with its hash: half a cache line, never two, in the table probed
// most. The requests of a URI that logged no time-taken are counted in UntimedUris instead.
struct TUriCounts {
    std::int32_t Hits = 0;
    std::int32_t First = NeverShown;
    std::uint64_t BytesSent = 0;
    std::uint64_t TimeTakenSum = 0;
};

struct TClientCounts { // client addresses and user agents
    std::int32_t Hits = 0;
    std::int32_t First = NeverShown;
    std::uint64_t BytesSent = 0;
    bool Crawler = false; // user agents: IsSpider, worked out once per distinct agent
};

static_assert(sizeof(TTextTable<TUriCounts>::TSlot) == 32, "a URI's slot stays half a cache line");

// Referers, and the URIs of rare requests (404s, no time-taken), in tables of their own:
// few URIs have any, and every byte of the URI table's slots is paid a million times.
struct THitCounts {
    std::int32_t Hits = 0;
    std::int32_t First = NeverShown;
};

// The figures a pass counts. A large list is counted on two threads that split the
// figures between them rather than the rows: each reads every shown record but fills only
// its own tables, so every table is built once (no second copy, no merge), and each
// thread's cache misses fall on tables of its own.
enum TStatsPart : std::uint8_t {
    spRequests = 1, // statuses, bytes, time-taken, the span and its bars, URIs and their 404s
    spClients = 2,  // client addresses, user agents and crawlers, visitors, referers
    spAllParts = spRequests | spClients,
};

// The running counts of the shown rows, of the figures of Parts; the other figures stay
// empty. Nothing here grows with the number of records, only with the distinct values.
class TStatsAccumulator {
public:
    // Time-taken values below this are counted in a histogram, larger ones kept one by one.
    static constexpr std::size_t SmallTimeTaken = 1 << 16;
    static constexpr int StatusCodeCount = 1000;

    explicit TStatsAccumulator(const TWebLog& Log, TStatsPart Parts = spAllParts);

    // Counts rows [Begin, End) of Shown, which follow the rows counted so far; false when
    // Stop was requested on the way. Two passes over the same rows on two threads go in
    // Lockstep: each waits for the other every LockstepRows rows, so that the second to read
    // a record finds it in the shared cache, where apart they would each fetch the whole
    // log from memory. A pass leaves Lockstep however it ends, so the other never waits for
    // it in vain.
    static constexpr std::int32_t LockstepRows = 1 << 12;
    bool AddRows(const TIntegerList& Shown, std::int32_t Begin, std::int32_t End, const std::stop_token& Stop,
                 std::barrier<>* Lockstep = nullptr);

    std::int64_t Rows = 0;
    // spRequests
    std::int64_t MinSecond = std::numeric_limits<std::int64_t>::max();
    std::int64_t MaxSecond = std::numeric_limits<std::int64_t>::min();
    std::unordered_map<std::int64_t, std::array<std::int64_t, StatusClassCount>> MinuteHits;
    std::array<std::int64_t, StatusCodeCount> StatusHits{};
    std::array<std::int64_t, StatusClassCount> ClassHits{};
    std::uint64_t BytesSent = 0;
    std::vector<std::uint32_t> SmallTimes;
    std::vector<std::uint64_t> LargeTimes;
    std::int64_t TimeTakenCount = 0;
    TTextTable<TUriCounts> Uris;
    TTextTable<THitCounts> NotFoundUris;
    TTextTable<THitCounts> UntimedUris; // only where the log declares time-taken
    // spClients
    std::int64_t CrawlerHits = 0;
    TTextTable<TClientCounts> ClientIPs;
    TTextTable<TClientCounts> UserAgents;
    TTextTable<THitCounts> Referers;
    THashSet Visitors;

private:
    struct TPending;
    void Prepare(const TLogRecord& Record, TPending& Item);
    void AddRequest(const TPending& Item, std::int32_t Row);
    void AddClient(const TPending& Item, std::int32_t Row);
    std::array<std::int64_t, StatusClassCount>& MinuteOf(std::int64_t Minute);

    const TWebLog& FLog;
    TStatsPart FParts;
    bool FCountUntimed = false;
    // The last date read and its day number: consecutive records nearly always share it;
    // and the last time read, which busy sites log many times a second.
    std::string_view FLastDate;
    std::int64_t FLastDay = 0;
    bool FLastDayValid = false;
    std::string_view FLastTime;
    std::optional<std::int32_t> FLastTimeOfDay;
    std::int64_t FLastMinute = std::numeric_limits<std::int64_t>::min();
    std::array<std::int64_t, StatusClassCount>* FLastMinuteHits = nullptr;
};
