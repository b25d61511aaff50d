#pragma once

// The game's own mouse cursor: the cut of the current shape drawn at the mouse position
// every frame, in front of nearly everything. Three shapes, each a (sheet, cut) pair.

#include <cstdint>

#include "core/Task.h"
#include "graphics/SpriteDrawer.h"

class CursorTask : public Task, public SpriteDrawer {
public:
    explicit CursorTask(Task* creator);
    ~CursorTask() override;

    // Draws the current shape at the mouse position once that shape has been set.
    void Draw() override;

    void PhaseStart();
    void StateIdle() {}

    int32_t shapeSet = 0;      // 1 once any shape has been set
    int32_t currentShape = 0;  // 0 to 2
    int32_t sheets[3] = {};
    int32_t cuts[3] = {};
    int32_t shapeReady[3] = {};  // 1 once that shape has been set
};

// The one cursor task, or null.
CursorTask* GetCursorTask();

// Stores (sheet, cut) for shape 0-2 of the cursor task; anything else is ignored.
void SetCursorShape(int shape, int sheet, int cut);
// Makes shape 0-2 the current one; anything else is ignored.
void SelectCursorShape(int shape);

// The cursor's depth key, that of priority 1048575.
constexpr float kCursorKey = 1.0f / 1048576.0f;
