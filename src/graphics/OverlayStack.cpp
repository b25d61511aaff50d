/*
 * Tracks which open screen is on top and lets only that one queue its dimmer quad. An OverlayEntry
 * holds an id given by the engine's OverlayStack, and IsTop compares it with the stack's top
 * before DrawDimmer queues anything.
 */
#include "graphics/OverlayStack.h"

#include <algorithm>

#include "graphics/SpriteDrawer.h"

// PriorityToDepth turns 0xF0000 into 0.0625 and 0xC000 into 0.953125, so level 0 lies over level
// 1.
const int32_t kDimmerPriorities[2] = {0xF0000, 0xC000};

int32_t OverlayStack::Push() {
    int32_t id;
    if (!freedIds_.empty()) {
        id = freedIds_.back();
        freedIds_.pop_back();
    } else {
        id = nextId_++;
    }
    ids_.push_back(id);
    top_ = id;
    return id;
}

// With 0, 1, 2 pushed, removing 1 leaves 2 on top; removing 2 then makes 0 the top, and the next
// Push reuses 2.
void OverlayStack::Remove(int32_t id) {
    auto found = std::find(ids_.begin(), ids_.end(), id);
    if (found == ids_.end()) return;
    freedIds_.push_back(id);
    ids_.erase(found);
    top_ = ids_.empty() ? -1 : ids_.back();
}

bool OverlayStack::Contains(int32_t id) const { return std::find(ids_.begin(), ids_.end(), id) != ids_.end(); }

// nextId_ keeps counting, so an id still held by an entry from before is not given out again.
void OverlayStack::Reset() {
    ids_.clear();
    freedIds_.clear();
    top_ = -1;
}

OverlayEntry::~OverlayEntry() {
    if (id == -1) return;
    // An entry that outlives its engine has no stack left to leave.
    if (OverlayStack* stack = FindOverlayStack()) stack->Remove(id);
    id = -1;
}

void OverlayEntry::Push() {
    OverlayStack& stack = GetOverlayStack();
    // A second push would put the id on the list twice and leave a stale copy behind.
    if (id != -1 && stack.Contains(id)) return;
    id = stack.Push();
}

int OverlayEntry::IsTop() const {
    const int32_t top = GetOverlayStack().Top();
    return id != -1 && top != -1 && id == top;
}

void OverlayEntry::DrawDimmer(int level, int r, int g, int b, int a) {
    if (level < 0 || level > 1 || !IsTop()) return;
    const float key = PriorityToDepth(kDimmerPriorities[level]);
    QueueColourQuad(0, 0, 640, 480, key, r, g, b, a, 320, 240, key, key);
}

void ResetOverlayStack() { GetOverlayStack().Reset(); }
