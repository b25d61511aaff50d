#pragma once

// The stack of open screens: only the entry pushed last that is still on the stack draws
// its full-screen colour layers. Main thread only.

#include <cstdint>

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
