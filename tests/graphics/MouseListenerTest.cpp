#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>

#include "graphics/MouseListener.h"

namespace {

TEST(HitRectList, StrictEdgesAndFirstAddedWins) {
    HitRectList rects;
    EXPECT_EQ(rects.HitTest(5, 5), -1);
    rects.Add(10, 10, 20, 10);  // {10, 30, 10, 20}
    rects.Add(15, 12, 40, 40);  // overlaps the first
    rects.Add(100, 100, 0, 50);  // empty width
    rects.Add(200, 200, 50, -5);  // negative height
    struct Case {
        const char* name;
        int x, y, want;
    };
    const Case cases[] = {
        {"inside the first", 11, 11, 0},     {"left edge", 10, 15, -1},
        {"right edge of the first", 30, 15, 1}, {"top edge", 12, 10, -1},
        {"bottom edge of the first", 12, 20, -1}, {"overlap: earliest wins", 20, 15, 0},
        {"only the second", 40, 40, 1},      {"zero width", 100, 120, -1},
        {"negative height", 220, 198, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rects.HitTest(c.x, c.y), c.want);
    }
}

TEST(HitRectList, HugeSizesDoNotWrap) {
    HitRectList rects;
    rects.Add(INT_MAX - 5, INT_MAX - 5, 100, 100);
    EXPECT_EQ(rects.HitTest(INT_MAX - 1, INT_MAX - 1), 0);
    rects.Clear();
    rects.Add(0, 0, INT_MAX, INT_MAX);
    EXPECT_EQ(rects.HitTest(320, 240), 0);
}

// Captures points inside its rectangle.
class BoxListener : public MouseListener {
public:
    BoxListener(int priorityValue, int left, int top, int right, int bottom) {
        priority = priorityValue;
        rect_.Add(left, top, right - left, bottom - top);
    }
    int HitTest(int32_t x, int32_t y) override {
        ++tests;
        hovered = rect_.HitTest(x, y) == 0 ? 1 : 0;
        return hovered;
    }
    int tests = 0;

private:
    HitRectList rect_;
};

TEST(MouseListener, DispatchByDescendingPriorityTiesInRegistrationOrder) {
    BoxListener low(0, 0, 0, 640, 480);
    BoxListener first(5, 0, 0, 100, 100);
    BoxListener second(5, 0, 0, 100, 100);
    MouseListener passThrough;  // base behaviour: hovered, never captures
    passThrough.priority = 9;
    RegisterMouseListener(low);
    RegisterMouseListener(first);
    RegisterMouseListener(second);
    RegisterMouseListener(passThrough);

    EXPECT_EQ(DispatchMouse(50, 50), 1);
    EXPECT_EQ(passThrough.hovered, 1);
    EXPECT_EQ(first.hovered, 1);
    EXPECT_EQ(second.hovered, 0);
    EXPECT_EQ(second.tests, 0);
    EXPECT_EQ(low.tests, 0);

    // Outside the small boxes the low full-screen listener captures.
    EXPECT_EQ(DispatchMouse(300, 300), 1);
    EXPECT_EQ(first.hovered, 0);
    EXPECT_EQ(low.hovered, 1);

    UnregisterMouseListener(low);
    EXPECT_EQ(DispatchMouse(300, 300), 0);
    EXPECT_EQ(low.hovered, 1);  // no longer reset by the dispatch
    UnregisterMouseListener(first);
    UnregisterMouseListener(second);
    UnregisterMouseListener(passThrough);
    EXPECT_EQ(DispatchMouse(300, 300), 0);
}

TEST(MouseListener, IdsReuseTheLastFreedAndDoubleRegistrationMoves) {
    int before = RegisteredMouseListenerCount();
    MouseListener a, b, c;
    RegisterMouseListener(a);
    RegisterMouseListener(b);
    RegisterMouseListener(c);
    int idA = a.id, idB = b.id;
    UnregisterMouseListener(a);
    UnregisterMouseListener(b);
    EXPECT_EQ(a.id, -1);
    MouseListener d, e;
    RegisterMouseListener(d);
    RegisterMouseListener(e);
    EXPECT_EQ(d.id, idB);
    EXPECT_EQ(e.id, idA);

    // Registering again keeps one entry and the id, at the place of the new priority.
    int idC = c.id;
    c.priority = 100;
    RegisterMouseListener(c);
    EXPECT_EQ(c.id, idC);
    EXPECT_EQ(RegisteredMouseListenerCount(), before + 3);

    {
        MouseListener never;
    }
    EXPECT_EQ(RegisteredMouseListenerCount(), before + 3);
}

TEST(MouseListener, RegisteringAgainMovesTheListenerToItsNewPriority) {
    BoxListener below(1, 0, 0, 640, 480);
    BoxListener above(2, 0, 0, 640, 480);
    RegisterMouseListener(below);
    RegisterMouseListener(above);
    EXPECT_EQ(DispatchMouse(10, 10), 1);
    EXPECT_EQ(above.hovered, 1);
    EXPECT_EQ(below.tests, 0);

    below.priority = 3;
    RegisterMouseListener(below);
    EXPECT_EQ(DispatchMouse(10, 10), 1);
    EXPECT_EQ(below.hovered, 1);
    EXPECT_EQ(above.hovered, 0);
    EXPECT_EQ(above.tests, 1);  // only the first dispatch reached it

    // One entry each: once both are gone nothing is left to capture.
    UnregisterMouseListener(below);
    EXPECT_EQ(DispatchMouse(10, 10), 1);
    UnregisterMouseListener(above);
    EXPECT_EQ(DispatchMouse(10, 10), 0);
}

TEST(MouseListener, DestructorUnregisters) {
    int before = RegisteredMouseListenerCount();
    {
        BoxListener box(1, 0, 0, 10, 10);
        RegisterMouseListener(box);
        EXPECT_EQ(RegisteredMouseListenerCount(), before + 1);
    }
    EXPECT_EQ(RegisteredMouseListenerCount(), before);
    EXPECT_EQ(DispatchMouse(5, 5), 0);
}

// Listeners that register, move or drop listeners from inside the dispatch.
class ReentrantListener : public MouseListener {
public:
    explicit ReentrantListener(int priorityValue) { priority = priorityValue; }
    void Reset() override {
        MouseListener::Reset();
        ++resets;
        if (onReset) onReset();
    }
    int HitTest(int32_t, int32_t) override {
        ++tests;
        if (onHitTest) onHitTest();
        return captures;
    }
    int resets = 0, tests = 0, captures = 0;
    std::function<void()> onReset, onHitTest;
};

TEST(MouseListener, DispatchSurvivesListenersChangingTheRegistry) {
    ReentrantListener mover(10), middle(5), last(1);
    RegisterMouseListener(mover);
    RegisterMouseListener(middle);
    RegisterMouseListener(last);
    // The first listener moves itself to the end while it is being reset.
    mover.onReset = [&mover] {
        mover.priority = 0;
        RegisterMouseListener(mover);
    };
    EXPECT_EQ(DispatchMouse(1, 1), 0);
    EXPECT_EQ(mover.resets, 1);
    EXPECT_EQ(middle.resets, 1);
    EXPECT_EQ(last.resets, 1);
    // The hit tests follow the order the resets left: middle, last, then mover.
    EXPECT_EQ(mover.tests + middle.tests + last.tests, 3);
    mover.onReset = nullptr;

    // A hit test that destroys a later listener and registers a new one.
    auto doomed = std::make_unique<ReentrantListener>(3);
    RegisterMouseListener(*doomed);
    auto joined = std::make_unique<ReentrantListener>(4);
    middle.onHitTest = [&] {
        doomed.reset();
        RegisterMouseListener(*joined);
    };
    EXPECT_EQ(DispatchMouse(1, 1), 0);
    EXPECT_EQ(joined->tests, 0);  // joined during the pass: tested from the next dispatch on
    EXPECT_EQ(last.tests, 2);
    middle.onHitTest = nullptr;
    joined->captures = 1;
    EXPECT_EQ(DispatchMouse(1, 1), 1);
    EXPECT_EQ(joined->tests, 1);
    EXPECT_EQ(last.tests, 2);
    UnregisterMouseListener(mover);
    UnregisterMouseListener(middle);
    UnregisterMouseListener(last);
}

}  // namespace
