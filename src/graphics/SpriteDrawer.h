#pragma once

// The 2D helpers of every task that draws: a sheet's cut from its picture or from its text
// texture, full-screen pictures and colour fills, all queued for this frame into draw list
// 0 with alpha blending.

#include <cstdint>

#include "core/Task.h"

// The depth key of a draw priority (0 to 16.0 in 16.16): (1048576 - priority) / 1048576,
// so a larger priority draws on top.
float PriorityToDepth(Fixed16 priority);

// A full-screen picture (a sheet) or colour fill (sheet -1).
struct ScreenFill {
    int sheet = -1;
    int r = 0, g = 0, b = 0, a = 0;  // low byte of each
    float z = 0;                     // vertex depth of the colour fill only
    float x = 0, y = 0;              // top-left corner
};

// Queues an untextured quad (sheet -1, alpha blending) over (x0, y0)-(x1, y1) with vertex
// depth z and colour ARGB (a, r, g, b) from the low bytes, its transform at (tx, ty, tz),
// into list 0 with `key`. Nothing once the frame's quads are used up.
void QueueColourQuad(float x0, float y0, float x1, float y1, float z, int r, int g, int b, int a, float tx,
                     float ty, float tz, float key);

class SpriteDrawer {
public:
    virtual ~SpriteDrawer() = default;

    // Queues the cut of the sheet's picture at (x, y) plus the cut's offset. A missing cut
    // draws 16 x 16 from (0, 0). Nothing once the frame's cut sprites are used up.
    void DrawCell(int x, int y, int sheet, uint32_t cut, int alpha, float key);
    // The same cut from the sheet's text texture, as one screen quad.
    void DrawCellQuad(int x, int y, int sheet, uint32_t cut, int alpha, float key);
    // Queues a 640 x 480 picture or colour fill with key 1.0.
    void DrawScreen(ScreenFill fill);
};
