// SPDX-License-Identifier: MIT
#pragma once

#include "logstore/RecordIndexList.h"
#include "logstore/WebLog.h"
#include "text/ShownClock.h"
#include "text/TextEncoding.h"

#include <array>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// What the shown records say at a glance: the figures of the statistics panel and of
// pelorin-query --stats. A figure whose columns the log does not declare stays empty and is
// named in LeftOut with those columns. Every other figure says over how many shown records it
// is taken (Records): those that logged its columns, with a value that reads as one (a number
// for byte counts, time-taken and status codes, a real date and time for the span and the
// bars; see text/LogDateTime.h and text/LogNumber.h). A record of a header block without the
// column, or with "2016-02-30" for a date, is no part of it, as if the column were not
// declared; nothing it never logged counts as 0. Shares are out of those records, and a
// figure taken over no record is empty. The user agent figures are taken over every shown
// record: the loader stores an agent of "-" as empty, so "logged none" and "not logged" look
// alike there. Texts are the log's bytes, each with the encoding of
// the file it came from. Numbers read and sums saturate at 2^64 - 1; a figure that reached it
// is a lower bound and is named in AtLeast.

// Status classes of the bars and the shares: 2xx, 3xx, 4xx, 5xx, and the rest (1xx, codes
// that are no number, records whose status is not logged). A class is that of the number a
// code reads as, so "0404" is a 4xx.
enum TStatusClass : std::uint8_t {
    scSuccess = 0,
    scRedirect,
    scClientError,
    scServerError,
    scOther,
    StatusClassCount
};

// The class of a status code that reads as Number (text/LogNumber.h).
inline TStatusClass StatusClassOf(std::uint64_t Number)
{
    return Number >= 200 && Number < 600 ? static_cast<TStatusClass>(Number / 100 - 2) : scOther;
}

// The bars' buckets. Weeks start on Monday; months and years are calendar ones.
enum TBucketSize : std::uint8_t {
    bsMinute,
    bsTenMinutes,
    bsHour,
    bsDay,
    bsWeek,
    bsMonth,
    bsYear,
    bsTenYears,
    bsHundredYears,
    BucketSizeCount
};
// The name of a bucket size, as pelorin-query prints it ("minute", "10 minutes", ...).
std::string_view BucketName(TBucketSize Size);
// The number of the bucket that holds Second (seconds since 1970, flooring before it), and
// the first second of a bucket: buckets follow one another with no gap.
std::int64_t BucketOf(TBucketSize Size, std::int64_t Second);
std::int64_t BucketStart(TBucketSize Size, std::int64_t Bucket);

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

// A status code as logged: the search compares the text, so "0200" is a code apart from
// "200" (a click on either finds its own records). Sorted by the number, then the text.
struct TStatusCount {
    std::string Code;
    TStatusClass Class = scOther;
    std::int64_t Hits = 0;
    double Share = 0;
};

struct TTopEntry {
    std::string Value;                       // the log's bytes
    TTextEncoding Encoding = TTextEncoding::Utf8; // of the file Value was first counted in
    std::int64_t Hits = 0;
    double Share = 0;
    std::optional<std::uint64_t> BytesSent;  // when some of its records logged sc-bytes (not referers)
    std::optional<double> MeanTimeTaken;     // URI lists, when some of its records logged time-taken
    bool Crawler = false;                    // user agents
    bool AtLeast = false;                    // BytesSent or MeanTimeTaken is a lower bound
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

struct TFigureRecords {
    std::string_view Figure;  // a StatsKey
    std::int64_t Records = 0; // the shown records it is taken over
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
    std::optional<std::vector<TStatusCount>> StatusCodes;
    // The shown 404s (the number, as classes read it): what the 404 list's entries are part of.
    std::optional<std::int64_t> NotFound;
    // Each list by hits (the slowest by mean time-taken), ties in order of first appearance
    // in the log (the record number, whatever the order of the shown rows); empty values
    // ("-" referers too) are not listed.
    std::array<std::optional<std::vector<TTopEntry>>, TopListCount> Top;
    std::vector<TFigureRecords> Records; // every figure not left out, in the order of StatsKey
    std::vector<std::string_view> AtLeast; // figures with a value that reached 2^64 - 1
    std::vector<TLeftOutFigure> LeftOut;

    // The records Figure is taken over; 0 for a figure left out.
    std::int64_t RecordsOf(std::string_view Figure) const;
};

// The figures of the records Log shows through Shown (record indices, in list order).
// Empty when Stop was requested before the end. Large lists are counted on two threads,
// each for half the figures; when the second thread cannot start, the calling thread does
// both. An error on either (memory running out) reaches the caller. The time axis and the
// span are in Clock's zone.
constexpr std::int32_t StatisticsParallelThreshold = 1 << 14;
std::optional<TLogStatistics> ComputeLogStatistics(const TWebLog& Log, const TIntegerList& Shown,
                                                   std::stop_token Stop = {},
                                                   std::int32_t ParallelThreshold = StatisticsParallelThreshold,
                                                   const TShownClock& Clock = {});

// The bucket that gives about 50 to 300 bars over a span: the smallest size that needs at
// most 300. A hundred years fits any span of the dates a log can hold (0000 to 9999), so one
// wild date never makes more bars than that.
constexpr std::int64_t MostBars = 300;
TBucketSize ChooseBucketSize(std::int64_t FirstSecond, std::int64_t LastSecond);
