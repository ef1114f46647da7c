// SPDX-License-Identifier: MIT

#include "logstore/RecordIndexList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using TItems = std::vector<std::int32_t>;

// Reads back through Count and GetItem, so one comparison of the result checks length, order and
// values together.
TItems Items(const TIntegerList& List)
{
    TItems items;
    for (std::int32_t i = 0; i < List.Count(); ++i)
        items.push_back(List.GetItem(i));
    return items;
}

// The message of the EListError that Action throws, or a marker when it throws none.
template <typename TAction>
std::string ListErrorOf(TAction Action)
{
    try {
        Action();
    } catch (const EListError& error) {
        return error.what();
    }
    // Matches no expected message, so an Action that throws nothing fails the comparison;
    // exceptions of other types pass through.
    return "<no error>";
}

TEST(RecordIndexListTest, AddKeepsEveryValueInTheOrderOfAdding)
{
    TIntegerList list;
    EXPECT_EQ(list.Add(5), 0);
    EXPECT_EQ(list.Add(3), 1);
    // The second 5 gets its own position, 2, not the 0 of the first.
    EXPECT_EQ(list.Add(5), 2);
    EXPECT_EQ(Items(list), (TItems{5, 3, 5}));

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Add(8), 0);
    EXPECT_EQ(Items(list), (TItems{8}));
}

TEST(RecordIndexListTest, PositionsOutsideTheListThrowAndLeaveTheList)
{
    TIntegerList list;
    for (std::int32_t value : {10, 20, 30})
        list.Add(value);

    // Three items make 0 to 2 valid, so 3 is the first position past the end.
    EXPECT_EQ(ListErrorOf([&] { list.GetItem(3); }), "List index out of bounds (3)");
    EXPECT_EQ(ListErrorOf([&] { list.GetItem(-1); }), "List index out of bounds (-1)");
    EXPECT_EQ(Items(list), (TItems{10, 20, 30}));

    list.Clear();
    // Position 0 held 10 until Clear emptied the list.
    EXPECT_EQ(ListErrorOf([&] { list.GetItem(0); }), "List index out of bounds (0)");
}

} // namespace
