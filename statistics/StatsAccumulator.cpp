// SPDX-License-Identifier: MIT
#include "StatsAccumulator.h"

#include "text/LogDateTime.h"
#include "logstore/Crawlers.h"

#include <algorithm>
#include <cstring>

namespace {

// The value of a field of decimal digits only; empty for anything else ("-", blank, signs).
std::optional<std::uint64_t> DecimalField(std::string_view Text)
{
    if (Text.empty() || Text.size() > 19)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char ch : Text) {
        if (ch < '0' || ch > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(ch - '0');
    }
    return value;
}

// Whether two fields hold the same bytes; dates and times are compared a word at a time,
// where the comparison of string_view would call memcmp for every record.
bool SameShortText(std::string_view A, std::string_view B)
{
    const std::size_t size = A.size();
    if (size != B.size())
        return false;
    if (size < 8 || size > 16)
        return A == B;
    std::uint64_t headA, tailA, headB, tailB;
    std::memcpy(&headA, A.data(), 8);
    std::memcpy(&tailA, A.data() + size - 8, 8);
    std::memcpy(&headB, B.data(), 8);
    std::memcpy(&tailB, B.data() + size - 8, 8);
    return ((headA ^ headB) | (tailA ^ tailB)) == 0;
}

TStatusClass ClassOf(int Code)
{
    if (Code >= 200 && Code < 600)
        return static_cast<TStatusClass>(Code / 100 - 2);
    return scOther;
}

// The counts of one value, taking its first row when it is new.
template <typename TValue>
TValue& Count(TTextTable<TValue>& Table, TTextHash Hash, std::int32_t Row)
{
    bool fresh = false;
    TValue& counts = Table.FindOrAdd(Hash, fresh);
    if (fresh)
        counts.First = Row;
    ++counts.Hits;
    return counts;
}

} // namespace

TStatsAccumulator::TStatsAccumulator(const TWebLog& Log, TStatsPart Parts)
    : FLog(Log), FParts(Parts), FCountUntimed(Log.HasField(colTimeTaken))
{
    if (FParts & spRequests)
        SmallTimes.resize(SmallTimeTaken);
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
    int Code = -1;
    TStatusClass Class = scOther;
    std::optional<std::uint64_t> Bytes;
    std::optional<std::uint64_t> TimeTaken;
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
                AddRequest(pending[i], row + i);
        if (FParts & spClients)
            for (std::int32_t i = 0; i < size; ++i)
                AddClient(pending[i], row + i);
    }
    Rows += End - Begin;
    return true;
}

void TStatsAccumulator::Prepare(const TLogRecord& Record, TPending& Item)
{
    const TRecordFields& fields = Record.Fields;
    Item.Bytes = DecimalField(fields[colBytesSent]);
    const std::string_view date = fields[colDate];
    if (!SameShortText(date, FLastDate)) {
        const auto day = ParseLogDate(date);
        FLastDate = date;
        FLastDayValid = day.has_value();
        FLastDay = day.value_or(0);
    }

    if (FParts & spRequests) {
        Item.Code = -1;
        if (const auto status = DecimalField(fields[colStatus]); status && *status < StatusCodeCount)
            Item.Code = static_cast<int>(*status);
        Item.Class = ClassOf(Item.Code);
        Item.TimeTaken = DecimalField(fields[colTimeTaken]);
        const std::string_view time = fields[colTime];
        if (!SameShortText(time, FLastTime)) {
            FLastTime = time;
            FLastTimeOfDay = ParseLogTime(time);
        }
        Item.Second.reset();
        if (FLastDayValid && FLastTimeOfDay)
            Item.Second = FLastDay * 86400 + *FLastTimeOfDay;
        Item.Uri = fields[colUriStem];
        if (!Item.Uri.empty())
            Uris.Prefetch(Item.UriHash = HashText(Item.Uri));
    }

    if (FParts & spClients) {
        Item.Address = fields[colClientIP];
        Item.Agent = fields[colUserAgent];
        Item.Referer = fields[colReferer];
        if (Item.Referer == "-")
            Item.Referer = {};
        Item.AgentHash = 0;
        if (!Item.Agent.empty())
            UserAgents.Prefetch(Item.AgentHash = HashText(Item.Agent));
        Item.VisitorHash = 0;
        if (!Item.Address.empty()) {
            ClientIPs.Prefetch(Item.AddressHash = HashText(Item.Address));
            if (FLastDayValid) {
                // GoAccess's visitor: the same address and user agent on the same day.
                const std::uint64_t key[3] = {Item.AddressHash, Item.AgentHash,
                                             static_cast<std::uint64_t>(FLastDay)};
                Item.VisitorHash = XXH3_64bits(key, sizeof key);
                Item.VisitorHash += Item.VisitorHash == 0; // 0 stands for no visitor here
                Visitors.Prefetch(Item.VisitorHash);
            }
        }
        if (!Item.Referer.empty())
            Referers.Prefetch(Item.RefererHash = HashText(Item.Referer));
    }
}

void TStatsAccumulator::AddRequest(const TPending& Item, std::int32_t Row)
{
    if (Item.Code >= 0)
        ++StatusHits[static_cast<std::size_t>(Item.Code)];
    ++ClassHits[Item.Class];
    const std::uint64_t bytes = Item.Bytes.value_or(0);
    BytesSent += bytes;
    if (Item.TimeTaken) {
        ++TimeTakenCount;
        if (*Item.TimeTaken < SmallTimeTaken)
            ++SmallTimes[static_cast<std::size_t>(*Item.TimeTaken)];
        else
            LargeTimes.push_back(*Item.TimeTaken);
    }
    if (Item.Second) {
        MinSecond = std::min(MinSecond, *Item.Second);
        MaxSecond = std::max(MaxSecond, *Item.Second);
        ++MinuteOf(*Item.Second / 60)[Item.Class];
    }
    if (!Item.Uri.empty()) {
        TUriCounts& counts = Count(Uris, Item.UriHash, Row);
        counts.BytesSent += bytes;
        if (Item.TimeTaken)
            counts.TimeTakenSum += *Item.TimeTaken;
        else if (FCountUntimed)
            Count(UntimedUris, Item.UriHash, Row);
        if (Item.Code == 404)
            Count(NotFoundUris, Item.UriHash, Row);
    }
}

void TStatsAccumulator::AddClient(const TPending& Item, std::int32_t Row)
{
    const std::uint64_t bytes = Item.Bytes.value_or(0);
    if (!Item.Agent.empty()) {
        bool fresh = false;
        TClientCounts& counts = UserAgents.FindOrAdd(Item.AgentHash, fresh);
        if (fresh) {
            counts.First = Row;
            counts.Crawler = IsSpider(Item.Agent); // the test the crawler filters apply
        }
        ++counts.Hits;
        counts.BytesSent += bytes;
        CrawlerHits += counts.Crawler;
    }
    if (!Item.Address.empty()) {
        Count(ClientIPs, Item.AddressHash, Row).BytesSent += bytes;
        if (Item.VisitorHash != 0)
            Visitors.Add(Item.VisitorHash);
    }
    if (!Item.Referer.empty())
        Count(Referers, Item.RefererHash, Row);
}
