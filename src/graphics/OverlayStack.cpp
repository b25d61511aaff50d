/*
 * Tracks the open screens by id so that only the topmost one queues its dimmer. Push takes an id
 * and makes it the top, the destructor takes it off again, and DrawDimmer checks IsTop before it
 * hands a quad to the sprite drawer.
 */
#include "graphics/OverlayStack.h"

#include <algorithm>
#include <vector>

#include "graphics/GraphicsState.h"
#include "graphics/SpriteDrawer.h"

const int32_t kDimmerPriorities[2] = {0xF0000, 0xC000};

namespace {

OverlayStackState& Stack() { return Graphics().overlays; }

}  // namespace

OverlayEntry::~OverlayEntry() {
    if (id == -1) return;
    // An entry that outlives its engine has no stack left to leave.
    GraphicsState* graphics = CurrentScope<GraphicsState>::Get();
    if (!graphics) return;
    OverlayStackState& s = graphics->overlays;
    auto found = std::find(s.ids.begin(), s.ids.end(), id);
    if (found != s.ids.end()) {
        s.freedIds.push_back(id);
        s.ids.erase(found);
        // The entry may leave from the middle of the stack, so the top is read again from the end
        // of the list: with ids 0, 1, 2, removing 1 keeps 2 on top, and removing 2 gives 1.
        s.top = s.ids.empty() ? -1 : s.ids.back();
    }
    id = -1;
}

void OverlayEntry::Push() {
    OverlayStackState& s = Stack();
    // A second push would put the id on the list twice and leave a stale copy behind.
    if (id != -1 && std::find(s.ids.begin(), s.ids.end(), id) != s.ids.end()) return;
    if (!s.freedIds.empty()) {
        id = s.freedIds.back();
        s.freedIds.pop_back();
    } else {
        id = s.nextId++;
    }
    s.ids.push_back(id);
    s.top = id;
}

int OverlayEntry::IsTop() const {
    const OverlayStackState& s = Stack();
    return id != -1 && s.top != -1 && id == s.top;
}

void OverlayEntry::DrawDimmer(int level, int r, int g, int b, int a) {
    if (level < 0 || level > 1 || !IsTop()) return;
    // Level 0 gives (1048576 - 983040) / 1048576 = 0.0625 and level 1 gives 0.953125.
    const float key = PriorityToDepth(kDimmerPriorities[level]);
    QueueColourQuad(0, 0, 640, 480, key, r, g, b, a, 320, 240, key, key);
}

void ResetOverlayStack() {
    OverlayStackState& s = Stack();
    s.ids.clear();
    s.freedIds.clear();
    // The id counter is not rewound, so an entry still holding an old id cannot match one handed
    // out later.
    s.top = -1;
}
