/*
 * Checks a fixed-capacity linked list that keeps float-keyed entries in descending order. Each
 * test fills a list through Insert, which returns the slot used or -1, then reads the result back
 * by following the next links from First to the tail sentinel. A second walk compares the prev
 * links, so a splice that repairs just one direction is caught.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "graphics/DrawList.h"

namespace {

// The most negative finite float is -kMax; numeric_limits min() is the smallest positive normal
// value.
constexpr float kMax = std::numeric_limits<float>::max();

struct Item {
    int id;
    float key;
};

// Pool indices from the head to the tail.
std::vector<int> Order(const DrawList& list) {
    std::vector<int> out;
    for (int i = list.First(); i != DrawList::kTail; i = list.At(i).next) out.push_back(list.At(i).poolIndex);
    return out;
}

// The prev links must mirror the next links.
void ExpectMirrored(const DrawList& list) {
    int prev = DrawList::kHead;
    // Running on to -1 instead of stopping at kTail visits the tail sentinel too, so its prev link
    // is checked and prev ends as kTail.
    for (int i = list.First(); i != -1; i = list.At(i).next) {
        ASSERT_EQ(list.At(i).prev, prev);
        prev = i;
    }
    EXPECT_EQ(prev, DrawList::kTail);
}

TEST(DrawList, InsertsInDescendingKeyOrder) {
    struct Case {
        const char* name;
        std::vector<Item> items;
        std::vector<int> want;
    };
    const Case cases[] = {
        {"three keys", {{1, 0.5f}, {2, 0.25f}, {3, 0.75f}}, {3, 1, 2}},
        {"equal keys: newest first", {{1, 1.0f}, {2, 1.0f}, {3, 1.0f}}, {3, 2, 1}},
        {"equal among others", {{1, 2.0f}, {2, 1.0f}, {3, 2.0f}, {4, 0.0f}}, {3, 1, 2, 4}},
        {"most negative key before the tail", {{1, 0.0f}, {2, -kMax}}, {1, 2}},
        {"largest key at the head", {{1, 0.0f}, {2, kMax}}, {2, 1}},
        {"infinities pinned", {{1, 0.0f}, {2, -INFINITY}, {3, INFINITY}}, {3, 1, 2}},
        {"NaN dropped", {{1, 0.0f}, {2, NAN}, {3, 1.0f}}, {3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawList list;
        for (const Item& it : c.items) list.Insert(0, it.id, it.key);
        EXPECT_EQ(Order(list), c.want);
        EXPECT_EQ(list.Count(), static_cast<int>(c.want.size()));
        ExpectMirrored(list);
    }
}

TEST(DrawList, FullListEvictsTheSmallestKeyOrDropsTheNewItem) {
    DrawList list;
    // Key and pool index are equal here, so pool index 0 has the smallest key and must sit last.
    for (int i = 0; i < DrawList::kSlotCount; ++i) ASSERT_GE(list.Insert(0, i, static_cast<float>(i)), 0);
    ASSERT_EQ(list.Count(), DrawList::kSlotCount);
    int smallestSlot = list.Last();
    ASSERT_EQ(list.At(smallestSlot).poolIndex, 0);

    // -1.0 is below the smallest stored key, 0.0, so the full list refuses it and stays as it was.
    EXPECT_EQ(list.Insert(0, 9999, -1.0f), -1);
    EXPECT_EQ(list.Count(), DrawList::kSlotCount);
    EXPECT_EQ(list.At(list.Last()).poolIndex, 0);

    // A larger key pushes out the entry before the tail and takes its slot.
    EXPECT_EQ(list.Insert(0, 7777, 100.5f), smallestSlot);
    EXPECT_EQ(list.Count(), DrawList::kSlotCount);
    EXPECT_EQ(list.At(list.Last()).poolIndex, 1);
    std::vector<int> order = Order(list);
    auto it = std::find(order.begin(), order.end(), 7777);
    ASSERT_NE(it, order.end());
    // Keys descend, so 100.5 belongs between 101 and 100.
    EXPECT_EQ(*(it - 1), 101);
    EXPECT_EQ(*(it + 1), 100);
    ExpectMirrored(list);
}

TEST(DrawList, FreeSlotIsTheLowestUnusedIndex) {
    DrawList list;
    for (int i = 0; i < DrawList::kSlotCount - 1; ++i) list.Insert(0, i, 0.0f);
    // Free one slot in the middle: the last free slot is 2305, plus this one.
    list.Unlink(700);
    EXPECT_EQ(list.Insert(0, 1, 0.0f), 700);
    EXPECT_EQ(list.Insert(0, 2, 0.0f), DrawList::kEntryCount - 1);

    list.Reset();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.First(), DrawList::kTail);
    EXPECT_EQ(list.Insert(0, 3, 0.0f), DrawList::kFirstSlot);
}

TEST(DrawList, UnlinkOnEmptyOrUnusedDoesNothing) {
    DrawList list;
    list.Unlink(DrawList::kFirstSlot);
    list.Unlink(DrawList::kHead);
    EXPECT_EQ(list.Count(), 0);
    int a = list.Insert(0, 1, 1.0f);
    list.Insert(0, 2, 2.0f);
    list.Unlink(a);
    // The second Unlink meets a slot already free; it must not lower the count again or disturb
    // the remaining entry.
    list.Unlink(a);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(Order(list), std::vector<int>({2}));
    ExpectMirrored(list);
}

}  // namespace
