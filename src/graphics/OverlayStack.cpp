#include "graphics/OverlayStack.h"

#include <algorithm>
#include <vector>

#include "graphics/SpriteDrawer.h"

const int32_t kDimmerPriorities[2] = {0xF0000, 0xC000};

namespace {

struct OverlayStack {
    std::vector<int32_t> ids;  // first pushed first
    int32_t top = -1;          // -1: no top
    int32_t nextId = 0;
    std::vector<int32_t> freedIds;
};

OverlayStack& Stack() {
    static OverlayStack stack;
    return stack;
}

}  // namespace

OverlayEntry::~OverlayEntry() {
    if (id == -1) return;
    OverlayStack& s = Stack();
    auto found = std::find(s.ids.begin(), s.ids.end(), id);
    if (found != s.ids.end()) {
        s.freedIds.push_back(id);
        s.ids.erase(found);
        s.top = s.ids.empty() ? -1 : s.ids.back();
    }
    id = -1;
}

void OverlayEntry::Push() {
    OverlayStack& s = Stack();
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
    const OverlayStack& s = Stack();
    return id != -1 && s.top != -1 && id == s.top;
}

void OverlayEntry::DrawDimmer(int level, int r, int g, int b, int a) {
    if (level < 0 || level > 1 || !IsTop()) return;
    const float key = PriorityToDepth(kDimmerPriorities[level]);
    QueueColourQuad(0, 0, 640, 480, key, r, g, b, a, 320, 240, key, key);
}

void ResetOverlayStack() {
    OverlayStack& s = Stack();
    s.ids.clear();
    s.freedIds.clear();
    s.top = -1;
}
