// SPDX-License-Identifier: MIT
#include "LogStatistics.h"
#include "GrowingStatistics.h"

#include "StatsAccumulator.h"
#include "base/HelperThread.h"
#include "text/LogDateTime.h"
#include "text/LogNumber.h"

#include <algorithm>
#include <barrier>
#include <exception>
#include <limits>
#include <thread>
#include <utility>

const std::array<std::string_view, TopListCount> StatsKey::TopLists = {
    "top_uris", "top_client_ips", "top_user_agents", "top_referers", "top_404_uris", "slowest_uris",
};

std::string_view BucketName(TBucketSize Size)
{
    static constexpr std::string_view names[BucketSizeCount] = {
        "minute", "10 minutes", "hour", "day", "week", "month", "year", "10 years", "100 years",
    };
    return names[Size];
}

namespace {

constexpr std::int64_t SecondsPerWeek = 7 * SecondsPerDay;
// Day 0 (1970-01-01) was a Thursday: weeks are counted from Monday 1969-12-29.
constexpr std::int64_t DaysFromMondayToDayZero = 3;

// The years of a bucket of years, and the calendar year of a second.
std::int64_t YearsIn(TBucketSize Size) { return Size == bsYear ? 1 : Size == bsTenYears ? 10 : 100; }
TCivilDate DateOf(std::int64_t Second) { return CivilFromDays(FloorDiv(Second, SecondsPerDay)); }

} // namespace

std::int64_t BucketOf(TBucketSize Size, std::int64_t Second)
{
    switch (Size) {
    case bsMinute:
        return FloorDiv(Second, 60);
    case bsTenMinutes:
        return FloorDiv(Second, 600);
    case bsHour:
        return FloorDiv(Second, 3600);
    case bsDay:
        return FloorDiv(Second, SecondsPerDay);
    case bsWeek:
        return FloorDiv(Second + DaysFromMondayToDayZero * SecondsPerDay, SecondsPerWeek);
    case bsMonth: {
        const TCivilDate date = DateOf(Second);
        return date.Year * 12 + date.Month - 1;
    }
    default:
        return FloorDiv(DateOf(Second).Year, YearsIn(Size));
    }
}

std::int64_t BucketStart(TBucketSize Size, std::int64_t Bucket)
{
    switch (Size) {
    case bsMinute:
        return Bucket * 60;
    case bsTenMinutes:
        return Bucket * 600;
    case bsHour:
        return Bucket * 3600;
    case bsDay:
        return Bucket * SecondsPerDay;
    case bsWeek:
        return Bucket * SecondsPerWeek - DaysFromMondayToDayZero * SecondsPerDay;
    case bsMonth:
        return DaysFromCivil(FloorDiv(Bucket, 12), static_cast<int>(Bucket - FloorDiv(Bucket, 12) * 12) + 1, 1) *
               SecondsPerDay;
    default:
        return DaysFromCivil(Bucket * YearsIn(Size), 1, 1) * SecondsPerDay;
    }
}

std::int64_t TLogStatistics::RecordsOf(std::string_view Figure) const
{
    for (const TFigureRecords& figure : Records)
        if (figure.Figure == Figure)
            return figure.Records;
    return 0;
}

namespace {

constexpr std::uint64_t Saturated = std::numeric_limits<std::uint64_t>::max();

double ShareOf(std::int64_t Hits, std::int64_t Of)
{
    return Of == 0 ? 0.0 : static_cast<double>(Hits) / static_cast<double>(Of);
}

// Milliseconds at the nearest ranks ceil(p * n / 100) of the counted time-taken values.
TTimeTakenFigures TimeTakenFigures(const TStatsAccumulator& Counts)
{
    std::vector<std::pair<std::uint64_t, std::int64_t>> large(Counts.LargeTimes.begin(), Counts.LargeTimes.end());
    std::sort(large.begin(), large.end());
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
    for (const auto& [value, count] : large)
        pass(value, count);
    if (!large.empty())
        largest = large.back().first;
    return {values[0], values[1], values[2], largest};
}

TRequestsOverTime RequestsOverTime(const TStatsAccumulator& Counts)
{
    TRequestsOverTime result;
    result.Size = ChooseBucketSize(Counts.MinSecond, Counts.MaxSecond);
    const std::int64_t first = BucketOf(result.Size, Counts.MinSecond);
    const std::int64_t last = BucketOf(result.Size, Counts.MaxSecond);
    result.Buckets.resize(static_cast<std::size_t>(last - first + 1));
    for (std::size_t i = 0; i < result.Buckets.size(); ++i)
        result.Buckets[i].Start = BucketStart(result.Size, first + static_cast<std::int64_t>(i));
    // Every minute counted lies in [MinSecond, MaxSecond], so in a bucket from first to last.
    for (const auto& [minute, hits] : Counts.MinuteHits) {
        TTimeBucket& bucket = result.Buckets[static_cast<std::size_t>(BucketOf(result.Size, minute * 60) - first)];
        for (std::size_t i = 0; i < hits.size(); ++i)
            bucket.Hits[i] += hits[i];
    }
    return result;
}

// The first TopListLength slots offered, in the order of Before: a heap of the best so
// far, its worst at the front, turns nearly every slot of a large table away with one
// comparison. Before is a total order: it breaks ties by the first record, which no two
// values share. The hits of every slot offered are summed on the way: the records the
// list is taken over.
template <typename TSlot, typename TBefore>
class TTopSlots {
public:
    explicit TTopSlots(TBefore Before) : FBefore(std::move(Before)) {}

    void Offer(const TSlot& Slot)
    {
        FHits += Slot.Value.Hits;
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
    std::int64_t Hits() const { return FHits; }

private:
    auto Order() const
    {
        return [this](const TSlot* A, const TSlot* B) { return FBefore(*A, *B); };
    }

    TBefore FBefore;
    std::vector<const TSlot*> FSlots;
    std::int64_t FHits = 0;
};

template <typename TSlot>
bool MoreHits(const TSlot& A, const TSlot& B)
{
    return A.Value.Hits != B.Value.Hits ? A.Value.Hits > B.Value.Hits : A.Value.First < B.Value.First;
}

// The slots of Table with the most hits, and the hits of all.
template <typename TValue>
auto MostHits(const TTextTable<TValue>& Table, std::int64_t& Hits)
{
    using TSlot = typename TTextTable<TValue>::TSlot;
    TTopSlots<TSlot, bool (*)(const TSlot&, const TSlot&)> top(MoreHits<TSlot>);
    Table.ForEach([&](const TSlot& Slot) { top.Offer(Slot); });
    Hits = top.Hits();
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
// chooses those of the other part, with the hits of their tables.
struct TRequestTops {
    std::vector<const TUriSlot*> Uris;
    std::vector<const TUriSlot*> SlowestUris;
    std::vector<const THitSlot*> NotFoundUris;
    std::int64_t UriHits = 0;
};

struct TClientTops {
    std::vector<const TClientSlot*> ClientIPs;
    std::vector<const TClientSlot*> UserAgents;
    std::vector<const THitSlot*> Referers;
    std::int64_t ClientIPHits = 0;
    std::int64_t AgentHits = 0;
    std::int64_t RefererHits = 0;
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
    TRequestTops tops;
    tops.Uris = most.Take();
    tops.SlowestUris = slowest.Take();
    std::int64_t notFoundUriHits = 0;
    tops.NotFoundUris = MostHits(Requests.NotFoundUris, notFoundUriHits);
    tops.UriHits = most.Hits();
    return tops;
}

TClientTops ChooseClientTops(const TStatsAccumulator& Clients)
{
    TClientTops tops;
    tops.ClientIPs = MostHits(Clients.ClientIPs, tops.ClientIPHits);
    tops.UserAgents = MostHits(Clients.UserAgents, tops.AgentHits);
    tops.Referers = MostHits(Clients.Referers, tops.RefererHits);
    return tops;
}

// The entries of Slots with their value, hits and share of Over records; Fill adds what
// the list shows. A value is named by its Column in the record it was first counted in, and
// decoded by that record's file's encoding.
template <typename TSlot, typename TFill>
std::vector<TTopEntry> Entries(const std::vector<const TSlot*>& Slots, const TWebLog& Log, int Column,
                               std::int64_t Over, TFill&& Fill)
{
    std::vector<TTopEntry> entries;
    for (const TSlot* slot : Slots) {
        TTopEntry entry;
        entry.Value = std::string(Log.GetRecord(slot->Value.First)->Fields[Column]);
        entry.Encoding = Log.EncodingOf(slot->Value.First);
        entry.Hits = slot->Value.Hits;
        Fill(entry, *slot);
        entry.Share = ShareOf(entry.Hits, Over);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Every figure that needs an undeclared column is named in LeftOut; the others are filled
// and say over how many records they are taken. Requests counted the request figures,
// Clients the client figures (the same accumulator when one pass counted both), and the
// tops are their top slots.
TLogStatistics Finish(const TStatsAccumulator& Requests, const TStatsAccumulator& Clients,
                      const TRequestTops& RequestTops,
                      const TClientTops& ClientTops, const TWebLog& Log)
{
    TLogStatistics stats;
    stats.Shown = Requests.Rows;
    stats.Total = Log.Count();

    // Whether Figure's columns are declared: then it is taken over Over records; otherwise
    // it is left out, with the columns it lacks.
    const auto declares = [&](std::string_view Figure, std::initializer_list<int> Columns, std::int64_t Over) {
        std::string missing;
        for (const int column : Columns) {
            if (Log.HasField(column))
                continue;
            if (!missing.empty())
                missing += ", ";
            missing += FieldNames[static_cast<std::size_t>(column)];
        }
        if (missing.empty()) {
            stats.Records.push_back({Figure, Over});
            return true;
        }
        stats.LeftOut.push_back({Figure, std::move(missing)});
        return false;
    };

    // The records each figure is taken over, where the tables hold them. The bars hold every
    // record with a real date and time (the minutes lie scattered in a map: summed there,
    // they cost a cache miss each, several milliseconds on a month of a busy site).
    std::optional<TRequestsOverTime> bars;
    std::int64_t timed = 0;
    if (Requests.MinSecond <= Requests.MaxSecond) {
        bars = RequestsOverTime(Requests);
        for (const TTimeBucket& bar : bars->Buckets)
            for (const std::int64_t classHits : bar.Hits)
                timed += classHits;
    }
    std::int64_t statuses = 0;
    std::int64_t notFound = Requests.StatusHits[404];
    for (const std::int64_t hits : Requests.StatusHits)
        statuses += hits;
    for (const auto& [code, hits] : Requests.OddStatusHits) {
        statuses += hits;
        notFound += ParseLogNumber(code)->Value == 404 ? hits : 0;
    }
    const std::int64_t uris = RequestTops.UriHits;

    if (declares(StatsKey::TimeSpan, {colDate, colTime}, timed) && bars)
        stats.Span = TTimeSpan{Requests.MinSecond, Requests.MaxSecond};
    if (declares(StatsKey::UniqueVisitors, {colDate, colClientIP}, Clients.VisitorRecords))
        stats.UniqueVisitors = static_cast<std::int64_t>(Clients.Visitors.Count());
    if (declares(StatsKey::DistinctUris, {colUriStem}, uris))
        stats.DistinctUris = static_cast<std::int64_t>(Requests.Uris.Count());
    const bool hasBytes = declares(StatsKey::BytesSent, {colBytesSent}, Requests.BytesRecords);
    if (hasBytes && Requests.BytesRecords > 0)
        stats.BytesSent = Requests.BytesSent;
    if (declares(StatsKey::ClientErrorShare, {colStatus}, statuses) && statuses > 0)
        stats.ClientErrorShare = ShareOf(Requests.ClassHits[scClientError], statuses);
    if (declares(StatsKey::ServerErrorShare, {colStatus}, statuses) && statuses > 0)
        stats.ServerErrorShare = ShareOf(Requests.ClassHits[scServerError], statuses);
    if (declares(StatsKey::CrawlerShare, {colUserAgent}, Clients.Rows) && Clients.Rows > 0)
        stats.CrawlerShare = ShareOf(Clients.CrawlerHits, Clients.Rows);
    const bool hasTimeTaken = declares(StatsKey::TimeTaken, {colTimeTaken}, Requests.TimeTakenCount);
    if (hasTimeTaken && Requests.TimeTakenCount > 0)
        stats.TimeTaken = TimeTakenFigures(Requests);
    if (declares(StatsKey::RequestsOverTime, {colDate, colTime}, timed) && bars)
        stats.RequestsOverTime = std::move(bars);
    if (declares(StatsKey::StatusCodes, {colStatus}, statuses)) {
        std::vector<TStatusCount> codes;
        const auto add = [&](std::string Code, std::int64_t Hits) {
            const TStatusClass statusClass = StatusClassOf(ParseLogNumber(Code)->Value);
            codes.push_back({std::move(Code), statusClass, Hits, ShareOf(Hits, statuses)});
        };
        for (std::size_t code = 0; code < Requests.StatusHits.size(); ++code)
            if (Requests.StatusHits[code] != 0)
                add(std::to_string(code), Requests.StatusHits[code]);
        for (const auto& [code, hits] : Requests.OddStatusHits)
            add(std::string(code), hits);
        // By the number, then the text: "200" before "0200", each a code of its own.
        std::sort(codes.begin(), codes.end(), [](const TStatusCount& A, const TStatusCount& B) {
            const std::uint64_t a = ParseLogNumber(A.Code)->Value;
            const std::uint64_t b = ParseLogNumber(B.Code)->Value;
            if (a != b)
                return a < b;
            return A.Code.size() != B.Code.size() ? A.Code.size() < B.Code.size() : A.Code < B.Code;
        });
        stats.StatusCodes = std::move(codes);
        stats.NotFound = notFound;
    }

    // A 404 list names the URIs and counts their 404s; bytes and times are those of all
    // their requests in the other URI lists, over those of them that logged each.
    const auto uriFigures = [&](TTopEntry& Entry, const TUriSlot& Of) {
        if (hasBytes && Of.Value.BytesSent.Logged()) {
            Entry.BytesSent = Of.Value.BytesSent.Sum();
            Entry.AtLeast |= Of.Value.BytesSent.AtLeast();
        }
        if (const std::int64_t timedHits = TimedHits(Requests, Of); hasTimeTaken && timedHits > 0) {
            Entry.MeanTimeTaken = static_cast<double>(Of.Value.TimeTakenSum) / static_cast<double>(timedHits);
            Entry.AtLeast |= Of.Value.TimeTakenSum == Saturated;
        }
    };
    const auto clientFigures = [&](TTopEntry& Entry, const TClientSlot& Of) {
        if (hasBytes && Of.Value.BytesSent.Logged()) {
            Entry.BytesSent = Of.Value.BytesSent.Sum();
            Entry.AtLeast = Of.Value.BytesSent.AtLeast();
        }
        Entry.Crawler = Of.Value.Crawler;
    };
    const auto noFigures = [](TTopEntry&, const THitSlot&) {};

    if (declares(StatsKey::TopLists[tlUris], {colUriStem}, uris))
        stats.Top[tlUris] = Entries(RequestTops.Uris, Log, colUriStem, uris, uriFigures);
    if (declares(StatsKey::TopLists[tlClientIPs], {colClientIP}, ClientTops.ClientIPHits))
        stats.Top[tlClientIPs] =
            Entries(ClientTops.ClientIPs, Log, colClientIP, ClientTops.ClientIPHits, clientFigures);
    if (declares(StatsKey::TopLists[tlUserAgents], {colUserAgent}, Clients.Rows))
        stats.Top[tlUserAgents] = Entries(ClientTops.UserAgents, Log, colUserAgent, Clients.Rows, clientFigures);
    const std::int64_t referers = ClientTops.RefererHits + Clients.DashReferers;
    if (declares(StatsKey::TopLists[tlReferers], {colReferer}, referers))
        stats.Top[tlReferers] = Entries(ClientTops.Referers, Log, colReferer, referers, noFigures);
    const std::int64_t urisWithStatus = uris - Requests.UriRecordsNoStatus;
    if (declares(StatsKey::TopLists[tlNotFoundUris], {colUriStem, colStatus}, urisWithStatus))
        stats.Top[tlNotFoundUris] = Entries(RequestTops.NotFoundUris, Log, colUriStem, urisWithStatus, noFigures);
    // The slowest URIs count all their hits, as the URI list does; a mean is of the timed ones.
    if (declares(StatsKey::TopLists[tlSlowestUris], {colUriStem, colTimeTaken}, uris))
        stats.Top[tlSlowestUris] = Entries(RequestTops.SlowestUris, Log, colUriStem, uris, uriFigures);

    if (stats.BytesSent == Saturated)
        stats.AtLeast.push_back(StatsKey::BytesSent);
    if (stats.TimeTaken && stats.TimeTaken->Max == Saturated)
        stats.AtLeast.push_back(StatsKey::TimeTaken);
    for (std::size_t list = 0; list < TopListCount; ++list)
        if (stats.Top[list] && std::any_of(stats.Top[list]->begin(), stats.Top[list]->end(),
                                           [](const TTopEntry& Entry) { return Entry.AtLeast; }))
            stats.AtLeast.push_back(StatsKey::TopLists[list]);
    return stats;
}

} // namespace

TBucketSize ChooseBucketSize(std::int64_t FirstSecond, std::int64_t LastSecond)
{
    for (int size = bsMinute; size < bsHundredYears; ++size) {
        const auto bucket = static_cast<TBucketSize>(size);
        if (BucketOf(bucket, LastSecond) - BucketOf(bucket, FirstSecond) + 1 <= MostBars)
            return bucket;
    }
    return bsHundredYears;
}

std::optional<TLogStatistics> ComputeLogStatistics(const TWebLog& Log, const TIntegerList& Shown,
                                                   std::stop_token Stop, std::int32_t ParallelThreshold,
                                                   const TShownClock& Clock)
{
    const std::int32_t count = Shown.Count();
    if (count < ParallelThreshold) {
        TStatsAccumulator counts(Log, spAllParts, Clock);
        if (!counts.AddRows(Shown, 0, count, Stop))
            return std::nullopt;
        return Finish(counts, counts, ChooseRequestTops(counts, Log), ChooseClientTops(counts), Log);
    }

    // The client figures go to a helper that reads the same rows and chooses their top
    // slots. It stops on the caller's request, and also when this thread fails, so that the
    // join on the way out is quick.
    TStatsAccumulator requests(Log, spRequests, Clock);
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
    return Finish(requests, clients, requestTops, clientTops, Log);
}

TGrowingStatistics::TGrowingStatistics(const TWebLog& Log, const TShownClock& Clock)
    : FLog(Log), FTimed(Log.HasField(colTimeTaken)), FCounts(Log, spAllParts, Clock)
{
}

bool TGrowingStatistics::Add(const TIntegerList& Rows, std::int32_t Begin, std::int32_t End, std::stop_token Stop)
{
    return FCounts.AddRows(Rows, Begin, End, Stop);
}

TLogStatistics TGrowingStatistics::Figures() const
{
    return Finish(FCounts, FCounts, ChooseRequestTops(FCounts, FLog), ChooseClientTops(FCounts), FLog);
}
