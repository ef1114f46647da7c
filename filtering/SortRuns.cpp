// SPDX-License-Identifier: MIT
#include "SortRuns.h"

#include "RadixSort.h"
#include "text/TextOrder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// A run of entries whose keys are equal and go on.
struct TRun {
    std::int32_t Begin, End;
    std::uint32_t KeyPosition;    // where the keys the run shares start in the text of its stage
    std::uint8_t Stage;
    std::uint8_t Back;            // its texts are folded from this many bytes before KeyPosition
    bool Fresh;                   // its stage has begun: the stage's first keys are still to be made
    std::uint8_t RankFailedAbove; // 0, or floor(log2(size)) + 1 of the nearest run around it whose
                                  // ranking failed
};
static_assert(sizeof(TRun) == 16, "runs stay small: there may be one for every other entry");

// What a step reads of a record: the text of its stage from where the run's folding restarts.
struct TTail {
    std::string_view Text;
    TTextEncoding Encoding;
};

class TRunSettler {
public:
    TRunSettler(const TSortKeys& Keys, std::stop_token Stop) : FKeys(Keys), FStop(std::move(Stop)) {}

    // Each thread counts its work on its own (a shared counter would bounce between them),
    // added up once both are done.
    bool Settle(TSortEntry* Entries, std::int32_t Count, bool TwoThreads, std::int32_t BigRun, TSortWork& Work) const
    {
        std::vector<TRun> runs;
        FindRuns(Entries, {0, Count, 0, 0, 0, false, 0}, runs);
        if (TwoThreads && !SettleBigRuns(Entries, runs, BigRun, Work))
            return false;
        std::atomic<std::size_t> next{0};
        TSortWork helperWork;
        if (TwoThreads)
            RunOnTwoThreads([&] { SettleShared(Entries, runs, next, helperWork); },
                            [&] { SettleShared(Entries, runs, next, Work); });
        else
            SettleShared(Entries, runs, next, Work);
        Work.Keys += helperWork.Keys;
        Work.Comparisons += helperWork.Comparisons;
        Work.TextBytes += helperWork.TextBytes;
        return !FStop.stop_requested();
    }

private:
    // Sub-runs of a big run join the list; a settled big run is left in it, emptied.
    bool SettleBigRuns(TSortEntry* Entries, std::vector<TRun>& Runs, std::int32_t BigRun, TSortWork& Work) const
    {
        for (std::size_t i = 0; i < Runs.size(); ++i) {
            if (Runs[i].End - Runs[i].Begin < BigRun)
                continue;
            if (FStop.stop_requested())
                return false;
            const TRun run = Runs[i];
            Runs[i].End = Runs[i].Begin;
            SettleStep(Entries, run, true, Runs, Work);
        }
        return true;
    }

    // Takes runs from the shared list until it is exhausted; each is settled depth first here.
    void SettleShared(TSortEntry* Entries, const std::vector<TRun>& Runs, std::atomic<std::size_t>& Next,
                      TSortWork& Work) const
    {
        std::vector<TRun> pending;
        for (std::size_t i = Next++; i < Runs.size(); i = Next++) {
            pending.push_back(Runs[i]);
            while (!pending.empty()) {
                if (FStop.stop_requested())
                    return;
                const TRun run = pending.back();
                pending.pop_back();
                SettleStep(Entries, run, false, pending, Work);
            }
        }
    }

    // Adds the runs of equal keys in Within that need more to Runs; Within tells where the
    // keys just made start.
    void FindRuns(const TSortEntry* Entries, const TRun& Within, std::vector<TRun>& Runs) const
    {
        for (std::int32_t first = Within.Begin; first < Within.End;) {
            std::int32_t last = first + 1;
            while (last < Within.End && Entries[last].Key == Entries[first].Key)
                ++last;
            if (last - first > 1) {
                if (Entries[first].Next == knRefine) {
                    Runs.push_back({first, last, Within.KeyPosition, Within.Stage, Within.Back, false,
                                    Within.RankFailedAbove});
                } else if (Entries[first].Next == knNextStage) {
                    const int stage = Within.Stage + 1;
                    Runs.push_back({first, last, FKeys.StageStart(stage, Entries[first].Key),
                                    static_cast<std::uint8_t>(stage), 0, true, 0});
                }
            }
            first = last;
        }
    }

    // Settles a run, or takes it a step on and adds its sub-runs to Runs.
    void SettleStep(TSortEntry* Entries, TRun Run, bool TwoThreads, std::vector<TRun>& Runs, TSortWork& Work) const
    {
        const std::int32_t size = Run.End - Run.Begin;
        if (size < 2)
            return;
        if (Run.Fresh) {
            StartStage(Entries, Run, TwoThreads, Runs, Work);
            return;
        }
        const auto sizeClass = static_cast<std::uint8_t>(std::bit_width(static_cast<std::uint32_t>(size)));
        // Ranking orders equal texts as ties: not where a later stage decides among them.
        const bool mayRank = FKeys.TextIsLastStage(Run.Stage);
        if (mayRank && (Run.RankFailedAbove == 0 || sizeClass < Run.RankFailedAbove)) {
            if (RankFewTexts(Entries, Run, TwoThreads, Work))
                return;
            Run.RankFailedAbove = sizeClass;
        }
        Refine(Entries, Run, TwoThreads, Runs, Work);
    }

    // A large run is read in file order, far faster than at random, when its indices lie close
    // enough together to be put in order by a bitmap.
    static constexpr std::int32_t FileOrderFrom = 1 << 14;

    static void ReadInFileOrder(TSortEntry* First, TSortEntry* Last)
    {
        if (Last - First >= FileOrderFrom && !InIndexOrder(First, Last))
            SortByIndexBitmap(First, Last);
    }

    TTail TailOf(const TSortEntry& Entry, const TRun& Run) const
    {
        const TTextEncoding encoding =
            FKeys.IsDigitStage(Run.Stage) ? TTextEncoding::Utf8 : FKeys.EncodingOf(Entry.Index);
        return {FKeys.Tail(Entry.Index, Run.Stage, Run.KeyPosition, Run.Back), encoding};
    }

    // The bytes from From on, at most Limit, in which Tail agrees with First once folded.
    static std::size_t Common(const TTail& Tail, const TTail& First, std::size_t From, std::size_t Limit)
    {
        if (Tail.Text.data() == First.Text.data())
            return Limit;
        return CommonPrefixInTextOrder(Tail.Text, Tail.Encoding, First.Text, First.Encoding, From, Limit);
    }

    // Gives the entries of a run whose stage has begun the stage's first keys.
    void StartStage(TSortEntry* Entries, const TRun& Run, bool TwoThreads, std::vector<TRun>& Runs,
                    TSortWork& Work) const
    {
        TSortEntry* const first = Entries + Run.Begin;
        TSortEntry* const last = Entries + Run.End;
        ReadInFileOrder(first, last);
        ForParts(Run.Begin, Run.End, TwoThreads, [&](std::int32_t Begin, std::int32_t End, int) {
            for (std::int32_t i = Begin; i < End; ++i) {
                if (i + RecordAhead < End)
                    __builtin_prefetch(&FKeys.Record(Entries[i + RecordAhead].Index));
                FKeys.StartStage(Entries[i], Run.Stage, Run.KeyPosition);
            }
        });
        Work.Keys += static_cast<std::uint64_t>(Run.End - Run.Begin);
        RadixSortByKey(first, last, TwoThreads);
        FindRuns(Entries, {Run.Begin, Run.End, Run.KeyPosition, Run.Stage, 0, false, 0}, Runs);
    }

    // How far a step looks for the prefix its texts share, at first (as far as a sample of a
    // large run agrees, when that is further); then twice as far each time all agree that far.
    // A text is thus read a bounded number of bytes past what its run shares at each step.
    static constexpr std::size_t FirstLook = 64;
    // From this size a run's texts are sampled first, as far as SampleLook bytes: a sample
    // costs at most 64 * SampleLook bytes, 256 a text of the run.
    static constexpr std::int32_t SampledFrom = 1024;
    static constexpr std::size_t SampleLook = 4096;

    // Every text of the run goes on past the bytes its keys shared. Texts that agree on more
    // bytes than that (a long URI) skip them: the keys are made past what a sample of a large
    // run agrees on while the common prefix of all texts is measured, and made again when that
    // was less.
    void Refine(TSortEntry* Entries, const TRun& Run, bool TwoThreads, std::vector<TRun>& Runs,
                TSortWork& Work) const
    {
        TSortEntry* const first = Entries + Run.Begin;
        TSortEntry* const last = Entries + Run.End;
        ReadInFileOrder(first, last); // a failed ranking has left its run in index order
        const std::size_t step = FKeys.Step(Run.Stage);
        const std::size_t at = Run.Back + step; // where the next keys start in every tail
        const TTail firstTail = TailOf(Entries[Run.Begin], Run);
        std::size_t limit = firstTail.Text.size() - at; // no text agrees further with the first
        std::size_t look = FirstLook;
        std::size_t speculative = 0;
        if (Run.End - Run.Begin >= SampledFrom) {
            const std::size_t sampled = SampledCommonPrefix(Entries, Run, at, firstTail, std::min(limit, SampleLook));
            if (sampled < SampleLook)
                limit = sampled; // no text agrees further than a sampled one
            look = std::max(look, sampled);
            speculative = sampled >= step ? sampled : 0;
        }
        look = std::min(look, limit);
        std::size_t commons[2] = {look, look};
        std::uint64_t bytes[2] = {0, 0};
        const std::size_t guessedBack =
            MakeKeys(Entries, Run, TwoThreads, at + speculative, firstTail, Work, [&](const TTail& Tail, int Part) {
            commons[Part] = Common(Tail, firstTail, at, commons[Part]);
            bytes[Part] += commons[Part];
        });
        std::size_t common = std::min(commons[0], commons[1]);
        while (common == look && look < limit) { // every text agrees as far as was looked
            const std::size_t further = std::min(limit, 2 * look);
            commons[0] = commons[1] = further - look;
            ForParts(Run.Begin, Run.End, TwoThreads, [&](std::int32_t Begin, std::int32_t End, int Part) {
                for (std::int32_t i = Begin; i < End; ++i) {
                    commons[Part] = Common(TailOf(Entries[i], Run), firstTail, at + look, commons[Part]);
                    bytes[Part] += commons[Part];
                }
            });
            common = look + std::min(commons[0], commons[1]);
            look = further;
        }
        Work.TextBytes += bytes[0] + bytes[1];
        const std::size_t skip = common >= step ? common : 0;
        const std::size_t back = skip == speculative
                                     ? guessedBack
                                     : MakeKeys(Entries, Run, TwoThreads, at + skip, firstTail, Work,
                                                [](const TTail&, int) {});
        RadixSortByKey(first, last, TwoThreads);
        FindRuns(Entries,
                 {Run.Begin, Run.End, FKeys.Advance(Run.Stage, Run.KeyPosition, step + skip), Run.Stage,
                  static_cast<std::uint8_t>(back), false, Run.RankFailedAbove},
                 Runs);
    }

    // Where the tails of a run are folded from for keys at KeyStart.
    std::size_t Restart(const TRun& Run, const TTail& FirstTail, std::size_t KeyStart) const
    {
        const TTextEncoding encoding =
            FKeys.IsDigitStage(Run.Stage) ? TTextEncoding::Utf8 : FKeys.RestartEncoding();
        return TextOrderRestart(FirstTail.Text, encoding, 0, KeyStart);
    }

    // The bytes from At in which a sample of a large run's tails agree with FirstTail, at most
    // Limit: no more than all of them agree.
    std::size_t SampledCommonPrefix(const TSortEntry* Entries, const TRun& Run, std::size_t At,
                                    const TTail& FirstTail, std::size_t Limit) const
    {
        constexpr std::int32_t samples = 64;
        const std::int32_t size = Run.End - Run.Begin;
        std::size_t common = Limit;
        for (std::int32_t i = 1; i < samples && common > 0; ++i)
            common = Common(TailOf(Entries[Run.Begin + size / samples * i], Run), FirstTail, At, common);
        return common;
    }

    // Gives the entries of the run the keys of their tails at KeyStart; OnTail sees each tail.
    // Returns how far before KeyStart the tails' folding restarts, for the runs that follow.
    template <typename TOnTail>
    std::size_t MakeKeys(TSortEntry* Entries, const TRun& Run, bool TwoThreads, std::size_t KeyStart,
                         const TTail& FirstTail, TSortWork& Work, TOnTail&& OnTail) const
    {
        const std::size_t restart = Restart(Run, FirstTail, KeyStart);
        ForParts(Run.Begin, Run.End, TwoThreads, [&](std::int32_t Begin, std::int32_t End, int Part) {
            for (std::int32_t i = Begin; i < End; ++i) {
                if (i + RecordAhead < End)
                    __builtin_prefetch(&FKeys.Record(Entries[i + RecordAhead].Index));
                if (i + BytesAhead < End) {
                    const std::string_view ahead = TailOf(Entries[i + BytesAhead], Run).Text;
                    if (ahead.size() > KeyStart)
                        __builtin_prefetch(ahead.data() + KeyStart);
                }
                TSortEntry& entry = Entries[i];
                const TTail tail = TailOf(entry, Run);
                OnTail(tail, Part);
                // A text that does not agree as far as the keys were guessed to start gets a
                // key of no meaning here; its run is then given keys again.
                const std::size_t from = std::min(restart, tail.Text.size());
                FKeys.TextKey(entry, tail.Text.substr(from), KeyStart - from, Run.Stage);
            }
        });
        Work.Keys += static_cast<std::uint64_t>(Run.End - Run.Begin);
        return KeyStart - restart;
    }

    // Most runs of a log's columns hold a few texts many times (user agents, referrers): a
    // run of at most MaxRanked different texts (in each part) is settled by ranking its texts
    // and ordering the run by rank. False, leaving the run to be refined, when it holds more.
    static constexpr std::size_t MaxRanked = 64;

    // The different texts of a part of a run, each numbered in the order first seen.
    struct TTextTable {
        static constexpr std::size_t SlotCount = 2 * MaxRanked; // open addressing, never full
        static constexpr std::uint32_t EmptySlot = ~std::uint32_t{0};
        std::array<std::uint32_t, SlotCount> Slots;
        std::size_t Count = 0;
        TTextTable() { Slots.fill(EmptySlot); }

        TTail Text(std::size_t Number) const { return {{FData[Number], FSizes[Number]}, FEncodings[Number]}; }
        void Add(const TTail& Text)
        {
            FData[Count] = Text.Text.data();
            FSizes[Count] = Text.Text.size();
            FEncodings[Count++] = Text.Encoding;
        }

    private:
        // Plain arrays, set as texts come: a table is made for every run ranked, most of them small.
        std::array<const char*, MaxRanked> FData;
        std::array<std::size_t, MaxRanked> FSizes;
        std::array<TTextEncoding, MaxRanked> FEncodings;
    };

    // Rank in text order for each text of both tables (texts that differ only in letter case
    // share a rank); returns the number of ranks.
    using TRankOf = std::array<std::uint32_t, MaxRanked>; // by text number
    static std::size_t RankTexts(const TTextTable (&Tables)[2], TRankOf (&RankOf)[2], TSortWork& Work)
    {
        std::vector<std::pair<TTail, std::uint32_t*>> texts; // and where its rank goes
        for (std::size_t part = 0; part < 2; ++part)
            for (std::size_t i = 0; i < Tables[part].Count; ++i)
                texts.emplace_back(Tables[part].Text(i), &RankOf[part][i]);
        std::uint64_t comparisons = 0;
        const auto order = [&comparisons](const TTail& A, const TTail& B) {
            ++comparisons;
            return CompareTextOrder(A.Text, A.Encoding, B.Text, B.Encoding);
        };
        std::sort(texts.begin(), texts.end(), [&](const auto& A, const auto& B) { return order(A.first, B.first) < 0; });
        std::uint32_t rank = 0;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (i > 0 && order(texts[i - 1].first, texts[i].first) < 0)
                ++rank;
            *texts[i].second = rank;
        }
        Work.Comparisons += comparisons;
        return texts.empty() ? 0 : rank + 1;
    }

    bool RankFewTexts(TSortEntry* Entries, const TRun& Run, bool TwoThreads, TSortWork& Work) const
    {
        const std::size_t from = Run.Back + FKeys.Step(Run.Stage); // the tails agree before it once folded
        std::uint64_t bytes[3] = {0, 0, 0};
        const auto countWork = [&] { Work.TextBytes += bytes[0] + bytes[1] + bytes[2]; };
        // A run of many texts shows them early: its first entries are tried before the run is
        // put in index order (for the counting sort, and to read the records in file order).
        constexpr std::int32_t probeSize = 4096;
        if (Run.End - Run.Begin > probeSize) {
            TTextTable probe;
            const auto ignore = [](std::int32_t, std::uint32_t) {};
            if (!NumberTexts(Entries, Run, Run.Begin, Run.Begin + probeSize, from, probe, nullptr, ignore, bytes[2])) {
                countWork();
                return false;
            }
        }
        SortByIndex(Entries + Run.Begin, Entries + Run.End, TwoThreads);
        TTextTable tables[2];
        std::atomic<bool> tooMany{false};
        ForParts(Run.Begin, Run.End, TwoThreads, [&](std::int32_t Begin, std::int32_t End, int Part) {
            const auto note = [Entries](std::int32_t I, std::uint32_t Number) { Entries[I].Next = Number; };
            if (!NumberTexts(Entries, Run, Begin, End, from, tables[Part], &tooMany, note, bytes[Part]))
                tooMany = true;
        });
        countWork();
        if (tooMany)
            return false;
        TRankOf rankOf[2];
        const std::size_t rankCount = RankTexts(tables, rankOf, Work);
        OrderByRank(Entries, Run, TwoThreads, rankOf, rankCount);
        return true;
    }

    // Numbers the different tails of Entries[Begin, End) in Table and tells Note each entry's
    // number; false when there are more than MaxRanked, or when TooMany says another part has.
    // Tails are told apart by their bytes from From and their encoding: in one encoding equal
    // bytes after a prefix that agrees once folded fold alike (TextOrder.h).
    template <typename TNote>
    bool NumberTexts(const TSortEntry* Entries, const TRun& Run, std::int32_t Begin, std::int32_t End,
                     std::size_t From, TTextTable& Table, const std::atomic<bool>* TooMany, TNote&& Note,
                     std::uint64_t& Bytes) const
    {
        const auto same = [From](const TTail& A, const TTail& B) {
            return A.Text.size() == B.Text.size() && A.Encoding == B.Encoding &&
                   std::memcmp(A.Text.data() + From, B.Text.data() + From, A.Text.size() - From) == 0;
        };
        std::uint32_t last = 0;
        for (std::int32_t i = Begin; i < End; ++i) {
            if (i + RecordAhead < End)
                __builtin_prefetch(&FKeys.Record(Entries[i + RecordAhead].Index));
            if (i + BytesAhead < End)
                __builtin_prefetch(TailOf(Entries[i + BytesAhead], Run).Text.data() + From);
            const TTail tail = TailOf(Entries[i], Run);
            Bytes += tail.Text.size() - From;
            if (Table.Count > 0 && same(tail, Table.Text(last))) {
                Note(i, last);
                continue;
            }
            std::size_t slot = std::hash<std::string_view>{}(tail.Text.substr(From)) % TTextTable::SlotCount;
            while (Table.Slots[slot] != TTextTable::EmptySlot && !same(tail, Table.Text(Table.Slots[slot])))
                slot = (slot + 1) % TTextTable::SlotCount;
            if (Table.Slots[slot] == TTextTable::EmptySlot) {
                if (Table.Count == MaxRanked || (TooMany && TooMany->load(std::memory_order_relaxed)))
                    return false;
                Table.Slots[slot] = static_cast<std::uint32_t>(Table.Count);
                Table.Add(tail);
            }
            last = Table.Slots[slot];
            Note(i, last);
        }
        return true;
    }

    // A stable counting sort of the run by the ranks of its entries' text numbers, which the
    // run holds in index order (as a sort by (Key, Index) leaves it). The Key fields, no
    // longer needed, take the indices in their new places; then they become the indices.
    void OrderByRank(TSortEntry* Entries, const TRun& Run, bool TwoThreads, const TRankOf (&RankOf)[2],
                     std::size_t RankCount) const
    {
        using TCounts = std::array<std::int32_t, 2 * MaxRanked>;
        TCounts counts[2] = {};
        ForParts(Run.Begin, Run.End, TwoThreads, [&](std::int32_t Begin, std::int32_t End, int Part) {
            for (std::int32_t i = Begin; i < End; ++i)
                ++counts[Part][RankOf[Part][Entries[i].Next]];
        });
        TCounts place[2]; // the next place of each rank's entries from each part
        std::int32_t start = Run.Begin;
        for (std::size_t step = 0; step < RankCount; ++step) {
            const std::size_t rank = FKeys.Descending() ? RankCount - 1 - step : step;
            for (std::size_t part = 0; part < 2; ++part) {
                place[part][rank] = start;
                start += counts[part][rank];
            }
        }
        ForParts(Run.Begin, Run.End, TwoThreads, [&](std::int32_t Begin, std::int32_t End, int Part) {
            for (std::int32_t i = Begin; i < End; ++i) {
                std::int32_t& next = place[Part][RankOf[Part][Entries[i].Next]];
                Entries[next++].Key = static_cast<std::uint32_t>(Entries[i].Index);
            }
        });
        ForParts(Run.Begin, Run.End, TwoThreads, [&](std::int32_t Begin, std::int32_t End, int) {
            for (std::int32_t i = Begin; i < End; ++i) {
                Entries[i].Index = static_cast<std::int32_t>(Entries[i].Key);
                Entries[i].Next = knDone;
            }
        });
    }

    const TSortKeys& FKeys;
    std::stop_token FStop;
};

} // namespace

bool SettleRuns(const TSortKeys& Keys, TSortEntry* Entries, std::int32_t Count, bool TwoThreads,
                std::int32_t BigRun, std::stop_token Stop, TSortWork& Work)
{
    return TRunSettler(Keys, std::move(Stop)).Settle(Entries, Count, TwoThreads, BigRun, Work);
}
