// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// The error of a list operation given a bad position, or of a refused duplicate.
class EListError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// A growable list of 32-bit signed integers, kept in the order of adding or, when sorted,
// in ascending order with a chosen policy for equal values. The window's FIndexList is one
// (unsorted, duplicates accepted): item r is the record that list row r shows.
class TIntegerList {
public:
    enum TDuplicates : std::uint8_t { dupIgnore = 0, dupAccept = 1, dupError = 2 };

    TIntegerList() = default;
    TIntegerList(bool Sorted, TDuplicates Duplicates) : FSorted(Sorted), FDuplicates(Duplicates) {}

    static std::int32_t Compare(std::int32_t A, std::int32_t B) { return A < B ? -1 : (A > B ? 1 : 0); }

    // Bisection over a sorted list: true when Value is present. Index receives the insertion
    // point when it is absent, and when present the first equal item (duplicates accepted)
    // or the equal item met first (the other policies, under which there is only one).
    bool Find(std::int32_t Value, std::int32_t& Index) const;

    std::int32_t GetItem(std::int32_t Index) const
    {
        CheckIndex(Index, Count() - 1);
        return FItems[static_cast<std::size_t>(Index)];
    }
    std::int32_t operator[](std::int32_t Index) const { return GetItem(Index); }

    std::int32_t Add(std::int32_t Value);
    // Appends the items of Other in their order; for unsorted lists.
    void AddItems(const TIntegerList& Other) { FItems.insert(FItems.end(), Other.FItems.begin(), Other.FItems.end()); }
    void Insert(std::int32_t Index, std::int32_t Value);
    void Clear() { FItems.clear(); }
    std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }

    // Room for Capacity items, so that a walk that adds up to that many never allocates.
    void SetCapacity(std::int32_t Capacity) { FItems.reserve(static_cast<std::size_t>(Capacity)); }
    std::int32_t Capacity() const { return static_cast<std::int32_t>(FItems.capacity()); }

    bool Sorted() const { return FSorted; }
    TDuplicates Duplicates() const { return FDuplicates; }
    const std::int32_t* Data() const { return FItems.data(); }
    // For reordering in place (a sort of the shown rows); the count stays.
    std::int32_t* Data() { return FItems.data(); }

private:
    static void CheckIndex(std::int32_t Index, std::int32_t Last)
    {
        if (Index < 0 || Index > Last)
            throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    }

    std::vector<std::int32_t> FItems;
    bool FSorted = false;
    TDuplicates FDuplicates = dupAccept;
};
