// SPDX-License-Identifier: MIT

#include "filtering/MyList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace {

using TItems = std::vector<std::int32_t>;

// Reads through Count and GetItem rather than the raw data, so each comparison also exercises the
// bounds-checked access.
TItems Items(const TIntegerList& List)
{
    TItems items;
    for (std::int32_t i = 0; i < List.Count(); ++i)
        items.push_back(List.GetItem(i));
    return items;
}

// Adds the values one by one in the order given, so the list itself has to sort them: 5, 1, 3
// becomes 1, 3, 5. Under dupError a repeated value would throw from here, so pass distinct values
// with that policy.
TIntegerList SortedList(TIntegerList::TDuplicates Duplicates, std::initializer_list<std::int32_t> Values)
{
    TIntegerList list(true, Duplicates);
    for (std::int32_t value : Values)
        list.Add(value);
    return list;
}

// The message of the EListError that Action throws, or a marker when it throws none.
template <typename TAction>
std::string ListErrorOf(TAction Action)
{
    // Only EListError is turned into text; an exception of another type passes through and fails
    // the test.
    try {
        Action();
    } catch (const EListError& error) {
        return error.what();
    }
    return "<no error>";
}

const TIntegerList::TDuplicates AllPolicies[] = {TIntegerList::dupIgnore, TIntegerList::dupAccept,
                                                 TIntegerList::dupError};

TEST(IntegerListTest, FindInAnEmptyListGivesInsertionPointZero)
{
    const TIntegerList list;
    // Starts away from 0 to prove that Find writes the index even when it returns false.
    std::int32_t index = 99;
    EXPECT_FALSE(list.Find(7, index));
    EXPECT_EQ(index, 0);
}

TEST(IntegerListTest, UnsortedListAppendsEveryValueInOrder)
{
    TIntegerList list;
    EXPECT_EQ(list.Add(5), 0);
    EXPECT_EQ(list.Add(3), 1);
    EXPECT_EQ(list.Add(5), 2);
    EXPECT_EQ(Items(list), (TItems{5, 3, 5}));

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Add(8), 0);
    EXPECT_EQ(Items(list), (TItems{8}));
}

TEST(IntegerListTest, SortedAddReturnsTheInsertionPointUnderEveryPolicy)
{
    for (const auto policy : AllPolicies) {
        SCOPED_TRACE(testing::Message() << "policy " << int(policy));
        TIntegerList empty(true, policy);
        EXPECT_EQ(empty.Add(42), 0);

        TIntegerList list = SortedList(policy, {5, 1, 3});
        ASSERT_EQ(Items(list), (TItems{1, 3, 5}));
        // Each result depends on the adds before it: 4 goes to 2 in 1, 3, 5; 9 then goes to 4, the
        // end of four items; -1 goes to 0 and moves the rest up.
        EXPECT_EQ(list.Add(4), 2);
        EXPECT_EQ(list.Add(9), 4);
        EXPECT_EQ(list.Add(-1), 0);
        EXPECT_EQ(Items(list), (TItems{-1, 1, 3, 4, 5, 9}));
    }
}

TEST(IntegerListTest, SortedOrderIsSignedOverTheWholeRange)
{
    constexpr std::int32_t min = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
    const TIntegerList list = SortedList(TIntegerList::dupAccept, {2, max, min, -1, 0});
    // An unsigned comparison would put min and -1 after max, and comparing by subtraction would
    // overflow on 2 - min.
    EXPECT_EQ(Items(list), (TItems{min, -1, 0, 2, max}));
}

TEST(IntegerListTest, FindGivesTheInsertionPointOfAnAbsentValue)
{
    const TIntegerList list = SortedList(TIntegerList::dupAccept, {10, 20, 30});
    const struct {
        std::int32_t Value;
        std::int32_t Index;
    } cases[] = {{5, 0}, {15, 1}, {25, 2}, {35, 3}};
    // The insertion point equals the number of smaller items: 25 has 10 and 20 below it, giving 2,
    // and 35 gives 3, which is Count and so one past the last item.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.Value);
        std::int32_t index = -1;
        EXPECT_FALSE(list.Find(c.Value, index));
        EXPECT_EQ(index, c.Index);
    }
}

TEST(IntegerListTest, AcceptedDuplicateGoesBeforeTheEqualItems)
{
    TIntegerList list = SortedList(TIntegerList::dupAccept, {3, 5, 1, 3});
    ASSERT_EQ(Items(list), (TItems{1, 3, 3, 5}));
    EXPECT_EQ(list.Add(3), 1);
    EXPECT_EQ(Items(list), (TItems{1, 3, 3, 3, 5}));

    std::int32_t index = -1;
    EXPECT_TRUE(list.Find(3, index));
    EXPECT_EQ(index, 1);

    // The first of a long run of equal items, wherever the bisection meets the run.
    const TIntegerList run = SortedList(TIntegerList::dupAccept, {7, 7, 7, 7, 7, 7, 7, 1, 9});
    EXPECT_TRUE(run.Find(7, index));
    // The sevens fill positions 1 to 7 of nine items, so a bisection that stopped at its first
    // hit, such as the middle position 4, would give the wrong index.
    EXPECT_EQ(index, 1);
}

TEST(IntegerListTest, IgnoredDuplicateReturnsTheExistingPosition)
{
    TIntegerList list = SortedList(TIntegerList::dupIgnore, {1, 3, 5, 3, 1});
    ASSERT_EQ(Items(list), (TItems{1, 3, 5}));
    // The return value doesn't tell whether the value was added; only the unchanged items show
    // that it was dropped.
    EXPECT_EQ(list.Add(3), 1);
    EXPECT_EQ(list.Add(5), 2);
    EXPECT_EQ(Items(list), (TItems{1, 3, 5}));

    std::int32_t index = -1;
    EXPECT_TRUE(list.Find(5, index));
    EXPECT_EQ(index, 2);
}

TEST(IntegerListTest, RefusedDuplicateThrowsAndLeavesTheList)
{
    TIntegerList list = SortedList(TIntegerList::dupError, {1, 3, 5});
    // The refusal has to come before any item moves, or the comparison below would find a changed
    // list.
    EXPECT_EQ(ListErrorOf([&] { list.Add(3); }), "Duplicates found.");
    EXPECT_EQ(ListErrorOf([&] { list.Add(1); }), "Duplicates found.");
    EXPECT_EQ(Items(list), (TItems{1, 3, 5}));
}

TEST(IntegerListTest, PositionsOutsideTheListThrowAndLeaveTheList)
{
    TIntegerList list;
    for (std::int32_t value : {10, 20, 30})
        list.Add(value);

    EXPECT_EQ(ListErrorOf([&] { list.GetItem(3); }), "List index out of bounds (3)");
    EXPECT_EQ(ListErrorOf([&] { list.GetItem(-1); }), "List index out of bounds (-1)");
    // Insert accepts one position more than GetItem: with three items, 3 would append, so 4 is the
    // first position refused above the range.
    EXPECT_EQ(ListErrorOf([&] { list.Insert(4, 99); }), "List index out of bounds (4)");
    EXPECT_EQ(ListErrorOf([&] { list.Insert(-1, 99); }), "List index out of bounds (-1)");
    EXPECT_EQ(Items(list), (TItems{10, 20, 30}));

    list.Clear();
    // Clear leaves no valid position, not even 0, which held 10 a moment ago.
    EXPECT_EQ(ListErrorOf([&] { list.GetItem(0); }), "List index out of bounds (0)");
}

TEST(IntegerListTest, InsertMovesTheFollowingItemsUp)
{
    TIntegerList list;
    list.Insert(0, 2);
    list.Insert(0, 1);
    // Position 2 equals Count here, so 4 is appended; the next insert at 2 puts 3 in its place and
    // moves 4 up to 3.
    list.Insert(2, 4);
    list.Insert(2, 3);
    EXPECT_EQ(Items(list), (TItems{1, 2, 3, 4}));
}

} // namespace
