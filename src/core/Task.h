#pragma once

#include <cstdint>
#include <list>

#include "core/Helpers.h"

// A 16.16 fixed-point value; the integer part is in pixels.
using Fixed16 = int32_t;

// Message numbers of Task::Send. The payload of each is the receiver's business; the size
// word is the payload's size in bytes except for MSG_START_SUBSCENE, where it carries flags.
enum TaskMsg : uint8_t {
    MSG_RESUME = 1,
    MSG_PAUSE = 2,
    MSG_SHOW = 3,
    MSG_HIDE = 4,
    MSG_CLOSE = 5,
    MSG_START_SUBSCENE = 6,
    MSG_CHILD_ENDED = 7,
    MSG_REOPEN_STORY = 8,
    MSG_RESTART_SCRIPT = 9,
    MSG_STORY_CONTROL = 10,
    MSG_CHOICE_EVENT = 11,
    MSG_BUTTON_COMMAND = 13,
    MSG_PART_COMMAND = 14,
    MSG_PART_CLICKED = 15,
};

inline constexpr int kTaskMsgCount = 16;
inline constexpr int kTaskStepCount = 256;
inline constexpr int kTaskWorkCount = 16;

class Task;
class TaskList;
using TaskNode = std::list<Task*>::iterator;

// Base of every game object. A task joins the one TaskList (which then owns it), runs once
// per frame, ends by being killed and is deleted by the list once its children are gone.
class Task {
public:
    // A message handler: (data, size) -> result.
    using MsgHandler = int32_t (Task::*)(void* data, uint16_t size);
    // A phase (run once) or state (run every update) handler.
    using StepHandler = void (Task::*)();

    // The phases and states of the base. Phase 0 enters nothing and state 0 does nothing;
    // derived classes number theirs from 2.
    static constexpr uint8_t kPhaseNone = 0;
    static constexpr uint8_t kPhaseKillChildren = 1;  // PhaseKillChildren
    static constexpr uint8_t kStateNone = 0;
    static constexpr uint8_t kStateWaitChildren = 1;  // StateWaitChildren

    explicit Task(Task* creator);
    virtual ~Task();
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    // One turn of the frame: finish when killed and childless, else update unless paused
    // and draw unless hidden.
    virtual void Run();
    // The phase handler (once), then the state handler. Returns 1 to go on, 0 to end this task.
    virtual int Update();
    // Submits this frame's drawing; nothing in the base.
    virtual void Draw();
    // 1 when the hide count is 0.
    virtual int IsVisible();
    // 1 when the pause count is 0.
    virtual int IsActive();
    // Called once when the task finishes; lowers the parent's live-child count.
    virtual void OnDeath();
    // The three requests climb to the parent; nothing happens without one.
    virtual void RequestQuit();
    virtual void RequestCloseStory();
    virtual void RequestReopenStory();
    // Message handlers 1 to 4; each returns 0.
    virtual int32_t Resume(void* data, uint16_t size);
    virtual int32_t Pause(void* data, uint16_t size);
    virtual int32_t Show(void* data, uint16_t size);
    virtual int32_t Hide(void* data, uint16_t size);
    // x, y = the low 16 bits of each argument as signed whole pixels.
    virtual void SetPos(int32_t x, int32_t y);
    // z = whole units.
    virtual void SetZ(int32_t z);
    // The integer parts of x and y as signed 16-bit values.
    virtual void GetPos(int32_t& x, int32_t& y);
    // x and y as stored.
    virtual void GetPosRaw(Fixed16& x, Fixed16& y);
    // Velocity from signed 16-bit values in 1/256 pixel per frame.
    virtual void SetVel(int32_t vx, int32_t vy);
    // Acceleration, in the units of SetVel.
    virtual void SetAcc(int32_t ax, int32_t ay);
    // z velocity = vz / 256 pixel per frame (all 32 bits of vz); z acceleration = az as given.
    virtual void SetVelZ(int32_t vz, Fixed16 az);
    // One motion step; flag bits 1 x, 2 y, 4 z stop an axis whose velocity changes sign.
    virtual void Move(int32_t flags);
    // Adds to x and y.
    virtual void MoveBy(Fixed16 dx, Fixed16 dy);
    // Velocity of `speed` (signed 16-bit, 1/256 pixel per frame) towards `angle`; y points down.
    virtual void SetVelPolar(Angle256 angle, int32_t speed);
    virtual Fixed16 GetZ();
    // Keeps phase and state; RestoreMode puts them back.
    virtual void SaveMode();
    virtual void RestoreMode();

    // Joins the list as the newest child of the creator (AddChild(creator)).
    // Returns 1 when joined, 0 when refused (see AddChild).
    int Attach();
    // Joins the list directly behind `parent`. Returns 1 when joined, 0 when refused: a null
    // parent, a parent outside the list, a parent that has finished, or a task already in a list.
    int AddChild(Task* parent);
    // Kills this task and its subtree. Refused for a task outside the list.
    void Kill();
    // Kills the subtree only. Refused for a task outside the list.
    void KillChildren();
    // Calls the handler of `msg` at once and returns its result; 0 without a call when this
    // task is not alive, msg is 16 or more, or the entry is empty.
    int32_t Send(uint8_t msg, void* data, uint16_t size);
    // Send to every task of the subtree, in list order; refused for a task outside the list.
    void Broadcast(uint8_t msg, void* data, uint16_t size);
    // Send to the direct children only; refused for a task outside the list.
    void SendToChildren(uint8_t msg, void* data, uint16_t size);
    // Kills the children at the next update and enters phase `n` once they are gone.
    void RequestPhaseAfterChildren(uint8_t n);

    void PushPause();
    void PopPause();  // stops at 0
    void PushHide();
    void PopHide();  // stops at 0

    // kPhaseKillChildren: kills the subtree (not the task) and enters kStateWaitChildren.
    void PhaseKillChildren();
    // kStateWaitChildren: enters the pending phase once the live-child count is 0.
    void StateWaitChildren();

    uint8_t Phase() const { return phase_; }
    void SetPhase(uint8_t phase) { phase_ = phase; }
    uint8_t State() const { return state_; }
    void SetState(uint8_t state) { state_ = state; }
    Task* Parent() const { return parent_; }
    Task* Creator() const { return creator_; }
    // The list this task joined, or null.
    TaskList* List() const { return list_; }
    int32_t LiveChildCount() const { return liveChildren_; }
    uint16_t Depth() const { return depth_; }
    uint16_t PauseCount() const { return pauseCount_; }
    uint16_t HideCount() const { return hideCount_; }
    int IsAlive() const { return alive_; }
    int IsDead() const { return dead_; }

protected:
    // Derived classes fill their handler entries in their constructors, e.g.
    // SetPhaseHandler(kPhaseRun, &ScriptScene::PhaseRun). An empty entry does nothing.
    template <class T>
    void SetMsgHandler(uint8_t msg, int32_t (T::*fn)(void*, uint16_t)) {
        if (msg < kTaskMsgCount) msgHandlers_[msg] = static_cast<MsgHandler>(fn);
    }
    template <class T>
    void SetPhaseHandler(uint8_t phase, void (T::*fn)()) {
        phaseHandlers_[phase] = static_cast<StepHandler>(fn);
    }
    template <class T>
    void SetStateHandler(uint8_t state, void (T::*fn)()) {
        stateHandlers_[state] = static_cast<StepHandler>(fn);
    }

    // The phase handler of the current phase, then phase = 0.
    void RunPhase();
    // The state handler of the current state.
    void RunState();

    // Free for derived classes; the base neither sets nor reads them.
    int32_t work_[kTaskWorkCount] = {};

    uint8_t phase_ = 0;
    uint8_t state_ = 0;
    uint8_t savedState_ = 0;
    uint8_t savedPhase_ = 0;
    uint8_t pendingPhase_ = 0;
    Fixed16 x_ = 0, y_ = 0, z_ = 0;
    Fixed16 vx_ = 0, vy_ = 0, vz_ = 0;
    Fixed16 ax_ = 0, ay_ = 0, az_ = 0;

private:
    friend class TaskList;

    // Marks this task (when `self`) and every deeper task that follows it as killed.
    void KillFrom(bool self);
    // Calls `fn` on each following task while it is deeper than this one.
    template <class Fn>
    void ForSubtree(Fn fn);

    TaskList* list_ = nullptr;
    TaskNode node_{};
    Task* parent_ = nullptr;
    Task* creator_;
    int32_t liveChildren_ = 0;
    uint16_t depth_ = 0;
    uint16_t pauseCount_ = 0;
    uint16_t hideCount_ = 0;
    int32_t alive_ = 1;
    int32_t dead_ = 0;
    MsgHandler msgHandlers_[kTaskMsgCount] = {};
    StepHandler phaseHandlers_[kTaskStepCount] = {};
    StepHandler stateHandlers_[kTaskStepCount] = {};
};
