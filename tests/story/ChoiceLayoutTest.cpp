/*
 * Checks how a choice list is placed, drawn, hit and resolved to a script target. The entries live
 * in AVGZEMManager; LayoutChoices turns them into slots, and AttachChoiceItems hangs items for
 * those slots under a window and fills a HitRectList. An index found in that list goes back to
 * GetPickedChoiceTarget with the same state, so entries, slots and hit boxes must keep one
 * numbering. The last test covers map areas, where the grid code under the mouse takes the place
 * of the hit index.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/TaskList.h"
#include "gamestate/AVGZEMManager.h"
#include "graphics/DrawMgr.h"
#include "graphics/MouseListener.h"
#include "story/ChoiceLayout.h"
#include "support/RecordingWindowTask.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"
#include "writers/MapFileWriter.h"

namespace {

// Labels go by slot index, not by a count of the texts: a graphic choice in slot 2 is still given
// label 22.
constexpr int32_t kLabels[kChoiceLabelCount] = {20, 21, 22, 23, 24, 25, 26, 27};

// The upper bound for y is derived from the last entry: maxLastY - (count - 1) x stepY. Three
// choices with 400 and 40 give 400 - 80 = 320, so a start at 380 moves up to 320. The lower bound
// counts only when the upper one did not apply, which matters once the bounds cross: x 250 with
// maxX 200 and minX 300 ends at 200 and is not raised again, while x 100 is not above 200 and is
// raised to 300.
TEST(ChoiceLayout, ThePositionIsHeldToTheLayoutUpperBoundFirst) {
    struct Case {
        const char* name;
        int32_t x, y, count;
        int32_t maxX, minX, maxLastY, minY, stepY;
        int32_t wantX, wantY;
    };
    // With no entries the formula gives 400 - (-1 x 40) = 440. In the last row INT32_MIN - 2 x
    // INT32_MAX does not fit in 32 bits: it has to stop at INT32_MIN, where wrapping around would
    // give INT32_MIN + 2.
    const Case cases[] = {
        {"in range", 200, 100, 2, 500, 50, 400, 20, 40, 200, 100},
        {"three choices whose last would pass the bottom", 200, 380, 3, 500, 50, 400, 20, 40, 200, 320},
        {"x above the right bound", 600, 100, 1, 500, 50, 400, 20, 40, 500, 100},
        {"x below the left bound", 10, 100, 1, 500, 50, 400, 20, 40, 50, 100},
        {"y below the top bound", 200, 5, 2, 500, 50, 400, 20, 40, 200, 20},
        {"crossed x bounds: between them the upper wins", 250, 100, 1, 200, 300, 400, 20, 40, 200, 100},
        {"crossed x bounds: below both the lower", 100, 100, 1, 200, 300, 400, 20, 40, 300, 100},
        {"crossed y bounds: the upper wins", 0, 150, 2, 500, 0, 180, 200, 40, 0, 140},
        {"no entries: the bound lies one step below", 0, 500, 0, 500, 0, 400, 0, 40, 0, 440},
        {"sums held to the int range", 0, INT32_MAX, 3, 500, 0, INT32_MIN, 0, INT32_MAX, 0, INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChoiceLayoutValues v;
        v.maxX = c.maxX;
        v.minX = c.minX;
        v.maxLastY = c.maxLastY;
        v.minY = c.minY;
        v.stepY = c.stepY;
        int32_t x = c.x, y = c.y;
        ClampChoicePos(x, y, c.count, v);
        EXPECT_EQ(x, c.wantX);
        EXPECT_EQ(y, c.wantY);
    }
}

// A result of 1 means the choice is settled without showing the list: no entry gives the cancel
// target, even when that is -1, and a single entry gives its own target. With two entries the
// result is 0 and the caller's target must stay as it was.
TEST(ChoiceLayout, AutoPickTakesAShortListAtOnce) {
    struct Case {
        const char* name;
        int entries;
        int32_t cancel;
        int wantTaken;
        int32_t wantTarget;
    };
    const Case cases[] = {
        {"no entry, a cancel target", 0, 40, 1, 40},
        {"no entry, no cancel target: the script runs on", 0, -1, 1, -1},
        {"one entry", 1, 40, 1, 100},
        {"one entry, no cancel target", 1, -1, 1, 100},
        {"two entries are shown", 2, 40, 0, 555},
        {"two entries without a cancel target", 2, -1, 0, 555},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AVGZEMManager state;
        state.SetChoiceCancelTarget(c.cancel);
        for (int i = 0; i < c.entries; ++i) state.AddChoice(100 + i, i);
        // No case has 555 as a target, so finding it afterwards shows that GetAutoPickTarget did
        // not write.
        int32_t target = 555;
        EXPECT_EQ(GetAutoPickTarget(state, target), c.wantTaken);
        EXPECT_EQ(target, c.wantTarget);
    }
}

TEST(ChoiceLayout, TextChoicesStepFromThePositionAndGraphicChoicesStandAtTheirBoxes) {
    AVGZEMManager state;
    state.AddChoice(10, 3);
    state.AddChoice(11, 4);
    // 70000 and 65535 are too large for signed 16 bits, so the item's position becomes 70000 -
    // 65536 = 4464 and 65535 - 65536 = -1.
    state.AddGraphicChoice(12, 70000, 65535, 50, 60, -4, 9, 40, 80, 120, 160);
    ChoiceLayoutValues v;
    v.stepX = 10;
    v.stepY = 40;
    v.boxW = 101;
    v.boxH = -31;
    // Text slot i stands at the start plus i steps, and its hit corner lies half a box before
    // that: slot 1 has x 100 + 10 = 110 and hitX 110 - 50 = 60. The negative height moves the
    // corner the other way: 200 + 40 + 15 = 255.
    const ChoiceLayout layout = LayoutChoices(state, 100, 200, kLabels, v);
    ASSERT_EQ(layout.slots.size(), 3u);
    // Flattens a slot into one string, so that a mismatch shows all these numbers together.
    // textString is not among them and is compared separately for the text slots.
    auto text = [](const ChoiceSlot& s) {
        std::vector<int32_t> w = {s.kind, s.x, s.y, s.hitX, s.hitY, s.hitW, s.hitH, s.label, s.drawX, s.drawY};
        for (uint32_t p : s.programs) w.push_back(static_cast<int32_t>(p));
        return testing::PrintToString(w);
    };
    // Halves of the box truncate toward zero: 101 / 2 = 50, -31 / 2 = -15.
    EXPECT_EQ(text(layout.slots[0]), testing::PrintToString(std::vector<int32_t>{
                                         0, 100, 200, 50, 215, 101, -31, 20, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(layout.slots[0].textString, 3);
    EXPECT_EQ(text(layout.slots[1]), testing::PrintToString(std::vector<int32_t>{
                                         0, 110, 240, 60, 255, 101, -31, 21, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(layout.slots[1].textString, 4);
    // The item's position as signed 16-bit values; the hit box as it stands.
    EXPECT_EQ(text(layout.slots[2]), testing::PrintToString(std::vector<int32_t>{
                                         1, 4464, -1, 70000, 65535, 50, 60, 22, -4, 9, 40, 80, 120, 160}));
}

// Runs entries through the layout and the attach step under a window in a task list, so hits holds
// the boxes just as AttachChoiceItems filled them.
class ChoiceHitTest : public ::testing::Test {
protected:
    ChoiceHitTest() {
        window = new RecordingWindowTask;
        EXPECT_EQ(list.AddFirst(window), 1);
    }
    // Text choices at (100, 200 + i x stepY), boxes 100 x 30 centred on them.
    int Open(int entries, int32_t stepY) {
        // Targets start at 100, so a target such as 101 cannot be mistaken for the hit index 1.
        for (int i = 0; i < entries; ++i) state.AddChoice(100 + i, i);
        ChoiceLayoutValues v;
        v.stepY = stepY;
        v.boxW = 100;
        v.boxH = 30;
        return AttachChoiceItems(*window, LayoutChoices(state, 100, 200, kLabels, v), nullptr, v, hits);
    }

    AVGZEMManager state;
    HitRectList hits;
    TaskList list;
    RecordingWindowTask* window = nullptr;
};

TEST_F(ChoiceHitTest, BoxesHaveStrictEdgesAndAClickBetweenThemCancels) {
    ASSERT_EQ(Open(2, 40), 2);
    EXPECT_EQ(window->LiveChildCount(), 2);
    struct Case {
        const char* name;
        int32_t x, y, want;
    };
    // Box 0 spans x 50-150 and y 185-215, box 1 y 225-255.
    const Case cases[] = {
        {"inside box 0", 100, 200, 0},   {"left edge", 50, 200, -1},    {"just inside the left", 51, 200, 0},
        {"right edge", 150, 200, -1},    {"top edge", 100, 185, -1},    {"bottom edge", 100, 215, -1},
        {"between the boxes", 100, 220, -1}, {"inside box 1", 149, 254, 1}, {"below box 1", 100, 255, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hits.HitTest(c.x, c.y), c.want);
    }
    // Index -1 selects the cancel target, so the same click at y 220 gives -1 first and 64 once a
    // target is set. A click at y 240 hits box 1 and gives that entry's own target, 101, although
    // a cancel target is set.
    state.SetChoiceCancelTarget(-1);
    EXPECT_EQ(GetPickedChoiceTarget(state, hits.HitTest(100, 220)), -1) << "no cancel target: nothing happens";
    state.SetChoiceCancelTarget(64);
    EXPECT_EQ(GetPickedChoiceTarget(state, hits.HitTest(100, 220)), 64);
    EXPECT_EQ(GetPickedChoiceTarget(state, hits.HitTest(100, 240)), 101);
}

TEST_F(ChoiceHitTest, TheFirstOfOverlappingBoxesWins) {
    // y 210 lies inside both boxes, so the answer 0 shows the search order; y 220 is past the edge
    // of box 0 at 215 and reaches box 1.
    ASSERT_EQ(Open(2, 20), 2);
    // Box 0 spans y 185-215, box 1 y 205-235.
    EXPECT_EQ(hits.HitTest(100, 210), 0);
    EXPECT_EQ(hits.HitTest(100, 220), 1);
}

TEST_F(ChoiceHitTest, NineEntriesTheNinthWithoutAText) {
    // There are labels for eight entries only. The ninth still needs its slot, item and hit box,
    // centred on y 200 + 320 = 520, or it could not be clicked.
    ASSERT_EQ(Open(9, 40), 9);
    EXPECT_EQ(hits.Count(), 9);
    EXPECT_EQ(hits.HitTest(100, 200 + 8 * 40), 8);
    // Each frame: nine boxes and eight texts.
    DrawMgr& mgr = GetDrawMgr();
    mgr.PrepareFrame();
    list.RunAll();
    int boxes = 0, texts = 0;
    const DrawList& l = *mgr.GetList(0);
    // The draw list is linked by index, so the walk follows next from First() to kTail. Quads are
    // counted as texts and items of other kinds as boxes.
    for (int i = l.First(); i != DrawList::kTail; i = l.At(i).next) (l.At(i).kind == ITEM_QUAD ? texts : boxes)++;
    EXPECT_EQ(boxes, 9);
    EXPECT_EQ(texts, 8);
    mgr.PrepareFrame();
}

TEST_F(ChoiceHitTest, AnEntryOfAnotherKindKeepsTheHitIndexesInStep) {
    ChoiceLayout layout;
    layout.slots.resize(2);
    // Kind 7 is neither a text (0) nor a graphic choice (1). It attaches no item but still takes a
    // place in the hit list; without that place the second slot would answer as index 0 and the
    // wrong entry would be picked.
    layout.slots[0].kind = 7;
    layout.slots[1].kind = 0;
    layout.slots[1].hitX = 0;
    layout.slots[1].hitY = 0;
    layout.slots[1].hitW = 10;
    layout.slots[1].hitH = 10;
    EXPECT_EQ(AttachChoiceItems(*window, layout, nullptr, ChoiceLayoutValues{}, hits), 1);
    EXPECT_EQ(hits.Count(), 2);
    EXPECT_EQ(hits.HitTest(5, 5), 1);
    // (0, 0) is the corner of the second box and so outside it, and the place kept for the first
    // slot must not catch the point either.
    EXPECT_EQ(hits.HitTest(0, 0), -1);
}

// A map grid of 4 x 2 cells: row 0 codes 0, 3, 5, 0; row 1 codes 5, 0, 0, 9.
std::vector<uint8_t> MapFile() { return writers::MapFile(4, 2, {{0, 3, 5, 0, 5, 0, 0, 9}}); }

// HoverArea goes from the pixel to a 16-pixel cell, from there to the code and to the entry with
// that code. (40, 10) is column 2, row 0, code 5, which gives target 77 and cursor shape 1; a miss
// gives shape 2 and the miss target. -5 / 16 truncates to column 0, so a point just left of the
// grid still counts, while y -16 gives row -1 and is outside.
TEST(ClickableAreas, TheCodeUnderTheMouseGivesTheCursorAndTheTarget) {
    TempDir dir;
    ScopedProgramFolder folder(dir);
    dir.Write("map.atb", MapFile());
    AVGZEMManager state;
    ASSERT_EQ(state.LoadByKind(4, 0, "map.atb"), 1);
    state.AddChoice(88, 0);  // an entry for code 0: 0 is never an area
    state.AddChoice(77, 5);
    state.AddChoice(-1, 9);  // an entry without a target
    struct Case {
        const char* name;
        int32_t x, y, miss;
        int32_t wantShape, wantTarget;
    };
    const Case cases[] = {
        {"code 0", 5, 5, 50, 2, 50},
        {"code 0, no miss target", 15, 15, -1, 2, -1},
        {"a code no entry has", 20, 5, 50, 2, 50},
        {"a known code", 40, 10, 50, 1, 77},
        {"a known code in the next row", 0, 16, 50, 1, 77},
        {"cells truncate toward zero", -5, 20, 50, 1, 77},
        {"a known code whose target is none", 60, 20, 50, 2, 50},
        {"outside the grid", 64, 0, 50, 2, 50},
        {"above the grid", 40, -16, -1, 2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.SetAreaMissTarget(c.miss);
        const AreaHover h = HoverArea(state, c.x, c.y);
        EXPECT_EQ(h.cursorShape, c.wantShape);
        EXPECT_EQ(h.target, c.wantTarget);
    }
}

}  // namespace
