// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// The error of a list operation given a bad position.
class EListError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// A list of record indices of the store, in the order of adding: what a view shows, row by
// row (item r is the record that row r shows), and what the statistics and the export read.
// Indices are 32-bit: the store numbers at most 2^31 - 1 records.
class TIntegerList {
public:
    std::int32_t GetItem(std::int32_t Index) const
    {
        if (Index < 0 || Index >= Count())
            throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
        return FItems[static_cast<std::size_t>(Index)];
    }
    std::int32_t operator[](std::int32_t Index) const { return GetItem(Index); }

    std::int32_t Add(std::int32_t Value)
    {
        FItems.push_back(Value);
        return Count() - 1;
    }
    // Appends the items of Other in their order.
    void AddItems(const TIntegerList& Other) { FItems.insert(FItems.end(), Other.FItems.begin(), Other.FItems.end()); }
    void Clear() { FItems.clear(); }
    std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }

    // Room for Capacity items, so that a walk that adds up to that many never allocates.
    void SetCapacity(std::int32_t Capacity) { FItems.reserve(static_cast<std::size_t>(Capacity)); }
    std::int32_t Capacity() const { return static_cast<std::int32_t>(FItems.capacity()); }

    const std::int32_t* Data() const { return FItems.data(); }
    // For reordering in place (a sort of the shown rows); the count stays.
    std::int32_t* Data() { return FItems.data(); }

private:
    std::vector<std::int32_t> FItems;
};
