#include "numeric/bounded_list.h"

#include <gtest/gtest.h>

namespace {

using kestrum::BoundedList;

// Drained from the end; a full list drops its oldest record for the new one, so the host
// always gets the newest; a list without storage takes nothing.
TEST(BoundedList, KeepsTheNewestAtCapacityAndDrainsNewestFirst) {
    BoundedList<int> list(3);
    for (int v = 1; v <= 5; ++v) list.push(v);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.capacity(), 3u);
    EXPECT_EQ(list[0], 3);
    for (int expected : {5, 4, 3}) {
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list.back(), expected);
        list.pop();
    }
    EXPECT_TRUE(list.empty());
    list.push(6);  // drained, it takes new records again from the start
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], 6);

    BoundedList<int> none(0);
    none.push(1);
    none.push(2);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.capacity(), 0u);
}

// A copy (a record holding a list, copied whole) has storage of its own: pushing into or
// draining one leaves the other as it was.
TEST(BoundedList, ACopyOwnsItsRecords) {
    BoundedList<int> list(3);
    list.push(1);
    list.push(2);
    BoundedList<int> copy(list);
    copy.push(3);
    copy.push(4);  // full: drops the copy's oldest
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(list.back(), 2);
    ASSERT_EQ(copy.size(), 3u);
    EXPECT_EQ(copy[0], 2);
    EXPECT_EQ(copy.back(), 4);

    BoundedList<int> assigned(1);
    assigned = copy;
    copy.pop();
    copy.pop();
    copy.pop();
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(assigned.capacity(), 3u);
    ASSERT_EQ(assigned.size(), 3u);
    EXPECT_EQ(assigned.back(), 4);
    assigned.push(5);
    EXPECT_EQ(assigned[0], 3);
    EXPECT_TRUE(copy.empty());
}

}  // namespace
