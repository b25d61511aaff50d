/*
 * Runs a tree of tasks kept as one flat list, in which a task's descendants follow it directly
 * with greater depth. Run drives one step of a task: a one-shot phase, then the standing state,
 * then drawing. Killing only marks tasks; each stays until its liveChildren_ count reaches zero,
 * then turns dead and lowers its parent's count, so a tree ends from the leaves up. Messages walk
 * the same list, while quit and story requests climb the parent chain.
 */
#include "core/Task.h"

#include "core/TaskList.h"

namespace {

// Motion adds in two's complement: script-driven values may overflow and must wrap, as
// the game expects, instead of being undefined.
int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t WrapMul(int32_t a, int32_t b) {
    // Example: 32768 * 65536 is 2^31, which wraps to -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

int Sign(int32_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Whole pixels from the low 16 bits of `v`, as a signed value.
Fixed16 LowWordToFixed(int32_t v) { return static_cast<int32_t>(static_cast<int16_t>(v)) * 65536; }

// Any nonzero count makes IsActive return 0, and Send drops messages to a killed task, so
// MSG_RESUME cannot count it down.
constexpr uint16_t kKilledPauseCount = 0xFFFF;

}  // namespace

// Only remembers the creator; the task joins the list and counts as a child once Attach runs.
Task::Task(Task* creator) : creator_(creator) {
    SetMsgHandler(MSG_RESUME, &Task::Resume);
    SetMsgHandler(MSG_PAUSE, &Task::Pause);
    SetMsgHandler(MSG_SHOW, &Task::Show);
    SetMsgHandler(MSG_HIDE, &Task::Hide);
    SetPhaseHandler(kPhaseKillChildren, &Task::PhaseKillChildren);
    SetStateHandler(kStateWaitChildren, &Task::StateWaitChildren);
}

Task::~Task() = default;

void Task::Run() {
    if (dead_) return;
    if (!alive_) {
        // A killed task waits for its children, frame after frame.
        if (liveChildren_ == 0) {
            dead_ = 1;
            OnDeath();
        }
        return;
    }
    // Pausing and hiding are independent: a paused task still draws and a hidden one still
    // updates.
    if (IsActive()) {
        if (Update() == 0) {
            // Ends this task alone; its children keep running and it waits for them.
            alive_ = 0;
            pauseCount_ = kKilledPauseCount;
            return;
        }
    }
    if (IsVisible()) Draw();
}

// The phase goes first, so a state it picks runs in the same call; a phase picked by a state waits
// for the next call.
int Task::Update() {
    RunPhase();
    RunState();
    return 1;
}

void Task::RunPhase() {
    StepHandler handler = phaseHandlers_[phase_];
    if (handler) (this->*handler)();
    // Also when the handler chose a new phase: phases are entered from a state or a message.
    phase_ = kPhaseNone;
}

void Task::RunState() {
    StepHandler handler = stateHandlers_[state_];
    if (handler) (this->*handler)();
}

void Task::Draw() {}

int Task::IsVisible() { return hideCount_ == 0 ? 1 : 0; }

int Task::IsActive() { return pauseCount_ == 0 ? 1 : 0; }

void Task::OnDeath() {
    // Without this the parent would wait for its children forever.
    if (parent_) --parent_->liveChildren_;
}

void Task::RequestQuit() {
    if (parent_) parent_->RequestQuit();
}

void Task::RequestCloseStory() {
    if (parent_) parent_->RequestCloseStory();
}

void Task::RequestReopenStory() {
    if (parent_) parent_->RequestReopenStory();
}

int32_t Task::Resume(void*, uint16_t) {
    PopPause();
    return 0;
}

int32_t Task::Pause(void*, uint16_t) {
    PushPause();
    return 0;
}

int32_t Task::Show(void*, uint16_t) {
    PopHide();
    return 0;
}

int32_t Task::Hide(void*, uint16_t) {
    PushHide();
    return 0;
}

// Pauses nest: two pushes need two pops before the task runs again.
void Task::PushPause() { ++pauseCount_; }

void Task::PopPause() {
    // A surplus resume is ignored instead of wrapping the count below zero.
    if (pauseCount_ != 0) --pauseCount_;
}

void Task::PushHide() { ++hideCount_; }

void Task::PopHide() {
    if (hideCount_ != 0) --hideCount_;
}

// Only the low 16 bits count, as a signed pixel: 3 is stored as 196608, and 40000 becomes pixel
// -25536.
void Task::SetPos(int32_t x, int32_t y) {
    x_ = LowWordToFixed(x);
    y_ = LowWordToFixed(y);
}

void Task::SetZ(int32_t z) { z_ = WrapMul(z, 65536); }

void Task::GetPos(int32_t& x, int32_t& y) {
    // The shift rounds down, so a raw -32768, half a pixel below zero, reads as -1.
    x = static_cast<int16_t>(x_ >> 16);
    y = static_cast<int16_t>(y_ >> 16);
}

void Task::GetPosRaw(Fixed16& x, Fixed16& y) {
    x = x_;
    y = y_;
}

// Speeds are in 1/256 pixel per Move: 256 is stored as 65536, one whole pixel.
void Task::SetVel(int32_t vx, int32_t vy) {
    vx_ = static_cast<int16_t>(vx) * 256;
    vy_ = static_cast<int16_t>(vy) * 256;
}

void Task::SetAcc(int32_t ax, int32_t ay) {
    ax_ = static_cast<int16_t>(ax) * 256;
    ay_ = static_cast<int16_t>(ay) * 256;
}

// Unlike SetAcc, the acceleration is taken raw, without scaling by 256.
void Task::SetVelZ(int32_t vz, Fixed16 az) {
    vz_ = WrapMul(vz, 256);
    az_ = az;
}

void Task::Move(int32_t flags) {
    const int sx = Sign(vx_), sy = Sign(vy_), sz = Sign(vz_);
    x_ = WrapAdd(x_, vx_);
    y_ = WrapAdd(y_, vy_);
    z_ = WrapAdd(z_, vz_);
    vx_ = WrapAdd(vx_, ax_);
    vy_ = WrapAdd(vy_, ay_);
    vz_ = WrapAdd(vz_, az_);
    // A set flag bit stops its axis when the velocity reaches or crosses zero: 256 with
    // acceleration -256 moves once, then both become 0. Leaving rest counts as a change too.
    if ((flags & 1) && Sign(vx_) != sx) vx_ = ax_ = 0;
    if ((flags & 2) && Sign(vy_) != sy) vy_ = ay_ = 0;
    if ((flags & 4) && Sign(vz_) != sz) vz_ = az_ = 0;
}

void Task::MoveBy(Fixed16 dx, Fixed16 dy) {
    x_ = WrapAdd(x_, dx);
    y_ = WrapAdd(y_, dy);
}

void Task::SetVelPolar(Angle256 angle, int32_t speed) {
    // A polar step from the origin is the velocity itself.
    vx_ = 0;
    vy_ = 0;
    PolarStep(vx_, vy_, angle, static_cast<int16_t>(speed) * 256);
}

Fixed16 Task::GetZ() { return z_; }

// There is a single slot, so a second save replaces the first; pendingPhase_ is not kept.
void Task::SaveMode() {
    savedPhase_ = phase_;
    savedState_ = state_;
}

void Task::RestoreMode() {
    phase_ = savedPhase_;
    state_ = savedState_;
}

int Task::Attach() { return AddChild(creator_); }

int Task::AddChild(Task* parent) {
    // A finished parent is deleted at the end of this walk; a child would outlive it.
    if (!parent || !parent->list_ || parent->dead_ || list_ || parent == this) return 0;
    // Placing the child right after its parent keeps the subtree contiguous for ForSubtree: adding
    // B to P, A gives P, B, A.
    parent->list_->Join(this, std::next(parent->node_));
    parent_ = parent;
    depth_ = static_cast<uint16_t>(parent->depth_ + 1);
    ++parent->liveChildren_;
    return 1;
}

// Stops at the first task that is not deeper: from depth 1, followed by 2, 3, 2, 1, it visits
// three. Callers check list_ first, and fn must not erase the task it is given, since the iterator
// steps on from it.
template <class Fn>
void Task::ForSubtree(Fn fn) {
    const std::list<Task*>& tasks = list_->tasks_;
    for (auto it = std::next(node_); it != tasks.end() && (*it)->depth_ > depth_; ++it) fn(**it);
}

void Task::KillFrom(bool self) {
    if (!list_) return;
    auto kill = [](Task& t) {
        t.alive_ = 0;
        t.pauseCount_ = kKilledPauseCount;
    };
    if (self) kill(*this);
    ForSubtree(kill);
}

void Task::Kill() { KillFrom(true); }

void Task::KillChildren() { KillFrom(false); }

// A result of 0 may also mean that the task was killed or has no handler.
int32_t Task::Send(uint8_t msg, void* data, uint16_t size) {
    if (!alive_ || msg >= kTaskMsgCount) return 0;
    MsgHandler handler = msgHandlers_[msg];
    if (!handler) return 0;
    return (this->*handler)(data, size);
}

void Task::Broadcast(uint8_t msg, void* data, uint16_t size) {
    if (!list_) return;
    ForSubtree([&](Task& t) { t.Send(msg, data, size); });
}

void Task::SendToChildren(uint8_t msg, void* data, uint16_t size) {
    if (!list_) return;
    const uint16_t childDepth = static_cast<uint16_t>(depth_ + 1);
    ForSubtree([&](Task& t) {
        if (t.depth_ == childDepth) t.Send(msg, data, size);
    });
}

// Takes effect over several steps: the next RunPhase kills the children, StateWaitChildren waits
// until none is left, and the Update after that enters phase n.
void Task::RequestPhaseAfterChildren(uint8_t n) {
    phase_ = kPhaseKillChildren;
    pendingPhase_ = n;
}

void Task::PhaseKillChildren() {
    KillChildren();
    state_ = kStateWaitChildren;
}

void Task::StateWaitChildren() {
    // Phase n must choose another state, or this one, running right after it, requests n again
    // while no child lives.
    if (liveChildren_ == 0) phase_ = pendingPhase_;
}
