#pragma once

// The game's own mouse cursor: the cut of the current shape drawn at the mouse position
// every frame, in front of nearly everything. Three shapes, each a (sheet, cut) pair.

#include <cstdint>

#include "core/Task.h"
#include "graphics/SpriteDrawer.h"

class CursorTask : public Task, public SpriteDrawer {
public:
    // The start phase enters the idle state, which does nothing: the task only draws.
    static constexpr uint8_t kPhaseStart = 2;
    static constexpr uint8_t kStateIdle = 2;
    static constexpr int kShapeCount = 3;

    // Starts in kPhaseStart and becomes its engine's cursor task.
    explicit CursorTask(Task* creator);
    ~CursorTask() override;

    // Draws the current shape at the mouse position once that shape has been set.
    void Draw() override;

    void PhaseStart();
    void StateIdle() {}

    // Stores (sheet, cut) for shape 0-2; anything else is ignored.
    void SetShape(int shape, int sheet, int cut);
    // Makes shape 0-2 the current one; anything else is ignored.
    void SelectShape(int shape);
    int32_t CurrentShape() const { return currentShape_; }

private:
    int32_t shapeSet_ = 0;      // 1 once any shape has been set
    int32_t currentShape_ = 0;  // 0 to 2
    int32_t sheets_[kShapeCount] = {};
    int32_t cuts_[kShapeCount] = {};
    int32_t shapeReady_[kShapeCount] = {};  // 1 once that shape has been set
};

// Where an engine keeps its one cursor task: set by the task for its lifetime.
class CursorTaskInstance {
public:
    // The cursor task, or null.
    CursorTask* Get() const { return task_; }

private:
    friend class CursorTask;
    CursorTask* task_ = nullptr;
};

// The running engine's cursor slot, or null once the engine is gone.
CursorTaskInstance* FindCursorTaskInstance();

// The one cursor task, or null.
CursorTask* GetCursorTask();

// Stores (sheet, cut) for shape 0-2 of the cursor task; anything else is ignored.
void SetCursorShape(int shape, int sheet, int cut);
// Makes shape 0-2 the current one; anything else is ignored.
void SelectCursorShape(int shape);

// The cursor's depth key, that of priority 1048575.
constexpr float kCursorKey = 1.0f / 1048576.0f;
