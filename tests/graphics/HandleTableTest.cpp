/*
 * Pins down how HandleTable gives out, takes back and walks handles: the last freed comes back
 * first, and a new slot opens when none is free. Item counts its own deletion through a pointer,
 * so ownership is tested along with numbering. Each test builds its own table, so the expected
 * handles follow from its exact order of Add and Remove.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graphics/HandleTable.h"

namespace {

struct Item {
    explicit Item(int id, int* deleted = nullptr) : id(id), deleted(deleted) {}
    ~Item() {
        if (deleted) ++*deleted;
    }
    int id;
    // May be null; otherwise the counter must outlive the item, because the destructor writes to
    // it.
    int* deleted;
};

std::unique_ptr<Item> Make(int id, int* deleted = nullptr) { return std::make_unique<Item>(id, deleted); }

TEST(HandleTable, HandlesGrowFromZeroAndTheLastFreedIsReusedFirst) {
    HandleTable<Item> table;
    EXPECT_EQ(table.Add(Make(0)), 0);
    EXPECT_EQ(table.Add(Make(1)), 1);
    EXPECT_EQ(table.Add(Make(2)), 2);
    EXPECT_EQ(table.Remove(0), 1);
    EXPECT_EQ(table.Remove(2), 1);
    EXPECT_EQ(table.Add(Make(3)), 2);
    EXPECT_EQ(table.Add(Make(4)), 0);
    EXPECT_EQ(table.Add(Make(5)), 3);
    EXPECT_EQ(table.Get(0)->id, 4);
    EXPECT_EQ(table.Get(2)->id, 3);
    EXPECT_EQ(table.Add(nullptr), INVALID_HANDLE);
}

TEST(HandleTable, RemovingTwiceFreesTheHandleOnce) {
    HandleTable<Item> table;
    int deleted = 0;
    table.Add(Make(0, &deleted));
    table.Add(Make(1));
    EXPECT_EQ(table.Remove(0), 1);
    EXPECT_EQ(table.Remove(0), 0);
    EXPECT_EQ(deleted, 1);
    // Handle 0 was freed once: the second add needs a new slot.
    EXPECT_EQ(table.Add(Make(2)), 0);
    EXPECT_EQ(table.Add(Make(3)), 2);
}

TEST(HandleTable, BadHandlesNameNothing) {
    HandleTable<Item> table;
    table.Add(Make(0));
    table.Add(Make(1));
    table.Remove(1);
    // Handle 1 was freed and 2 is one past the two slots used, so a stale handle and an
    // out-of-range one are both tried.
    for (int handle : {-1, -100, 1, 2, 1 << 30}) {
        SCOPED_TRACE(handle);
        EXPECT_EQ(table.Get(handle), nullptr);
        EXPECT_EQ(table.Remove(handle), 0);
    }
    EXPECT_NE(table.Get(0), nullptr);
}

TEST(HandleTable, ClearDeletesEverythingAndStartsAgainAtZero) {
    int deleted = 0;
    {
        HandleTable<Item> table;
        table.Add(Make(0, &deleted));
        table.Add(Make(1, &deleted));
        table.Remove(0);
        table.Clear();
        // One deletion came from Remove and one from Clear.
        EXPECT_EQ(deleted, 2);
        EXPECT_EQ(table.Get(1), nullptr);
        EXPECT_EQ(table.Add(Make(2, &deleted)), 0);
        EXPECT_EQ(table.Add(Make(3, &deleted)), 1);
    }
    EXPECT_EQ(deleted, 4);  // the destructor deletes what is left
}

TEST(HandleTable, ForEachVisitsLiveItemsInHandleOrder) {
    HandleTable<Item> table;
    for (int i = 0; i < 5; ++i) table.Add(Make(i));
    // With 4 freed inside the walk the order is 1, 3, 4, so the adds there take 4, 3, 1 and then a
    // new slot.
    table.Remove(1);
    table.Remove(3);
    std::vector<int> seen;
    table.ForEach([&](Item& item) {
        seen.push_back(item.id);
        // Slots filled during the walk are visited when the walk reaches them; slots
        // added past the starting count are not.
        if (item.id == 0) {
            table.Remove(4);
            table.Add(Make(10));  // reuses 4
            table.Add(Make(11));  // reuses 3
            table.Add(Make(12));  // reuses 1
            table.Add(Make(13));  // a new slot, 5
        }
    });
    // Item 13 in slot 5 is missing because the walk began with five slots.
    EXPECT_EQ(seen, (std::vector<int>{0, 12, 2, 11, 10}));
}

}  // namespace
