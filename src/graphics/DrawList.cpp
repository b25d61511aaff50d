/*
 * Keeps a doubly linked list inside a fixed array, in falling key order between a head and a tail
 * sentinel. Insert takes a free slot, or the last entry's slot when full, and links it by a walk
 * from the head. Unlink frees a slot but leaves its contents, so the used_ flags alone tell which
 * slots are live.
 */
#include "graphics/DrawList.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {
constexpr float kMaxKey = std::numeric_limits<float>::max();
}

DrawList::DrawList() {
    std::memset(entries_, 0, sizeof(entries_));
    entries_[kHead].key = kMaxKey;
    entries_[kTail].key = -kMaxKey;
    Reset();
}

void DrawList::Reset() {
    entries_[kHead].prev = -1;
    entries_[kHead].next = kTail;
    entries_[kTail].prev = kHead;
    entries_[kTail].next = -1;
    std::memset(used_, 0, sizeof(used_));
    used_[kHead] = 1;
    used_[kTail] = 1;
    count_ = 0;
}

int DrawList::Insert(int32_t kind, int32_t poolIndex, float key) {
    if (std::isnan(key)) return -1;
    // Infinite keys would walk past a sentinel: pin them to the sentinels' range.
    if (key > kMaxKey) key = kMaxKey;
    if (key < -kMaxKey) key = -kMaxKey;

    int slot = -1;
    if (count_ >= kSlotCount) {
        int last = entries_[kTail].prev;
        // A key equal to the smallest still gets in and evicts the last entry.
        if (key < entries_[last].key) return -1;
        Unlink(last);
        slot = last;
    } else {
        // The lowest free slot; there is one while the list is not full.
        const void* free = std::memchr(used_ + kFirstSlot, 0, kSlotCount);
        if (!free) return -1;
        slot = static_cast<int>(static_cast<const uint8_t*>(free) - used_);
    }

    // The tail's key is the lowest possible, so the walk stops there at the latest. Inserting 5,
    // 3, 5 puts the second 5 before the first.
    int at = entries_[kHead].next;
    while (entries_[at].key > key) at = entries_[at].next;

    Entry& e = entries_[slot];
    e.key = key;
    e.next = at;
    e.prev = entries_[at].prev;
    entries_[e.prev].next = slot;
    entries_[at].prev = slot;
    e.kind = kind;
    e.poolIndex = poolIndex;
    used_[slot] = 1;
    ++count_;
    return slot;
}

void DrawList::Unlink(int index) {
    if (count_ <= 0 || index < kFirstSlot || index >= kEntryCount || !used_[index]) return;
    Entry& e = entries_[index];
    entries_[e.prev].next = e.next;
    entries_[e.next].prev = e.prev;
    used_[index] = 0;
    --count_;
}
