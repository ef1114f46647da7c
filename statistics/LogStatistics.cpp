// SPDX-License-Identifier: MIT
#include "LogStatistics.h"

#include "StatsAccumulator.h"
#include "filtering/HelperThread.h"

#include <algorithm>
#include <barrier>
#include <exception>
#include <thread>

const std::array<std::string_view, TopListCount> StatsKey::TopLists = {
    "top_uris", "top_client_ips", "top_user_agents", "top_referers", "top_404_uris", "slowest_uris",
};

std::int64_t BucketSeconds(TBucketSize Size)
{
    static constexpr std::int64_t seconds[] = {60, 600, 3600, 86400};
    return seconds[Size];
}

std::string_view BucketName(TBucketSize Size)
{
    static constexpr std::string_view names[] = {"minute", "10 minutes", "hour", "day"};
    return names[Size];
}

namespace {

constexpr std::int64_t MostBars = 300;

std::int64_t FloorDiv(std::int64_t Value, std::int64_t By) { return Value / By - (Value % By < 0 ? 1 : 0); }

double ShareOf(std::int64_t Hits, std::int64_t Of)
{
    return Of == 0 ? 0.0 : static_cast<double>(Hits) / static_cast<double>(Of);
}

// Milliseconds at the nearest ranks ceil(p * n / 100) of the counted time-taken values.
TTimeTakenFigures TimeTakenFigures(TStatsAccumulator& Counts)
{
    std::sort(Counts.LargeTimes.begin(), Counts.LargeTimes.end());
    const std::int64_t n = Counts.TimeTakenCount;
    const std::int64_t ranks[3] = {(50 * n + 99) / 100, (95 * n + 99) / 100, (99 * n + 99) / 100};
    std::uint64_t values[3] = {};
    std::int64_t seen = 0;
    std::size_t next = 0;
    const auto pass = [&](std::uint64_t Value, std::int64_t Count) {
        seen += Count;
        while (next < 3 && seen >= std::max<std::int64_t>(ranks[next], 1))
            values[next++] = Value;
    };
    std::uint64_t largest = 0;
    for (std::size_t value = 0; value < Counts.SmallTimes.size(); ++value) {
        if (Counts.SmallTimes[value] != 0) {
            pass(value, Counts.SmallTimes[value]);
            largest = value;
        }
    }
    for (const std::uint64_t value : Counts.LargeTimes)
        pass(value, 1);
    if (!Counts.LargeTimes.empty())
        largest = Counts.LargeTimes.back();
    return {values[0], values[1], values[2], largest};
}

TRequestsOverTime RequestsOverTime(const TStatsAccumulator& Counts)
{
    TRequestsOverTime result;
    result.Size = ChooseBucketSize(Counts.MinSecond, Counts.MaxSecond);
    const std::int64_t seconds = BucketSeconds(result.Size);
    const std::int64_t first = FloorDiv(Counts.MinSecond, seconds);
    const std::int64_t last = FloorDiv(Counts.MaxSecond, seconds);
    result.Buckets.resize(static_cast<std::size_t>(last - first + 1));
    for (std::size_t i = 0; i < result.Buckets.size(); ++i)
        result.Buckets[i].Start = (first + static_cast<std::int64_t>(i)) * seconds;
    for (const auto& [minute, hits] : Counts.MinuteHits) {
        TTimeBucket& bucket = result.Buckets[static_cast<std::size_t>(FloorDiv(minute * 60, seconds) - first)];
        for (std::size_t i = 0; i < hits.size(); ++i)
            bucket.Hits[i] += hits[i];
    }
    return result;
}

// The first TopListLength entries of Table that Include accepts, in the order of Before.
template <typename TValue, typename TInclude, typename TBefore>
auto TopSlots(const TTextTable<TValue>& Table, TInclude&& Include, TBefore&& Before)
{
    using TSlot = typename TTextTable<TValue>::TSlot;
    std::vector<const TSlot*> slots;
    Table.ForEach([&](const TSlot& Entry) {
        if (Include(Entry.Value))
            slots.push_back(&Entry);
    });
    const std::size_t length = std::min(slots.size(), TopListLength);
    std::partial_sort(slots.begin(), slots.begin() + static_cast<std::ptrdiff_t>(length), slots.end(),
                      [&](const TSlot* A, const TSlot* B) { return Before(A->Value, B->Value); });
    slots.resize(length);
    return slots;
}

template <typename TValue>
bool MoreHits(const TValue& A, const TValue& B)
{
    return A.Hits != B.Hits ? A.Hits > B.Hits : A.First < B.First;
}

// The entries of Slots with their value, hits and share; Fill adds what the list shows. A
// value is named by its Column in the record of the first row it was counted in.
template <typename TSlot, typename TFill>
std::vector<TTopEntry> Entries(const std::vector<const TSlot*>& Slots, const TWebLog& Log,
                               const TIntegerList& Shown, int Column, TFill&& Fill)
{
    std::vector<TTopEntry> entries;
    for (const TSlot* slot : Slots) {
        TTopEntry entry;
        entry.Value = std::string(Log.GetRecord(Shown[slot->Value.First])->Fields[Column]);
        entry.Hits = slot->Value.Hits;
        Fill(entry, slot->Value);
        entry.Share = ShareOf(entry.Hits, Shown.Count());
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Every figure that needs an undeclared column is named in LeftOut; the others are filled.
TLogStatistics Finish(TStatsAccumulator& Counts, const TWebLog& Log, const TIntegerList& Shown)
{
    TLogStatistics stats;
    stats.Shown = Counts.Rows;
    stats.Total = Log.Count();
    const std::int64_t shown = Counts.Rows;

    const auto declares = [&](std::string_view Figure, std::initializer_list<int> Columns) {
        std::string missing;
        for (const int column : Columns) {
            if (Log.HasField(column))
                continue;
            if (!missing.empty())
                missing += ", ";
            missing += FieldNames[static_cast<std::size_t>(column)];
        }
        if (missing.empty())
            return true;
        stats.LeftOut.push_back({Figure, std::move(missing)});
        return false;
    };

    const bool hasTimes = Counts.MinSecond <= Counts.MaxSecond;
    if (declares(StatsKey::TimeSpan, {colDate, colTime}) && hasTimes)
        stats.Span = TTimeSpan{Counts.MinSecond, Counts.MaxSecond};
    if (declares(StatsKey::UniqueVisitors, {colDate, colClientIP}))
        stats.UniqueVisitors = static_cast<std::int64_t>(Counts.Visitors.Count());
    if (declares(StatsKey::DistinctUris, {colUriStem}))
        stats.DistinctUris = static_cast<std::int64_t>(Counts.Uris.Count());
    const bool hasBytes = declares(StatsKey::BytesSent, {colBytesSent});
    if (hasBytes)
        stats.BytesSent = Counts.BytesSent;
    if (declares(StatsKey::ClientErrorShare, {colStatus}))
        stats.ClientErrorShare = ShareOf(Counts.ClassHits[scClientError], shown);
    if (declares(StatsKey::ServerErrorShare, {colStatus}))
        stats.ServerErrorShare = ShareOf(Counts.ClassHits[scServerError], shown);
    if (declares(StatsKey::CrawlerShare, {colUserAgent}))
        stats.CrawlerShare = ShareOf(Counts.CrawlerHits, shown);
    const bool hasTimeTaken = declares(StatsKey::TimeTaken, {colTimeTaken});
    if (hasTimeTaken && Counts.TimeTakenCount > 0)
        stats.TimeTaken = TimeTakenFigures(Counts);
    if (declares(StatsKey::RequestsOverTime, {colDate, colTime}) && hasTimes)
        stats.RequestsOverTime = RequestsOverTime(Counts);
    if (declares(StatsKey::StatusCodes, {colStatus})) {
        std::vector<TStatusCount> codes;
        for (std::size_t code = 0; code < Counts.StatusHits.size(); ++code)
            if (Counts.StatusHits[code] != 0)
                codes.push_back(
                    {std::to_string(code), Counts.StatusHits[code], ShareOf(Counts.StatusHits[code], shown)});
        stats.StatusCodes = std::move(codes);
    }

    const auto any = [](const auto&) { return true; };
    const auto moreHits = [](const auto& A, const auto& B) { return MoreHits(A, B); };
    // A 404 list names the URIs and counts their 404s; bytes and times are those of all
    // their requests in the other URI lists.
    const auto uriFigures = [&](TTopEntry& Entry, const TUriCounts& Of) {
        if (hasBytes)
            Entry.BytesSent = Of.BytesSent;
        if (hasTimeTaken && Of.TimeTakenCount > 0)
            Entry.MeanTimeTaken = static_cast<double>(Of.TimeTakenSum) / static_cast<double>(Of.TimeTakenCount);
    };
    const auto clientFigures = [&](TTopEntry& Entry, const TClientCounts& Of) {
        if (hasBytes)
            Entry.BytesSent = Of.BytesSent;
        Entry.Crawler = Of.Crawler;
    };
    if (declares(StatsKey::TopLists[tlUris], {colUriStem}))
        stats.Top[tlUris] = Entries(TopSlots(Counts.Uris, any, moreHits), Log, Shown, colUriStem, uriFigures);
    if (declares(StatsKey::TopLists[tlClientIPs], {colClientIP}))
        stats.Top[tlClientIPs] =
            Entries(TopSlots(Counts.ClientIPs, any, moreHits), Log, Shown, colClientIP, clientFigures);
    if (declares(StatsKey::TopLists[tlUserAgents], {colUserAgent}))
        stats.Top[tlUserAgents] =
            Entries(TopSlots(Counts.UserAgents, any, moreHits), Log, Shown, colUserAgent, clientFigures);
    if (declares(StatsKey::TopLists[tlReferers], {colReferer}))
        stats.Top[tlReferers] =
            Entries(TopSlots(Counts.Referers, any, moreHits), Log, Shown, colReferer,
                    [](TTopEntry&, const TRefererCounts&) {});
    if (declares(StatsKey::TopLists[tlNotFoundUris], {colUriStem, colStatus}))
        stats.Top[tlNotFoundUris] = Entries(TopSlots(Counts.NotFoundUris, any, moreHits), Log, Shown, colUriStem,
                                            [](TTopEntry&, const TNotFoundCounts&) {});
    if (declares(StatsKey::TopLists[tlSlowestUris], {colUriStem, colTimeTaken})) {
        const auto often = [](const TUriCounts& C) { return C.TimeTakenCount >= SlowestUriMinHits; };
        const auto slower = [](const TUriCounts& A, const TUriCounts& B) {
            // Compared exactly, as sum_a * n_b against sum_b * n_a, so that equal means tie.
            const unsigned __int128 a = static_cast<unsigned __int128>(A.TimeTakenSum) *
                                        static_cast<std::uint64_t>(B.TimeTakenCount);
            const unsigned __int128 b = static_cast<unsigned __int128>(B.TimeTakenSum) *
                                        static_cast<std::uint64_t>(A.TimeTakenCount);
            return a != b ? a > b : A.First < B.First;
        };
        stats.Top[tlSlowestUris] =
            Entries(TopSlots(Counts.Uris, often, slower), Log, Shown, colUriStem, uriFigures);
    }
    return stats;
}

} // namespace

TBucketSize ChooseBucketSize(std::int64_t FirstSecond, std::int64_t LastSecond)
{
    for (const TBucketSize size : {bsMinute, bsTenMinutes, bsHour}) {
        const std::int64_t seconds = BucketSeconds(size);
        if (FloorDiv(LastSecond, seconds) - FloorDiv(FirstSecond, seconds) + 1 <= MostBars)
            return size;
    }
    return bsDay;
}

std::optional<TLogStatistics> ComputeLogStatistics(const TWebLog& Log, const TIntegerList& Shown,
                                                   std::stop_token Stop, std::int32_t ParallelThreshold)
{
    const std::int32_t count = Shown.Count();
    if (count < ParallelThreshold) {
        TStatsAccumulator counts(Log);
        if (!counts.AddRows(Shown, 0, count, Stop))
            return std::nullopt;
        return Finish(counts, Log, Shown);
    }

    // The client figures go to a helper that reads the same rows. It stops on the caller's
    // request, and also when this thread fails, so that the join on the way out is quick.
    TStatsAccumulator requests(Log, spRequests);
    TStatsAccumulator clients(Log, spClients);
    std::stop_source parts;
    const std::stop_callback forward(Stop, [&] { parts.request_stop(); });
    bool requestsDone = false;
    bool clientsDone = false;
    std::exception_ptr helperError;
    std::barrier lockstep(2);
    {
        const auto countClients = [&](std::barrier<>* Lockstep) {
            try {
                clientsDone = clients.AddRows(Shown, 0, count, parts.get_token(), Lockstep);
            } catch (...) {
                helperError = std::current_exception();
            }
        };
        std::jthread helper = TryStartHelperThread([&] { countClients(&lockstep); });
        const bool together = helper.joinable();
        try {
            requestsDone = requests.AddRows(Shown, 0, count, parts.get_token(), together ? &lockstep : nullptr);
        } catch (...) {
            parts.request_stop();
            throw; // the helper is joined on the way out
        }
        if (!together) // no thread to be had: this one counts them too
            countClients(nullptr);
    } // joined here
    if (helperError)
        std::rethrow_exception(helperError);
    if (!requestsDone || !clientsDone)
        return std::nullopt;
    requests.TakeClients(std::move(clients));
    return Finish(requests, Log, Shown);
}
