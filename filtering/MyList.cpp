// SPDX-License-Identifier: MIT
#include "MyList.h"

// Bisection finds where a value stands in the sorted list, and Add uses that position to insert,
// return the equal item's index or throw.
bool TIntegerList::Find(std::int32_t Value, std::int32_t& Index) const
{
    std::int32_t low = 0;
    std::int32_t high = Count() - 1;
    bool found = false;
    while (low <= high) {
        const std::int32_t mid = low + (high - low) / 2;
        const std::int32_t c = Compare(FItems[static_cast<std::size_t>(mid)], Value);
        if (c < 0) {
            low = mid + 1;
        } else {
            high = mid - 1;
            if (c == 0) {
                found = true;
                // With high now at mid - 1 this ends the loop on the equal item; dupAccept goes on
                // leftwards to the first.
                if (FDuplicates != dupAccept)
                    low = mid;
            }
        }
    }
    Index = low;
    return found;
}

std::int32_t TIntegerList::Add(std::int32_t Value)
{
    if (!FSorted) {
        FItems.push_back(Value);
        return Count() - 1;
    }
    std::int32_t position = Count();
    if (Find(Value, position)) {
        if (FDuplicates == dupIgnore)
            return position;
        if (FDuplicates == dupError)
            throw EListError("Duplicates found.");
    }
    Insert(position, Value);
    return position;
}

void TIntegerList::Insert(std::int32_t Index, std::int32_t Value)
{
    // Count() itself is allowed: an insert there appends.
    CheckIndex(Index, Count());
    FItems.insert(FItems.begin() + Index, Value);
}
