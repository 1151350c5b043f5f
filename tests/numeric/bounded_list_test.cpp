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

}  // namespace
