/*
 * Draws one of three cursor pictures at the mouse position and lets other code change it through
 * free functions that reach the task by way of the engine's cursor slot. The constructor fills
 * that slot and the destructor empties it, so the free functions do nothing while no task exists.
 */
#include "graphics/CursorTask.h"

#include "core/InputDevices.h"

CursorTask::CursorTask(Task* creator) : Task(creator) {
    SetPhaseHandler(kPhaseStart, &CursorTask::PhaseStart);
    SetStateHandler(kStateIdle, &CursorTask::StateIdle);
    SetPhase(kPhaseStart);
    if (CursorTaskInstance* instance = FindCursorTaskInstance()) instance->task_ = this;
}

CursorTask::~CursorTask() {
    CursorTaskInstance* instance = FindCursorTaskInstance();
    // A later task may have taken the slot over; emptying it then would make that newer cursor
    // unreachable.
    if (instance && instance->task_ == this) instance->task_ = nullptr;
}

void CursorTask::PhaseStart() { SetState(kStateIdle); }

void CursorTask::Draw() {
    // A shape that was never set has no cut to draw, even once another shape has one.
    if (shapeSet_ != 1 || currentShape_ < 0 || currentShape_ >= kShapeCount || !shapeReady_[currentShape_]) return;
    int32_t x = 0, y = 0;
    GetMousePos(x, y);
    DrawCell(x, y, sheets_[currentShape_], static_cast<uint32_t>(cuts_[currentShape_]), 255, kCursorKey);
}

void CursorTask::SetShape(int shape, int sheet, int cut) {
    if (shape < 0 || shape >= kShapeCount) return;
    sheets_[shape] = sheet;
    cuts_[shape] = cut;
    shapeReady_[shape] = 1;
    shapeSet_ = 1;
}

// A shape without a cut is accepted too; Draw then shows nothing until SetShape fills it.
void CursorTask::SelectShape(int shape) {
    if (shape < 0 || shape >= kShapeCount) return;
    currentShape_ = shape;
}

CursorTask* GetCursorTask() {
    const CursorTaskInstance* instance = FindCursorTaskInstance();
    return instance ? instance->Get() : nullptr;
}

void SetCursorShape(int shape, int sheet, int cut) {
    if (CursorTask* cursor = GetCursorTask()) cursor->SetShape(shape, sheet, cut);
}

void SelectCursorShape(int shape) {
    if (CursorTask* cursor = GetCursorTask()) cursor->SelectShape(shape);
}
