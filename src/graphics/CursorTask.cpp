#include "graphics/CursorTask.h"

#include "core/InputDevices.h"

CursorTask* CursorTaskInstance = nullptr;

CursorTask::CursorTask(Task* creator) : Task(creator) {
    SetPhaseHandler(2, &CursorTask::PhaseStart);
    SetStateHandler(2, &CursorTask::StateIdle);
    SetPhase(2);
    CursorTaskInstance = this;
}

CursorTask::~CursorTask() {
    if (CursorTaskInstance == this) CursorTaskInstance = nullptr;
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
    if (!CursorTaskInstance || shape < 0 || shape > 2) return;
    CursorTaskInstance->sheets[shape] = sheet;
    CursorTaskInstance->cuts[shape] = cut;
    CursorTaskInstance->shapeReady[shape] = 1;
    CursorTaskInstance->shapeSet = 1;
}

void SelectCursorShape(int shape) {
    if (!CursorTaskInstance || shape < 0 || shape > 2) return;
    CursorTaskInstance->currentShape = shape;
}
