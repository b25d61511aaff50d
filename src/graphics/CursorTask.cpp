/*
 * Draws the mouse cursor at the mouse position from one of three shapes. The constructor publishes
 * the task in the graphics state, where SetCursorShape and SelectCursorShape find it; without a
 * task both do nothing.
 */
#include "graphics/CursorTask.h"

#include "core/InputDevices.h"
#include "graphics/GraphicsState.h"

CursorTask* GetCursorTask() { return Graphics().cursor; }

CursorTask::CursorTask(Task* creator) : Task(creator) {
    SetPhaseHandler(2, &CursorTask::PhaseStart);
    SetStateHandler(2, &CursorTask::StateIdle);
    SetPhase(2);
    Graphics().cursor = this;
}

CursorTask::~CursorTask() {
    GraphicsState* graphics = CurrentScope<GraphicsState>::Get();
    // The graphics state may already be gone, and a newer task may have taken the place; that one
    // must stay.
    if (graphics && graphics->cursor == this) graphics->cursor = nullptr;
}

void CursorTask::PhaseStart() { SetState(2); }

void CursorTask::Draw() {
    // A shape that was never set has no cut to draw, even once another shape has one.
    if (shapeSet != 1 || currentShape < 0 || currentShape > 2 || !shapeReady[currentShape]) return;
    int32_t x = 0, y = 0;
    GetMousePos(x, y);
    DrawCell(x, y, sheets[currentShape], static_cast<uint32_t>(cuts[currentShape]), 255, kCursorKey);
}

void SetCursorShape(int shape, int sheet, int cut) {
    CursorTask* cursor = GetCursorTask();
    if (!cursor || shape < 0 || shape > 2) return;
    cursor->sheets[shape] = sheet;
    cursor->cuts[shape] = cut;
    cursor->shapeReady[shape] = 1;
    // Filling a shape does not select it; currentShape changes only through SelectCursorShape
    // here.
    cursor->shapeSet = 1;
}

void SelectCursorShape(int shape) {
    CursorTask* cursor = GetCursorTask();
    if (!cursor || shape < 0 || shape > 2) return;
    // Selecting a shape that is not yet set is accepted, and Draw shows nothing until it is.
    cursor->currentShape = shape;
}
