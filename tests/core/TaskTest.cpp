/*
 * Pins down the life cycle and frame order of tasks, mainly by comparing logs of what happened to
 * them. A TaskList keeps the task tree as one flat order in which descendants follow their parent,
 * and RunAll walks it once per frame. Live tasks update and draw, ended ones finish once they have
 * no children, and finished ones are deleted after the walk. The list owns the tasks that join it,
 * so a test disposes just of those that stayed outside. Expected values depend on the frames run
 * before them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/TaskList.h"

namespace {

// Records what happens to each task as "frame name event".
struct Trace {
    // Also selects the action that a task runs, so it has to be raised before each walk.
    int frame = 0;
    std::vector<std::string> lines;
    void Add(const std::string& name, const char* event) {
        lines.push_back(std::to_string(frame) + " " + name + " " + event);
    }
};

// A task whose update runs a per-frame action; the action's result ends the task when 0.
class TraceTask : public Task {
public:
    using Action = std::function<int(TraceTask&)>;
    // The trace is kept by reference and must outlive the task, whose destructor still writes to
    // it.
    TraceTask(Trace& trace, std::string name, Task* creator = nullptr)
        : Task(creator), trace_(trace), name_(std::move(name)) {}
    ~TraceTask() override { trace_.Add(name_, "deleted"); }

    int Update() override {
        trace_.Add(name_, "update");
        auto it = actions_.find(trace_.frame);
        // A frame without an action returns 1, so the task goes on.
        return it == actions_.end() ? 1 : it->second(*this);
    }
    void Draw() override { trace_.Add(name_, "draw"); }
    void OnDeath() override {
        trace_.Add(name_, "finished");
        // Passes the event on, so that the base class still does its own work when a task
        // finishes.
        Task::OnDeath();
    }
    void At(int frame, Action action) { actions_[frame] = std::move(action); }

private:
    Trace& trace_;
    std::string name_;
    std::map<int, Action> actions_;
};

// The count rises before the walk, so actions set for frame 1 run in the first call.
void RunFrame(TaskList& list, Trace& trace) {
    ++trace.frame;
    list.RunAll();
}

// K kills the three levels T1 > T2 > T3 that stand behind it; P makes two children during
// its update; S kills itself; U ends by its update while its child V runs on.
TEST(TaskList, RunOrderKillsAndDeletionOneLevelPerFrame) {
    // Declared before the list and so destroyed after it; tasks deleted along with the list can
    // still log.
    Trace trace;
    TaskList list;
    auto* k = new TraceTask(trace, "K");
    auto* t1 = new TraceTask(trace, "T1");
    auto* t2 = new TraceTask(trace, "T2");
    auto* t3 = new TraceTask(trace, "T3");
    auto* p = new TraceTask(trace, "P");
    auto* s = new TraceTask(trace, "S");
    auto* u = new TraceTask(trace, "U");
    auto* v = new TraceTask(trace, "V");
    ASSERT_EQ(list.AddLast(k), 1);
    ASSERT_EQ(list.AddLast(t1), 1);
    // AddChild is called on the child and takes the parent. With T3 under T2 under T1, the three
    // stand in that order behind K.
    ASSERT_EQ(t2->AddChild(t1), 1);
    ASSERT_EQ(t3->AddChild(t2), 1);
    ASSERT_EQ(list.AddLast(p), 1);
    ASSERT_EQ(list.AddLast(s), 1);
    ASSERT_EQ(list.AddLast(u), 1);
    ASSERT_EQ(v->AddChild(u), 1);
    // Depth counts the steps up to the top of the tree: T3 to T2 to T1 makes 2.
    EXPECT_EQ(t3->Depth(), 2);

    // K stands ahead of T1, so the kill already counts in this walk and none of the three updates
    // in frame 1. Just T3 has no child and can finish at once. T2 follows in frame 2 and T1 in
    // frame 3, as each must first lose its child.
    k->At(1, [t1](TraceTask&) {
        t1->Kill();
        return 1;
    });
    // A new child is placed directly behind its parent, so C2, attached last, stands ahead of C1.
    // Both come after P in the walk and therefore run in the very frame they are made.
    p->At(1, [&trace](TraceTask& self) {
        (new TraceTask(trace, "C1", &self))->Attach();
        (new TraceTask(trace, "C2", &self))->Attach();
        return 1;
    });
    // S is in the middle of its update when it dies, so it still draws in frame 1. It finishes at
    // its next turn, in frame 2.
    s->At(1, [](TraceTask& self) {
        self.Kill();
        return 1;
    });
    // A result of 0 ends U without a draw but does not kill its child. V runs on, ends its own
    // update with 0 in frame 2 and finishes in frame 3, so U can finish in frame 4 at the
    // earliest.
    u->At(1, [](TraceTask&) { return 0; });
    v->At(2, [](TraceTask&) { return 0; });

    for (int i = 0; i < 4; ++i) RunFrame(list, trace);
    // No walk takes place here, so the frame is set by hand. KillAll deletes the remaining tasks
    // in list order at once, without a finished event.
    trace.frame = 5;
    list.KillAll();

    const std::vector<std::string> want = {
        "1 K update", "1 K draw", "1 T3 finished",
        "1 P update", "1 P draw", "1 C2 update", "1 C2 draw", "1 C1 update", "1 C1 draw",
        "1 S update", "1 S draw", "1 U update", "1 V update", "1 V draw",
        "1 T3 deleted",
        "2 K update", "2 K draw", "2 T2 finished",
        "2 P update", "2 P draw", "2 C2 update", "2 C2 draw", "2 C1 update", "2 C1 draw",
        "2 S finished", "2 V update",
        "2 T2 deleted", "2 S deleted",
        "3 K update", "3 K draw", "3 T1 finished",
        "3 P update", "3 P draw", "3 C2 update", "3 C2 draw", "3 C1 update", "3 C1 draw",
        "3 V finished",
        "3 T1 deleted", "3 V deleted",
        "4 K update", "4 K draw",
        "4 P update", "4 P draw", "4 C2 update", "4 C2 draw", "4 C1 update", "4 C1 draw",
        "4 U finished",
        "4 U deleted",
        "5 K deleted", "5 P deleted", "5 C2 deleted", "5 C1 deleted",
    };
    // Stops on a different length, since the loop below would otherwise read past the end of the
    // shorter log.
    ASSERT_EQ(trace.lines.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(trace.lines[i], want[i]) << "line " << i;
    EXPECT_EQ(list.Count(), 0u);
}

TEST(TaskList, TasksJoiningAheadOfTheRunningTaskRunNextFrame) {
    Trace trace;
    TaskList list;
    auto* a = new TraceTask(trace, "A");
    auto* b = new TraceTask(trace, "B");
    list.AddLast(a);
    list.AddLast(b);
    // The walk stands on B now. A1 goes in behind A and F at the front, both places already
    // passed, so they miss this frame. L lands behind B and still gets its turn. All three are in
    // the list, which makes the count 5.
    b->At(1, [&](TraceTask&) {
        (new TraceTask(trace, "A1", a))->Attach();
        list.AddFirst(new TraceTask(trace, "F"));
        list.AddLast(new TraceTask(trace, "L"));
        return 1;
    });
    RunFrame(list, trace);
    const std::vector<std::string> want = {"1 A update", "1 A draw", "1 B update", "1 B draw",
                                           "1 L update", "1 L draw"};
    EXPECT_EQ(trace.lines, want);
    EXPECT_EQ(list.Count(), 5u);
}

// A task that counts the messages of number 5 it receives and answers 7.
class Receiver : public Task {
public:
    // Registers the handler under the message number, which Send uses to find it.
    explicit Receiver(Task* creator = nullptr) : Task(creator) { SetMsgHandler(5, &Receiver::OnFive); }
    int32_t OnFive(void*, uint16_t size) {
        ++received;
        lastSize = size;
        // A value other than 0 lets a test tell a handled message from one that was refused or had
        // no handler.
        return 7;
    }
    int received = 0;
    uint16_t lastSize = 0;
};

TEST(Task, SendBroadcastAndRefusals) {
    // Tree A { D, B { C } } stands in the list as A D B C; E never joins.
    struct Case {
        const char* name;
        std::function<int32_t(Receiver& a, Receiver& b, Receiver& c, Receiver& d, Receiver& e)> act;
        int32_t wantResult;
        std::vector<int> wantReceived;  // A, B, C, D, E
    };
    // Send addresses the task itself and returns its handler's result, even outside a list.
    // Broadcast goes to all descendants and SendToChildren to the direct children, and neither
    // includes the sender. Message 16 is refused, while 0 and 12 are accepted numbers without a
    // handler; both kinds give 0.
    const Case cases[] = {
        {"send", [](Receiver& a, Receiver&, Receiver&, Receiver&, Receiver&) { return a.Send(5, nullptr, 3); },
         7, {1, 0, 0, 0, 0}},
        {"send to a task outside the list", [](Receiver&, Receiver&, Receiver&, Receiver&, Receiver& e) {
             return e.Send(5, nullptr, 0);
         }, 7, {0, 0, 0, 0, 1}},
        {"msg 16 is refused", [](Receiver& a, Receiver&, Receiver&, Receiver&, Receiver&) {
             return a.Send(16, nullptr, 0);
         }, 0, {0, 0, 0, 0, 0}},
        {"empty entries 0 and 12", [](Receiver& a, Receiver&, Receiver&, Receiver&, Receiver&) {
             return a.Send(0, nullptr, 0) + a.Send(12, nullptr, 0);
         }, 0, {0, 0, 0, 0, 0}},
        {"killed task receives nothing", [](Receiver&, Receiver& b, Receiver&, Receiver&, Receiver&) {
             b.Kill();
             return b.Send(5, nullptr, 0);
         }, 0, {0, 0, 0, 0, 0}},
        {"broadcast reaches the whole subtree", [](Receiver& a, Receiver&, Receiver&, Receiver&, Receiver&) {
             a.Broadcast(5, nullptr, 0);
             return 0;
         }, 0, {0, 1, 1, 1, 0}},
        {"send to children reaches the direct children", [](Receiver& a, Receiver&, Receiver&, Receiver&, Receiver&) {
             a.SendToChildren(5, nullptr, 0);
             return 0;
         }, 0, {0, 1, 0, 1, 0}},
        {"broadcast skips killed descendants", [](Receiver& a, Receiver&, Receiver& c, Receiver&, Receiver&) {
             c.Kill();
             a.Broadcast(5, nullptr, 0);
             return 0;
         }, 0, {0, 1, 0, 1, 0}},
        {"broadcast from a leaf reaches nobody", [](Receiver&, Receiver&, Receiver& c, Receiver&, Receiver&) {
             c.Broadcast(5, nullptr, 0);
             return 0;
         }, 0, {0, 0, 0, 0, 0}},
        {"broadcast and kill outside the list are refused", [](Receiver&, Receiver&, Receiver&, Receiver&, Receiver& e) {
             e.Broadcast(5, nullptr, 0);
             e.SendToChildren(5, nullptr, 0);
             // Kill has no effect on a task outside a list, so IsAlive still answers 1.
             e.Kill();
             return e.IsAlive();
         }, 1, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own tree, so a kill in one row cannot change the counts of the
        // next.
        TaskList list;
        auto* a = new Receiver;
        list.AddLast(a);
        // The constructor just notes the creator; Attach does the joining and needs that creator
        // in the list. So A joins first, and B before its child.
        auto* b = new Receiver(a);
        auto* cc = new Receiver(b);
        auto* d = new Receiver(a);
        ASSERT_EQ(b->Attach(), 1);
        ASSERT_EQ(cc->Attach(), 1);
        ASSERT_EQ(d->Attach(), 1);
        // No list takes this one over, so it can live on the stack.
        Receiver e;
        EXPECT_EQ(c.act(*a, *b, *cc, *d, e), c.wantResult);
        std::vector<int> got = {a->received, b->received, cc->received, d->received, e.received};
        EXPECT_EQ(got, c.wantReceived);
    }
}

TEST(Task, JoiningRules) {
    Trace trace;
    TaskList list;
    auto* parent = new TraceTask(trace, "P");
    list.AddLast(parent);
    TraceTask loose(trace, "loose");
    // A refused join leaves ownership with the caller, and each attempt with this task is refused,
    // so the test deletes it at the end.
    auto* orphan = new TraceTask(trace, "O");
    EXPECT_EQ(orphan->AddChild(nullptr), 0);
    EXPECT_EQ(orphan->AddChild(&loose), 0) << "a parent outside the list";
    EXPECT_EQ(list.AddFirst(nullptr), 0);
    EXPECT_EQ(list.AddLast(parent), 0) << "already in the list";

    // A child added after the kill keeps the killed parent from finishing.
    parent->Kill();
    auto* late = new TraceTask(trace, "late");
    ASSERT_EQ(late->AddChild(parent), 1);
    // The kill reached the descendants present at that time; one that joins later is alive.
    EXPECT_EQ(late->IsAlive(), 1);
    RunFrame(list, trace);
    EXPECT_EQ(parent->IsDead(), 0);
    late->Kill();
    RunFrame(list, trace);  // the child finishes
    // The late child was finished and deleted in this frame. The parent had its turn before that,
    // while the child was still there, so it remains.
    EXPECT_EQ(list.Count(), 1u);

    // Once finished, the parent stays in the list until the end of the walk: no child may join.
    auto* probe = new TraceTask(trace, "probe");
    list.AddLast(probe);
    int joined = -1;
    // In frame 3 the parent has no children left and finishes at its turn. The probe stands behind
    // it in the same walk, so its action meets a parent that is finished but not yet deleted.
    probe->At(3, [&](TraceTask&) {
        joined = orphan->AddChild(parent);
        return 1;
    });
    RunFrame(list, trace);
    EXPECT_EQ(joined, 0);
    EXPECT_EQ(list.Count(), 1u) << "only the probe is left";
    delete orphan;
}

// Pause and hide are counts, not flags: two pauses need two resumes, and neither count falls below
// 0. A paused task is still drawn, and a hidden one is still updated.
TEST(Task, PauseAndHideCounts) {
    Trace trace;
    TaskList list;
    auto* t = new TraceTask(trace, "T");
    list.AddLast(t);
    struct Step {
        const char* name;
        std::vector<uint8_t> msgs;
        uint16_t wantPause, wantHide;
        std::vector<std::string> wantTrace;
    };
    const Step steps[] = {
        {"resume at 0 stays 0", {MSG_RESUME}, 0, 0, {"T update", "T draw"}},
        {"two pauses", {MSG_PAUSE, MSG_PAUSE}, 2, 0, {"T draw"}},
        {"one resume is not enough", {MSG_RESUME}, 1, 0, {"T draw"}},
        {"second resume", {MSG_RESUME}, 0, 0, {"T update", "T draw"}},
        {"hidden but updated", {MSG_HIDE}, 0, 1, {"T update"}},
        {"shown again, show at 0 stays 0", {MSG_SHOW, MSG_SHOW}, 0, 0, {"T update", "T draw"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        for (uint8_t m : s.msgs) EXPECT_EQ(t->Send(m, nullptr, 0), 0);
        EXPECT_EQ(t->PauseCount(), s.wantPause);
        EXPECT_EQ(t->HideCount(), s.wantHide);
        trace.lines.clear();
        RunFrame(list, trace);
        std::vector<std::string> got;
        // Cuts the frame number off the front, so the wanted lines do not depend on which step is
        // running.
        for (const std::string& line : trace.lines) got.push_back(line.substr(line.find(' ') + 1));
        EXPECT_EQ(got, s.wantTrace);
    }
}

// Phase 2 enters state 2 and asks for phase 3 in the same handler; state 2 counts.
class PhaseTask : public Task {
public:
    explicit PhaseTask(Task* creator = nullptr) : Task(creator) {
        SetPhaseHandler(2, &PhaseTask::PhaseStart);
        SetPhaseHandler(3, &PhaseTask::PhaseNever);
        SetPhaseHandler(4, &PhaseTask::PhaseAfterChildren);
        SetStateHandler(2, &PhaseTask::StateCount);
        // The first update therefore runs PhaseStart.
        phase_ = 2;
    }
    void PhaseStart() {
        ++starts;
        state_ = 2;
        // This value does not last: the phase is cleared once its handler returns. PhaseNever
        // would count a run if it were kept.
        phase_ = 3;
    }
    void PhaseNever() { ++nevers; }
    void PhaseAfterChildren() {
        ++afterChildren;
        state_ = 2;
    }
    void StateCount() { ++stateRuns; }
    int starts = 0, nevers = 0, afterChildren = 0, stateRuns = 0;
};

TEST(Task, PhaseIsClearedAfterItsHandlerAndWaitsForChildren) {
    TaskList list;
    auto* t = new PhaseTask;
    list.AddLast(t);
    list.RunAll();
    EXPECT_EQ(t->starts, 1);
    EXPECT_EQ(t->stateRuns, 1) << "the state entered by the phase runs in the same update";
    EXPECT_EQ(t->Phase(), 0) << "the phase written by its own handler is cleared";
    list.RunAll();
    EXPECT_EQ(t->nevers, 0);
    // The state stays until something changes it, so it runs again in the second update although
    // no phase is set.
    EXPECT_EQ(t->stateRuns, 2);

    auto* child = new Task(t);
    auto* grandchild = new Task(child);
    ASSERT_EQ(child->Attach(), 1);
    // The child has to join before the grandchild, whose creator must already be in the list.
    ASSERT_EQ(grandchild->Attach(), 1);
    t->RequestPhaseAfterChildren(4);
    // Frame 1 kills the subtree and the grandchild goes; frame 2 the child; frame 3
    // sees no children and sets phase 4, which runs in frame 4.
    const int wantAfter[] = {0, 0, 0, 1};
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(frame + 1);
        list.RunAll();
        EXPECT_EQ(t->afterChildren, wantAfter[frame]);
    }
    EXPECT_EQ(list.Count(), 1u);
    // The handler of phase 4 entered state 2 again.
    EXPECT_EQ(t->State(), 2);

    // Without children the pending phase is set in the same update and runs at the next.
    t->RequestPhaseAfterChildren(4);
    list.RunAll();
    EXPECT_EQ(t->Phase(), 4);
    list.RunAll();
    EXPECT_EQ(t->afterChildren, 2);
}

// Fixed16 keeps the fraction in its low 16 bits, so one pixel is 65536 raw units.
TEST(Task, PositionAndMotion) {
    Task t(nullptr);
    Fixed16 x, y;
    // The whole part has 16 bits, so 65536 + 4 wraps to 4. A negative position has to survive the
    // way there and back: -1 is stored as -65536 and reads as -1.
    t.SetPos(-1, 65536 + 4);
    t.GetPosRaw(x, y);
    EXPECT_EQ(x, -65536);
    EXPECT_EQ(y, 4 * 65536);
    int32_t ix, iy;
    t.GetPos(ix, iy);
    EXPECT_EQ(ix, -1);
    EXPECT_EQ(iy, 4);

    // Velocity 2.0 and acceleration -0.5 pixel: the fourth step brings the velocity to 0.
    struct Case {
        const char* name;
        int32_t flags;
        int steps;
        Fixed16 wantX, wantVx;
    };
    // A step adds the velocity to the position before it applies the acceleration: 2 + 1.5 + 1 +
    // 0.5 = 5, and the velocity is then 0. Flag 1 holds it there. With flags 0 steps 5 and 6 add 0
    // and -0.5, which gives 4.5 and a velocity of -1.
    const Case cases[] = {
        {"stops when the sign changes", 1, 4, 5 * 65536, 0},
        {"stays stopped", 1, 6, 5 * 65536, 0},
        {"flags 0 turns back", 0, 6, 4 * 65536 + 65536 / 2, -65536},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Task m(nullptr);
        m.SetPos(0, 0);
        // Velocity and acceleration are passed in 1/256 pixel: 512 is 2.0 and -128 is -0.5.
        m.SetVel(512, 0);
        m.SetAcc(-128, 0);
        for (int i = 0; i < c.steps; ++i) m.Move(c.flags);
        m.GetPosRaw(x, y);
        EXPECT_EQ(x, c.wantX);
        // One more move reveals the velocity, since the distance covered is the velocity held
        // before this step's acceleration.
        m.Move(0);
        Fixed16 x2;
        m.GetPosRaw(x2, y);
        EXPECT_EQ(x2 - x, c.wantVx);
    }

    t.SetVelPolar(0, 256);  // one pixel per frame to the right
    t.SetPos(0, 0);
    t.Move(0);
    t.GetPosRaw(x, y);
    // The raw result is one unit less than a full pixel of 65536, and the test holds it to exactly
    // that.
    EXPECT_EQ(x, 65535);
    EXPECT_EQ(y, 0);
    t.SetVelPolar(64, 256);  // a quarter turn: up the screen
    t.Move(0);
    t.GetPosRaw(x, y);
    // A turn has 256 angle steps, so 64 is a quarter. Y grows downward, which makes a move up
    // negative.
    EXPECT_EQ(y, -65535);
}

TEST(Task, RequestsClimbToTheTop) {
    struct Top : Task {
        // A task without a parent, where a request that climbs the tree ends.
        Top() : Task(nullptr) {}
        void RequestQuit() override { ++quits; }
        int quits = 0;
    };
    TaskList list;
    auto* top = new Top;
    list.AddLast(top);
    auto* child = new Task(top);
    child->Attach();
    auto* grandchild = new Task(child);
    grandchild->Attach();
    // Child and grandchild are plain tasks that pass the request to their parent, so it takes two
    // steps to reach the override in Top and is counted once.
    grandchild->RequestQuit();
    grandchild->RequestCloseStory();  // dropped at the top, which does not act on it
    EXPECT_EQ(top->quits, 1);
}

}  // namespace
