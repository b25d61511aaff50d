#pragma once

// The stack of open screens: only the entry pushed last that is still on the stack draws
// its full-screen colour layers. Main thread only.

#include <cstdint>
#include <vector>

// The ids of the entries on the stack, the first pushed first; freed ids are reused, the
// last freed first.
class OverlayStack {
public:
    // Takes an id and puts it on top; returns it.
    int32_t Push();
    // Takes the id off the stack and frees it; the top becomes the last id left (-1 when
    // none is). An id not on the stack changes nothing.
    void Remove(int32_t id);
    bool Contains(int32_t id) const;
    // The id on top, or -1.
    int32_t Top() const { return top_; }
    // Empties the stack and the freed ids.
    void Reset();

private:
    std::vector<int32_t> ids_;
    int32_t top_ = -1;
    int32_t nextId_ = 0;
    std::vector<int32_t> freedIds_;
};

// The running engine's overlay stack.
OverlayStack& GetOverlayStack();
// The same, or null once its engine is gone.
OverlayStack* FindOverlayStack();

class OverlayEntry {
public:
    OverlayEntry() = default;
    // Leaves the stack if on it.
    virtual ~OverlayEntry();
    OverlayEntry(const OverlayEntry&) = delete;
    OverlayEntry& operator=(const OverlayEntry&) = delete;

    // Takes an id (the last freed first) and goes on top. An entry already on the stack
    // stays where it is.
    void Push();
    // Queues a full-screen rectangle of ARGB (a, r, g, b) at the depth of dimmer level 0
    // (15.0) or 1 (0.75), only while this entry is on top. Another level draws nothing.
    void DrawDimmer(int level, int r, int g, int b, int a);
    // 1 while this entry is the top one.
    int IsTop() const;

    int32_t id = -1;
};

// Empties the stack and the freed ids (at program end).
void ResetOverlayStack();

// Dimmer priorities by level.
extern const int32_t kDimmerPriorities[2];
