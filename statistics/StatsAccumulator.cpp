// SPDX-License-Identifier: MIT
#include "StatsAccumulator.h"

#include "logstore/Crawlers.h"
#include "text/LogDateTime.h"
#include "text/LogNumber.h"

#include <algorithm>

namespace {

// Sums of values a visitor may have written stop at the largest they can hold: a lower
// bound, which LogStatistics names, where a wrap would give a small wrong figure.
std::uint64_t SaturatingAdd(std::uint64_t A, std::uint64_t B)
{
    std::uint64_t sum = 0;
    return __builtin_add_overflow(A, B, &sum) ? std::numeric_limits<std::uint64_t>::max() : sum;
}

// The counts of one value, taking the first record it appears in, in log order: the rows
// may come in any order (a sorted list).
template <typename TValue>
TValue& Count(TTextTable<TValue>& Table, TTextHash Hash, std::int32_t Record)
{
    bool fresh = false;
    TValue& counts = Table.FindOrAdd(Hash, fresh);
    counts.First = std::min(counts.First, Record);
    ++counts.Hits;
    return counts;
}

} // namespace

TStatsAccumulator::TStatsAccumulator(const TWebLog& Log, TStatsPart Parts, TShownClock Clock)
    : FLog(Log), FParts(Parts), FCountUntimed(Log.HasField(colTimeTaken)), FShifted(Clock.Shifted()),
      FOffsets(std::move(Clock))
{
}

// A time-taken value past the histogram's end: the histogram grows to hold it, up to
// SmallTimeTaken; beyond, it is counted per distinct value.
void TStatsAccumulator::AddLargerTime(std::uint64_t Value)
{
    if (Value >= SmallTimeTaken) {
        ++LargeTimes[Value];
        return;
    }
    SmallTimes.resize(std::min(SmallTimeTaken, std::max<std::size_t>(2 * SmallTimes.size(), Value + 1)));
    ++SmallTimes[Value];
}

std::array<std::int64_t, StatusClassCount>& TStatsAccumulator::MinuteOf(std::int64_t Minute)
{
    if (Minute != FLastMinute) {
        FLastMinute = Minute;
        FLastMinuteHits = &MinuteHits[Minute]; // node-based: the address stays while the map grows
    }
    return *FLastMinuteHits;
}

// One record read and hashed, its table slots on their way into the cache.
struct TStatsAccumulator::TPending {
    std::optional<TLogNumber> Status;
    std::string_view StatusText;
    TStatusClass Class = scOther;
    std::optional<TLogNumber> Bytes;
    std::optional<TLogNumber> TimeTaken;
    std::optional<std::int64_t> Second;
    std::string_view Uri, Address, Agent, Referer;
    TTextHash UriHash = 0, AddressHash = 0, AgentHash = 0, RefererHash = 0;
    std::uint64_t VisitorHash = 0;
};

bool TStatsAccumulator::AddRows(const TIntegerList& Shown, std::int32_t Begin, std::int32_t End,
                                const std::stop_token& Stop, std::barrier<>* Lockstep)
{
    struct TLeaveLockstep {
        std::barrier<>* Lockstep;
        ~TLeaveLockstep()
        {
            if (Lockstep != nullptr)
                Lockstep->arrive_and_drop();
        }
    } leave{Lockstep};

    // The tables of a large log do not fit the cache, and records with their lines lie far
    // apart: a batch of records is read and hashed first, fetching their slots, while the
    // next batch's records are fetched; then the batch is counted.
    constexpr std::int32_t batch = 16;
    constexpr std::int32_t stopCheckEvery = 1 << 12; // a multiple of batch
    static_assert(LockstepRows % batch == 0);
    const std::int32_t* indices = Shown.Data();
    TPending pending[batch];
    // The end of the rows [From, To) worth fetching by hand: none when they are consecutive.
    const auto scattered = [&](std::int32_t From, std::int32_t To) {
        return To > From && indices[To - 1] - indices[From] == To - 1 - From ? From : To;
    };
    for (std::int32_t row = Begin; row < End; row += batch) {
        if ((row - Begin) % stopCheckEvery == 0 && Stop.stop_requested())
            return false;
        if (Lockstep != nullptr && row != Begin && (row - Begin) % LockstepRows == 0)
            Lockstep->arrive_and_wait();
        const std::int32_t size = std::min(batch, End - row);
        // Consecutive records lie in one stretch of text that the hardware prefetcher
        // streams: only scattered ones are fetched by hand, which leaves the fill buffers to
        // the table slots.
        const std::int32_t aheadEnd = scattered(row + batch, std::min(row + 2 * batch, End));
        for (std::int32_t i = row + batch; i < aheadEnd; ++i)
            __builtin_prefetch(FLog.GetRecord(indices[i]));
        for (std::int32_t i = 0; i < size; ++i)
            Prepare(*FLog.GetRecord(indices[row + i]), pending[i]);
        for (std::int32_t i = row + batch; i < aheadEnd; ++i) {
            const TRecordFields& ahead = FLog.GetRecord(indices[i])->Fields;
            const std::string_view agent = ahead[colUserAgent];
            __builtin_prefetch(ahead[colDate].data());
            __builtin_prefetch(ahead[colDate].data() + 64);
            __builtin_prefetch(agent.data() + agent.size());
        }
        if (FParts & spRequests)
            for (std::int32_t i = 0; i < size; ++i)
                AddRequest(pending[i], indices[row + i]);
        if (FParts & spClients)
            for (std::int32_t i = 0; i < size; ++i)
                AddClient(pending[i], indices[row + i]);
    }
    Rows += End - Begin;
    return true;
}

void TStatsAccumulator::Prepare(const TLogRecord& Record, TPending& Item)
{
    const TRecordFields& fields = Record.Fields;
    Item.Bytes = ParseLogNumber(fields[colBytesSent]);
    const std::optional<std::int64_t>& day = FDate.Read(fields[colDate]);

    if (FParts & spRequests) {
        Item.StatusText = fields[colStatus];
        Item.Status = ParseLogNumber(Item.StatusText);
        Item.Class = Item.Status ? StatusClassOf(Item.Status->Value) : scOther;
        Item.TimeTaken = ParseLogNumber(fields[colTimeTaken]);
        const std::optional<std::int32_t>& second = FTime.Read(fields[colTime]);
        Item.Second.reset();
        if (day && second)
            Item.Second = FShifted ? FOffsets.Shown(*day * SecondsPerDay + *second) : *day * SecondsPerDay + *second;
        Item.Uri = fields[colUriStem];
        if (!Item.Uri.empty())
            Uris.Prefetch(Item.UriHash = FHash(Item.Uri));
    }

    if (FParts & spClients) {
        Item.Address = fields[colClientIP];
        Item.Agent = fields[colUserAgent];
        Item.Referer = fields[colReferer];
        Item.AgentHash = 0;
        if (!Item.Agent.empty())
            UserAgents.Prefetch(Item.AgentHash = FHash(Item.Agent));
        Item.VisitorHash = 0;
        if (!Item.Address.empty()) {
            ClientIPs.Prefetch(Item.AddressHash = FHash(Item.Address));
            if (day) {
                // GoAccess's visitor: the same address and user agent on the same day.
                const std::uint64_t key[3] = {Item.AddressHash, Item.AgentHash,
                                             static_cast<std::uint64_t>(*day)};
                Visitors.Prefetch(Item.VisitorHash = FHash(key, sizeof key)); // never 0: 0 is no visitor
            }
        }
        if (!Item.Referer.empty() && Item.Referer != "-")
            Referers.Prefetch(Item.RefererHash = FHash(Item.Referer));
    }
}

void TStatsAccumulator::AddRequest(const TPending& Item, std::int32_t Record)
{
    if (Item.Status) {
        const std::string_view code = Item.StatusText;
        if (code.size() == 3 && code[0] != '0')
            ++StatusHits[Item.Status->Value];
        else
            ++OddStatusHits[code];
    }
    ++ClassHits[Item.Class];
    if (Item.Bytes) {
        ++BytesRecords;
        BytesSent = SaturatingAdd(BytesSent, Item.Bytes->Value);
    }
    if (Item.TimeTaken) {
        ++TimeTakenCount;
        if (Item.TimeTaken->Value < SmallTimes.size())
            ++SmallTimes[Item.TimeTaken->Value];
        else
            AddLargerTime(Item.TimeTaken->Value);
    }
    if (Item.Second) {
        MinSecond = std::min(MinSecond, *Item.Second);
        MaxSecond = std::max(MaxSecond, *Item.Second);
        ++MinuteOf(FloorDiv(*Item.Second, 60))[Item.Class];
    }
    if (!Item.Uri.empty()) {
        TUriCounts& counts = Count(Uris, Item.UriHash, Record);
        if (Item.Bytes)
            counts.BytesSent.Add(Item.Bytes->Value);
        if (Item.TimeTaken) {
            counts.TimeTakenSum = SaturatingAdd(counts.TimeTakenSum, Item.TimeTaken->Value);
        } else if (FCountUntimed) {
            Count(UntimedUris, Item.UriHash, Record);
        }
        if (!Item.Status)
            ++UriRecordsNoStatus;
        else if (Item.Status->Value == 404)
            Count(NotFoundUris, Item.UriHash, Record);
    }
}

void TStatsAccumulator::AddClient(const TPending& Item, std::int32_t Record)
{
    const std::uint64_t bytes = Item.Bytes ? Item.Bytes->Value : 0;
    if (!Item.Agent.empty()) {
        bool fresh = false;
        TClientCounts& counts = UserAgents.FindOrAdd(Item.AgentHash, fresh);
        if (fresh)
            counts.Crawler = IsSpider(Item.Agent); // the test the crawler filters apply
        counts.First = std::min(counts.First, Record);
        ++counts.Hits;
        if (Item.Bytes)
            counts.BytesSent.Add(bytes);
        CrawlerHits += counts.Crawler;
    }
    if (!Item.Address.empty()) {
        TClientCounts& counts = Count(ClientIPs, Item.AddressHash, Record);
        if (Item.Bytes)
            counts.BytesSent.Add(bytes);
        if (Item.VisitorHash != 0) {
            ++VisitorRecords;
            Visitors.Add(Item.VisitorHash);
        }
    }
    if (!Item.Referer.empty()) {
        if (Item.Referer != "-")
            Count(Referers, Item.RefererHash, Record);
        else
            ++DashReferers;
    }
}
