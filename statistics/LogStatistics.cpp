// SPDX-License-Identifier: MIT
#include "LogStatistics.h"

#include "StatsAccumulator.h"
#include "base/HelperThread.h"

#include <algorithm>
#include <barrier>
#include <exception>
#include <thread>
#include <utility>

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

// The first TopListLength slots offered, in the order of Before: a heap of the best so
// far, its worst at the front, turns nearly every slot of a large table away with one
// comparison. Before is a total order: it breaks ties by the first row, which no two
// values share.
template <typename TSlot, typename TBefore>
class TTopSlots {
public:
    explicit TTopSlots(TBefore Before) : FBefore(std::move(Before)) {}

    void Offer(const TSlot& Slot)
    {
        if (FSlots.size() == TopListLength) {
            if (!FBefore(Slot, *FSlots.front()))
                return;
            std::pop_heap(FSlots.begin(), FSlots.end(), Order());
            FSlots.back() = &Slot;
        } else {
            FSlots.push_back(&Slot);
        }
        std::push_heap(FSlots.begin(), FSlots.end(), Order());
    }

    std::vector<const TSlot*> Take()
    {
        std::sort_heap(FSlots.begin(), FSlots.end(), Order());
        return std::move(FSlots);
    }

private:
    auto Order() const
    {
        return [this](const TSlot* A, const TSlot* B) { return FBefore(*A, *B); };
    }

    TBefore FBefore;
    std::vector<const TSlot*> FSlots;
};

template <typename TSlot>
bool MoreHits(const TSlot& A, const TSlot& B)
{
    return A.Value.Hits != B.Value.Hits ? A.Value.Hits > B.Value.Hits : A.Value.First < B.Value.First;
}

// The slots of Table with the most hits.
template <typename TValue>
auto MostHits(const TTextTable<TValue>& Table)
{
    using TSlot = typename TTextTable<TValue>::TSlot;
    TTopSlots<TSlot, bool (*)(const TSlot&, const TSlot&)> top(MoreHits<TSlot>);
    Table.ForEach([&](const TSlot& Slot) { top.Offer(Slot); });
    return top.Take();
}

using TUriSlot = TTextTable<TUriCounts>::TSlot;
using TClientSlot = TTextTable<TClientCounts>::TSlot;
using THitSlot = TTextTable<THitCounts>::TSlot;

// The requests of a URI that logged a time-taken.
std::int64_t TimedHits(const TStatsAccumulator& Requests, const TUriSlot& Slot)
{
    if (Requests.UntimedUris.Count() == 0)
        return Slot.Value.Hits;
    const THitCounts* untimed = Requests.UntimedUris.Find(Slot.Hash);
    return Slot.Value.Hits - (untimed == nullptr ? 0 : untimed->Hits);
}

// The top slots of each part, chosen on the thread that counted it while the other thread
// chooses those of the other part.
struct TRequestTops {
    std::vector<const TUriSlot*> Uris;
    std::vector<const TUriSlot*> SlowestUris;
    std::vector<const THitSlot*> NotFoundUris;
};

struct TClientTops {
    std::vector<const TClientSlot*> ClientIPs;
    std::vector<const TClientSlot*> UserAgents;
    std::vector<const THitSlot*> Referers;
};

TRequestTops ChooseRequestTops(const TStatsAccumulator& Requests, const TWebLog& Log)
{
    const auto slower = [&](const TUriSlot& A, const TUriSlot& B) {
        // Compared exactly, as sum_a * n_b against sum_b * n_a, so that equal means tie.
        const unsigned __int128 a = static_cast<unsigned __int128>(A.Value.TimeTakenSum) *
                                    static_cast<std::uint64_t>(TimedHits(Requests, B));
        const unsigned __int128 b = static_cast<unsigned __int128>(B.Value.TimeTakenSum) *
                                    static_cast<std::uint64_t>(TimedHits(Requests, A));
        return a != b ? a > b : A.Value.First < B.Value.First;
    };
    // Both URI lists in one walk over the largest table.
    TTopSlots<TUriSlot, bool (*)(const TUriSlot&, const TUriSlot&)> most(MoreHits<TUriSlot>);
    TTopSlots<TUriSlot, decltype(slower)> slowest(slower);
    const bool timed = Log.HasField(colTimeTaken);
    Requests.Uris.ForEach([&](const TUriSlot& Slot) {
        most.Offer(Slot);
        if (timed && TimedHits(Requests, Slot) >= SlowestUriMinHits)
            slowest.Offer(Slot);
    });
    return {most.Take(), slowest.Take(), MostHits(Requests.NotFoundUris)};
}

TClientTops ChooseClientTops(const TStatsAccumulator& Clients)
{
    return {MostHits(Clients.ClientIPs), MostHits(Clients.UserAgents), MostHits(Clients.Referers)};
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
        Fill(entry, *slot);
        entry.Share = ShareOf(entry.Hits, Shown.Count());
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Every figure that needs an undeclared column is named in LeftOut; the others are filled.
// Requests counted the request figures, Clients the client figures (the same accumulator
// when one pass counted both), and the tops are their top slots.
TLogStatistics Finish(TStatsAccumulator& Requests, const TStatsAccumulator& Clients, const TRequestTops& RequestTops,
                      const TClientTops& ClientTops, const TWebLog& Log, const TIntegerList& Shown)
{
    TLogStatistics stats;
    stats.Shown = Requests.Rows;
    stats.Total = Log.Count();
    const std::int64_t shown = Requests.Rows;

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

    const bool hasTimes = Requests.MinSecond <= Requests.MaxSecond;
    if (declares(StatsKey::TimeSpan, {colDate, colTime}) && hasTimes)
        stats.Span = TTimeSpan{Requests.MinSecond, Requests.MaxSecond};
    if (declares(StatsKey::UniqueVisitors, {colDate, colClientIP}))
        stats.UniqueVisitors = static_cast<std::int64_t>(Clients.Visitors.Count());
    if (declares(StatsKey::DistinctUris, {colUriStem}))
        stats.DistinctUris = static_cast<std::int64_t>(Requests.Uris.Count());
    const bool hasBytes = declares(StatsKey::BytesSent, {colBytesSent});
    if (hasBytes)
        stats.BytesSent = Requests.BytesSent;
    if (declares(StatsKey::ClientErrorShare, {colStatus}))
        stats.ClientErrorShare = ShareOf(Requests.ClassHits[scClientError], shown);
    if (declares(StatsKey::ServerErrorShare, {colStatus}))
        stats.ServerErrorShare = ShareOf(Requests.ClassHits[scServerError], shown);
    if (declares(StatsKey::CrawlerShare, {colUserAgent}))
        stats.CrawlerShare = ShareOf(Clients.CrawlerHits, shown);
    const bool hasTimeTaken = declares(StatsKey::TimeTaken, {colTimeTaken});
    if (hasTimeTaken && Requests.TimeTakenCount > 0)
        stats.TimeTaken = TimeTakenFigures(Requests);
    if (declares(StatsKey::RequestsOverTime, {colDate, colTime}) && hasTimes)
        stats.RequestsOverTime = RequestsOverTime(Requests);
    if (declares(StatsKey::StatusCodes, {colStatus})) {
        std::vector<TStatusCount> codes;
        for (std::size_t code = 0; code < Requests.StatusHits.size(); ++code)
            if (Requests.StatusHits[code] != 0)
                codes.push_back(
                    {std::to_string(code), Requests.StatusHits[code], ShareOf(Requests.StatusHits[code], shown)});
        stats.StatusCodes = std::move(codes);
    }

    // A 404 list names the URIs and counts their 404s; bytes and times are those of all
    // their requests in the other URI lists.
    const auto uriFigures = [&](TTopEntry& Entry, const TUriSlot& Of) {
        if (hasBytes)
            Entry.BytesSent = Of.Value.BytesSent;
        if (const std::int64_t timed = TimedHits(Requests, Of); hasTimeTaken && timed > 0)
            Entry.MeanTimeTaken = static_cast<double>(Of.Value.TimeTakenSum) / static_cast<double>(timed);
    };
    const auto clientFigures = [&](TTopEntry& Entry, const TClientSlot& Of) {
        if (hasBytes)
            Entry.BytesSent = Of.Value.BytesSent;
        Entry.Crawler = Of.Value.Crawler;
    };
    const auto noFigures = [](TTopEntry&, const THitSlot&) {};

    if (declares(StatsKey::TopLists[tlUris], {colUriStem}))
        stats.Top[tlUris] = Entries(RequestTops.Uris, Log, Shown, colUriStem, uriFigures);
    if (declares(StatsKey::TopLists[tlClientIPs], {colClientIP}))
        stats.Top[tlClientIPs] = Entries(ClientTops.ClientIPs, Log, Shown, colClientIP, clientFigures);
    if (declares(StatsKey::TopLists[tlUserAgents], {colUserAgent}))
        stats.Top[tlUserAgents] = Entries(ClientTops.UserAgents, Log, Shown, colUserAgent, clientFigures);
    if (declares(StatsKey::TopLists[tlReferers], {colReferer}))
        stats.Top[tlReferers] = Entries(ClientTops.Referers, Log, Shown, colReferer, noFigures);
    if (declares(StatsKey::TopLists[tlNotFoundUris], {colUriStem, colStatus}))
        stats.Top[tlNotFoundUris] = Entries(RequestTops.NotFoundUris, Log, Shown, colUriStem, noFigures);
    if (declares(StatsKey::TopLists[tlSlowestUris], {colUriStem, colTimeTaken}))
        stats.Top[tlSlowestUris] = Entries(RequestTops.SlowestUris, Log, Shown, colUriStem, uriFigures);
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
        return Finish(counts, counts, ChooseRequestTops(counts, Log), ChooseClientTops(counts), Log, Shown);
    }

    // The client figures go to a helper that reads the same rows and chooses their top
    // slots. It stops on the caller's request, and also when this thread fails, so that the
    // join on the way out is quick.
    TStatsAccumulator requests(Log, spRequests);
    TStatsAccumulator clients(Log, spClients);
    TRequestTops requestTops;
    TClientTops clientTops;
    std::stop_source parts;
    const std::stop_callback forward(Stop, [&] { parts.request_stop(); });
    bool requestsDone = false;
    bool clientsDone = false;
    std::barrier lockstep(2);
    {
        const auto countClients = [&](std::barrier<>* Lockstep) {
            clientsDone = clients.AddRows(Shown, 0, count, parts.get_token(), Lockstep);
            if (clientsDone)
                clientTops = ChooseClientTops(clients);
        };
        THelperThread helper([&] { countClients(&lockstep); });
        const bool together = helper.Started();
        try {
            requestsDone = requests.AddRows(Shown, 0, count, parts.get_token(), together ? &lockstep : nullptr);
            if (requestsDone)
                requestTops = ChooseRequestTops(requests, Log);
        } catch (...) {
            parts.request_stop();
            throw; // the helper is joined on the way out
        }
        if (!together) // no thread to be had: this one counts them too
            countClients(nullptr);
        helper.Join(); // an error on the helper reaches the caller
    }
    if (!requestsDone || !clientsDone)
        return std::nullopt;
    return Finish(requests, clients, requestTops, clientTops, Log, Shown);
}
