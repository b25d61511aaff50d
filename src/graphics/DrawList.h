#pragma once

#include <cstdint>

// One frame's draw commands sorted by a float depth key, largest at the head. Entries are
// linked by index between two sentinels; nothing here allocates.
class DrawList {
public:
    static constexpr int kEntryCount = 2306;
    static constexpr int kHead = 0;
    static constexpr int kTail = 1;
    static constexpr int kFirstSlot = 2;
    static constexpr int kSlotCount = kEntryCount - kFirstSlot;

    struct Entry {
        float key;
        int32_t prev;
        int32_t next;
        int32_t kind;
        int32_t poolIndex;
    };

    DrawList();
    virtual ~DrawList() = default;

    // Empties the list; the sentinel keys stay.
    void Reset();
    // Links an item in key order (among equal keys the newest stands first). On a full list
    // the entry with the smallest key makes room, unless the new key is smaller still.
    // Returns the entry index, or -1 when the item is dropped (also for a NaN key).
    int Insert(int32_t kind, int32_t poolIndex, float key);
    // Takes the entry out of the list; does nothing on an empty list.
    void Unlink(int index);

    const Entry& At(int index) const { return entries_[index]; }
    int Count() const { return count_; }
    int First() const { return entries_[kHead].next; }  // kTail when empty
    int Last() const { return entries_[kTail].prev; }   // kHead when empty
    bool IsUsed(int index) const { return used_[index] != 0; }

private:
    Entry entries_[kEntryCount];
    uint8_t used_[kEntryCount];
    int32_t count_ = 0;
};
