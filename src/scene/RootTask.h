#pragma once

#include "core/Task.h"

// The system script that the root task starts.
inline constexpr char kSystemScriptName[] = "BaseSys.bin";

// The top of the task tree: starts the mouse cursor, 30 frames later the system scene, and
// turns the quit, close-story and reopen-story requests that climb the tree into their
// effects. Owns the system value table.
class RootTask : public Task {
public:
    // Phase 2; the system value table is emptied, so the first SetSysValues takes effect.
    explicit RootTask(Task* creator);
    // Releases the system value table.
    ~RootTask() override;

    // The program closes.
    void RequestQuit() override;
    // MSG_CLOSE to every descendant.
    void RequestCloseStory() override;
    // MSG_REOPEN_STORY to every descendant.
    void RequestReopenStory() override;

    // The phases and states, each named after its handler. No code requests phase 3.
    static constexpr uint8_t kPhaseStartCursor = 2;
    static constexpr uint8_t kPhaseSetTaskState3 = 3;
    static constexpr uint8_t kPhaseStartSystemScene = 4;
    static constexpr uint8_t kStateCountDown = 2;
    static constexpr uint8_t kStateIdle3 = 3;
    static constexpr uint8_t kStateIdle4 = 4;

    // Phase 2: the cursor as a top-level task at the end of the list, the countdown of 30.
    virtual void PhaseStartCursor();
    // Phase 3: state 3.
    virtual void SetTaskState3();
    // Phase 4: the system scene with "BaseSys.bin" as this task's child, then state 4.
    virtual void PhaseStartSystemScene();
    // State 2: phase 4 once the countdown reaches 0.
    virtual void StateCountDown();
    virtual void StateIdle3() {}
    virtual void StateIdle4() {}

    int32_t Countdown() const { return work_[kWorkCountdown]; }

private:
    static constexpr int kWorkCountdown = 0;
};
