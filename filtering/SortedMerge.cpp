// SPDX-License-Identifier: MIT
#include "SortedMerge.h"

#include "SortKeys.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Whether new row Entry goes before old row Row, by their keys where they tell.
class TOrder {
public:
    TOrder(const TWebLog& Log, int Column, bool Descending, const std::int32_t* Rows, const std::uint64_t* Keys)
        : FLog(Log), FColumn(Column), FDescending(Descending), FRows(Rows), FKeys(Keys)
    {
    }

    bool Precedes(const TSortEntry& Entry, std::int32_t Row) const
    {
        const std::int32_t record = FRows[Row];
        if (FColumn < 0)
            return Entry.Index < record;
        if (FKeys != nullptr) {
            const std::uint64_t key = FKeys[Row];
            if (Entry.Key != key)
                return Entry.Key < key;
            if (Entry.Next == knDone) // the keys settle it: a tie, kept in record order
                return Entry.Index < record;
        }
        int order = CompareRecords(FLog, Entry.Index, record, FColumn);
        if (FDescending)
            order = -order;
        return order < 0 || (order == 0 && Entry.Index < record);
    }

private:
    const TWebLog& FLog;
    int FColumn;
    bool FDescending;
    const std::int32_t* FRows;
    const std::uint64_t* FKeys;
};

} // namespace

bool MergeSortedRows(const TWebLog& Log, int Column, bool Descending, const TIntegerList& Fresh, TIntegerList& Rows,
                     TFirstKeys* Keys)
{
    const std::int32_t freshCount = Fresh.Count();
    const std::int32_t rowCount = Rows.Count();
    const bool keyed = Column >= 0 && Keys != nullptr && Keys->size() == static_cast<std::size_t>(rowCount);
    if (!keyed && Keys != nullptr)
        Keys->clear();
    if (freshCount == 0)
        return true;

    // The new rows' entries: their first keys, and what a tie of keys leaves open.
    std::vector<TSortEntry> fresh(static_cast<std::size_t>(freshCount));
    if (Column >= 0) {
        const TSortKeys keys(Log, Column, Descending);
        keys.FirstKeys(Fresh.Data(), fresh.data(), 0, freshCount);
    } else {
        for (std::int32_t i = 0; i < freshCount; ++i)
            fresh[static_cast<std::size_t>(i)] = {0, Fresh.Data()[i], knDone};
    }
    const TOrder order(Log, Column, Descending, Rows.Data(), keyed ? Keys->data() : nullptr);

    const bool atEnd = rowCount == 0 || !order.Precedes(fresh[0], rowCount - 1);
    // Where each new row goes: the new rows are in order too, so each search gallops on from
    // the last place and then bisects.
    std::vector<std::int32_t> places(static_cast<std::size_t>(freshCount), rowCount);
    if (!atEnd) {
        std::int32_t place = 0;
        for (std::int32_t i = 0; i < freshCount; ++i) {
            const TSortEntry& entry = fresh[static_cast<std::size_t>(i)];
            std::int32_t step = 1;
            while (place + step <= rowCount && !order.Precedes(entry, place + step - 1)) {
                place += step;
                step *= 2;
            }
            std::int32_t last = std::min(place + step - 1, rowCount); // the place is in [place, last]
            while (place < last) {
                const std::int32_t middle = place + (last - place) / 2;
                if (order.Precedes(entry, middle))
                    last = middle;
                else
                    place = middle + 1;
            }
            places[static_cast<std::size_t>(i)] = place;
        }
    }

    // The old rows move up in one pass from the end, each by the number of new rows before it.
    const auto spread = [&](auto* Items, auto NewItem) {
        std::int32_t end = rowCount; // the old items before end have not moved yet
        for (std::int32_t i = freshCount - 1; i >= 0; --i) {
            const std::int32_t at = places[static_cast<std::size_t>(i)];
            std::memmove(Items + at + i + 1, Items + at, static_cast<std::size_t>(end - at) * sizeof *Items);
            Items[at + i] = NewItem(i);
            end = at;
        }
    };
    for (std::int32_t i = 0; i < freshCount; ++i)
        Rows.Add(-1);
    spread(Rows.Data(), [&](std::int32_t I) { return fresh[static_cast<std::size_t>(I)].Index; });
    if (keyed) {
        Keys->resize(static_cast<std::size_t>(rowCount + freshCount));
        spread(Keys->data(), [&](std::int32_t I) { return fresh[static_cast<std::size_t>(I)].Key; });
    }
    return atEnd;
}
