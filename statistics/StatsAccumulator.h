// SPDX-License-Identifier: MIT
#pragma once

#include "LogStatistics.h"
#include "StatsTables.h"
#include "text/RecentDateTime.h"

#include <array>
#include <barrier>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <stop_token>
#include <string_view>
#include <unordered_map>
#include <vector>

// What the statistics count of each distinct value. Hits and First (the record number of the
// value's first appearance in the log among the shown records: ties are broken by it, and
// the value's text and encoding are read from it) are common to all; counts fit 32 bits
// because records do. Kept small: a log may hold a million distinct URIs.
constexpr std::int32_t NeverShown = std::numeric_limits<std::int32_t>::max();

// The sc-bytes of a value's requests, kept one above the sum so that 0 says that none of
// them logged any: a log's header blocks may leave sc-bytes out, and a value whose records
// never logged it must not show 0 bytes. Saturates; then Sum is a lower bound.
class TByteSum {
public:
    void Add(std::uint64_t Bytes)
    {
        const std::uint64_t biased = FBiased == 0 ? 1 : FBiased;
        if (__builtin_add_overflow(biased, Bytes, &FBiased))
            FBiased = Saturated;
    }
    bool Logged() const { return FBiased != 0; }
    std::uint64_t Sum() const { return FBiased - 1; }
    bool AtLeast() const { return FBiased == Saturated; }

private:
    static constexpr std::uint64_t Saturated = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t FBiased = 0;
};

// A URI's slot is 32 bytes with its hash: half a cache line, never two, in the table probed
// most. The requests of a URI that logged no time-taken are counted in UntimedUris instead.
// The time-taken sum saturates at 2^64 - 1.
struct TUriCounts {
    std::int32_t Hits = 0;
    std::int32_t First = NeverShown;
    TByteSum BytesSent;
    std::uint64_t TimeTakenSum = 0;
};

struct TClientCounts { // client addresses and user agents
    std::int32_t Hits = 0;
    std::int32_t First = NeverShown;
    TByteSum BytesSent;
    bool Crawler = false; // user agents: IsSpider, worked out once per distinct agent
};

static_assert(sizeof(TTextTable<TUriCounts>::TSlot) == 32, "a URI's slot stays half a cache line");
static_assert(sizeof(TTextTable<TClientCounts>::TSlot) == 32, "a client's slot stays half a cache line");

// Referers, and the URIs of rare requests (404s, no time-taken), in tables of their own: few URIs have any, and every byte of the URI table's slots is paid a million times.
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
// Each figure is taken over the records that logged its columns with a value that reads as
// one: they are counted here, or summed from the tables at the end where that is cheaper.
class TStatsAccumulator {
public:
    // Time-taken values below this are counted in a histogram, larger ones per distinct value.
    // The histogram grows to the largest value met, so that a few records cost little.
    static constexpr std::size_t SmallTimeTaken = 1 << 16;
    // Status codes of three digits without a leading zero, by far the most, are counted by
    // their number; any other text that reads as a number in OddStatusHits.
    static constexpr int StatusCodeCount = 1000;

    // Clock: the zone of the time axis (MinuteHits, MinSecond, MaxSecond); the log's own by default.
    explicit TStatsAccumulator(const TWebLog& Log, TStatsPart Parts = spAllParts, TShownClock Clock = {});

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
    // spRequests. The records with a real date and time are those of MinuteHits, those with
    // a status that reads as a number those of StatusHits and OddStatusHits, and those with a
    // URI those of Uris: each is summed once at the end rather than counted per record.
    std::int64_t MinSecond = std::numeric_limits<std::int64_t>::max();
    std::int64_t MaxSecond = std::numeric_limits<std::int64_t>::min();
    std::unordered_map<std::int64_t, std::array<std::int64_t, StatusClassCount>> MinuteHits;
    std::array<std::int64_t, StatusCodeCount> StatusHits{};
    std::map<std::string_view, std::int64_t> OddStatusHits; // "0200", "20", "1000", ...
    std::array<std::int64_t, StatusClassCount> ClassHits{};
    std::int64_t BytesRecords = 0;
    std::uint64_t BytesSent = 0;
    std::vector<std::uint32_t> SmallTimes;
    std::unordered_map<std::uint64_t, std::int64_t> LargeTimes; // value: records
    std::int64_t TimeTakenCount = 0;
    std::int64_t UriRecordsNoStatus = 0;  // a URI, no status that reads as a number
    TTextTable<TUriCounts> Uris;
    TTextTable<THitCounts> NotFoundUris;
    TTextTable<THitCounts> UntimedUris; // only where the log declares time-taken
    // spClients. The loader stores a user agent of "-" as empty, so a record of a header
    // block without cs(User-Agent) cannot be told from one that logged none: the agent
    // figures are taken over every shown record (one without an agent is no crawler).
    std::int64_t CrawlerHits = 0;
    // The records with an address are those of ClientIPs; with a referer, those of Referers
    // and the "-" ones (a referer logged as none).
    std::int64_t VisitorRecords = 0; // an address and a real date
    std::int64_t DashReferers = 0;
    TTextTable<TClientCounts> ClientIPs;
    TTextTable<TClientCounts> UserAgents;
    TTextTable<THitCounts> Referers;
    THashSet Visitors;

private:
    struct TPending;
    void Prepare(const TLogRecord& Record, TPending& Item);
    void AddRequest(const TPending& Item, std::int32_t Record);
    void AddClient(const TPending& Item, std::int32_t Record);
    std::array<std::int64_t, StatusClassCount>& MinuteOf(std::int64_t Minute);
    void AddLargerTime(std::uint64_t Value);

    const TWebLog& FLog;
    TStatsPart FParts;
    THashText FHash;
    bool FCountUntimed = false;
    bool FShifted;
    TOffsetCache FOffsets;
    // Consecutive records nearly always share the day, and busy sites log many a second.
    TRecentDate FDate;
    TRecentTime FTime;
    std::int64_t FLastMinute = std::numeric_limits<std::int64_t>::min();
    std::array<std::int64_t, StatusClassCount>* FLastMinuteHits = nullptr;
};
