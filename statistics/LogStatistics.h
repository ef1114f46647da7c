// SPDX-License-Identifier: MIT
#pragma once

#include "logstore/RecordIndexList.h"
#include "logstore/WebLog.h"

#include <array>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// What the shown records say at a glance: the figures of the statistics panel and of
// pelorin-query --stats. A figure whose columns the log does not declare stays empty and is
// named in LeftOut with those columns; one whose columns are declared but hold no value in
// the shown records (no time-taken among none shown) is empty too, and not in LeftOut.
// Every share is of the shown records. Texts are the log's bytes, in its encoding.

// Status classes of the bars and the shares: 2xx, 3xx, 4xx, 5xx, and the rest (1xx, codes
// that are no number, records whose status is not logged).
enum TStatusClass : std::uint8_t {
    scSuccess = 0,
    scRedirect,
    scClientError,
    scServerError,
    scOther,
    StatusClassCount
};

enum TBucketSize : std::uint8_t { bsMinute, bsTenMinutes, bsHour, bsDay };
std::int64_t BucketSeconds(TBucketSize Size);
// The name of a bucket size, as pelorin-query prints it.
std::string_view BucketName(TBucketSize Size);

struct TTimeBucket {
    std::int64_t Start = 0; // seconds since 1970 (see text/LogDateTime.h)
    std::array<std::int64_t, StatusClassCount> Hits{};
};

struct TRequestsOverTime {
    TBucketSize Size = bsMinute;
    std::vector<TTimeBucket> Buckets; // every bucket from the first record's to the last one's
};

struct TTimeSpan {
    std::int64_t First = 0; // seconds since 1970
    std::int64_t Last = 0;
};

// Milliseconds; percentiles by nearest rank (the median of an even count is the lower one).
struct TTimeTakenFigures {
    std::uint64_t Median = 0;
    std::uint64_t P95 = 0;
    std::uint64_t P99 = 0;
    std::uint64_t Max = 0;
};

struct TStatusCount {
    std::string Code; // as logged, "200"
    std::int64_t Hits = 0;
    double Share = 0;
};

struct TTopEntry {
    std::string Value;
    std::int64_t Hits = 0;
    double Share = 0;
    std::optional<std::uint64_t> BytesSent;  // when sc-bytes is logged (not for referers)
    std::optional<double> MeanTimeTaken;     // URI lists, when time-taken is logged
    bool Crawler = false;                    // user agents
};

enum TTopList : std::uint8_t {
    tlUris,
    tlClientIPs,
    tlUserAgents,
    tlReferers,
    tlNotFoundUris,
    tlSlowestUris,
    TopListCount
};
constexpr std::size_t TopListLength = 10;
// The slowest URIs are chosen among those with at least this many hits.
constexpr std::int64_t SlowestUriMinHits = 10;

// The names of the figures, as the keys of pelorin-query's JSON and the entries of LeftOut.
namespace StatsKey {
inline constexpr std::string_view TimeSpan = "time_span";
inline constexpr std::string_view UniqueVisitors = "unique_visitors";
inline constexpr std::string_view DistinctUris = "distinct_uris";
inline constexpr std::string_view BytesSent = "bytes_sent";
inline constexpr std::string_view ClientErrorShare = "status_4xx_share";
inline constexpr std::string_view ServerErrorShare = "status_5xx_share";
inline constexpr std::string_view CrawlerShare = "crawler_share";
inline constexpr std::string_view TimeTaken = "time_taken_ms";
inline constexpr std::string_view RequestsOverTime = "requests_over_time";
inline constexpr std::string_view StatusCodes = "status_codes";
extern const std::array<std::string_view, TopListCount> TopLists; // "top_uris", ...
} // namespace StatsKey

struct TLeftOutFigure {
    std::string_view Figure;  // a StatsKey
    std::string Columns;      // the undeclared columns it needs, "sc-bytes" or "date, time"
};

struct TLogStatistics {
    std::int64_t Shown = 0;
    std::int64_t Total = 0;
    std::optional<TTimeSpan> Span;
    std::optional<std::int64_t> UniqueVisitors; // c-ip + user agent (when logged) per day
    std::optional<std::int64_t> DistinctUris;
    std::optional<std::uint64_t> BytesSent;
    std::optional<double> ClientErrorShare;
    std::optional<double> ServerErrorShare;
    std::optional<double> CrawlerShare;
    std::optional<TTimeTakenFigures> TimeTaken;
    std::optional<TRequestsOverTime> RequestsOverTime;
    std::optional<std::vector<TStatusCount>> StatusCodes; // by code
    // Each list by hits (the slowest by mean time-taken), ties in order of first appearance
    // among the shown records; empty values ("-" referers too) are not listed.
    std::array<std::optional<std::vector<TTopEntry>>, TopListCount> Top;
    std::vector<TLeftOutFigure> LeftOut;
};

// The figures of the records Log shows through Shown (record indices, in list order).
// Empty when Stop was requested before the end. Large lists are counted on two threads,
// each for half the figures; when the second thread cannot start, the calling thread does
// both. An error on either (memory running out) reaches the caller.
std::optional<TLogStatistics> ComputeLogStatistics(const TWebLog& Log, const TIntegerList& Shown,
                                                   std::stop_token Stop = {},
                                                   std::int32_t ParallelThreshold = 1 << 14);

// The bucket that gives about 50 to 300 bars over a span: the smallest of minute, ten
// minutes, hour and day that needs at most 300; a day for longer spans.
TBucketSize ChooseBucketSize(std::int64_t FirstSecond, std::int64_t LastSecond);
