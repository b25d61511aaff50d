/*
 * Checks that a CursorTask queues the selected shape as a cut sprite in draw list 0 at the mouse
 * position. SetCursorShape and SelectCursorShape take no task; they act on the one GetCursorTask
 * returns, so a test constructs its task before it sets shapes. Everything goes through the
 * program-wide DrawMgr, which is why SetUp prepares sheet 3 and TearDown takes its texture and
 * cuts away again. DrawOnce reads the queued items from the list without drawing them.
 */
#include <gtest/gtest.h>

#include "core/InputDevices.h"
#include "graphics/CursorTask.h"
#include "graphics/DrawMgr.h"
#include "support/RecordingDevice.h"

namespace {

class CursorTaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(device_.CreateResult(), 0);
        DrawMgr& mgr = GetDrawMgr();
        mgr.CreateSheetTexture(3, 64, 64, D3DPOOL_MANAGED);  // gives sheet 3 a size for its cuts
        mgr.ClearCuts(3);
        // Cut i starts at x = i, so the source x of a queued sprite tells which cut was used.
        for (int i = 0; i < 7; ++i) ASSERT_EQ(mgr.SetCut(3, i, i, 0, 8, 8, -4, -2), 1);
        mgr.PrepareFrame();
        GetMousePos(mouseX_, mouseY_);
    }
    void TearDown() override {
        GetDrawMgr().CreateSheetTexture(3, 0, 0, D3DPOOL_MANAGED);
        GetDrawMgr().ClearCuts(3);
        GetDrawMgr().PrepareFrame();
    }

    // The cut sprites queued by one draw of the cursor: {sheet, source x} each.
    std::vector<std::pair<int, int>> DrawOnce(CursorTask& cursor) {
        DrawMgr& mgr = GetDrawMgr();
        // Empties the list, so the result holds only what this one call queues.
        mgr.PrepareFrame();
        cursor.Draw();
        std::vector<std::pair<int, int>> out;
        const DrawList& list = *mgr.GetList(0);
        for (int i = list.First(); i != DrawList::kTail; i = list.At(i).next) {
            const CutSpriteItem* item = mgr.CutSprite(list.At(i).poolIndex);
            out.push_back({item->sheet, item->srcX});
            EXPECT_EQ(list.At(i).key, 1.0f / 1048576);
            // The cut's offset of (-4, -2) is added to the mouse position: a mouse at (100, 50)
            // gives (96, 48).
            EXPECT_EQ(item->dstX, mouseX_ - 4);
            EXPECT_EQ(item->dstY, mouseY_ - 2);
            EXPECT_EQ(item->a, 255);
        }
        return out;
    }

    using Drawn = std::vector<std::pair<int, int>>;
    RecordingDevice device_;
    int32_t mouseX_ = 0, mouseY_ = 0;
};

TEST_F(CursorTaskTest, DrawsTheCurrentShapeOnceItIsSet) {
    SetCursorShape(0, 3, 5);  // no cursor task yet: ignored
    CursorTask cursor(nullptr);
    EXPECT_EQ(GetCursorTask(), &cursor);
    EXPECT_EQ(DrawOnce(cursor), Drawn{});

    SelectCursorShape(1);
    // Shape 1 is selected but has no cut yet, so nothing is queued.
    EXPECT_EQ(DrawOnce(cursor), Drawn{});
    SelectCursorShape(0);
    SetCursorShape(0, 3, 5);
    EXPECT_EQ(DrawOnce(cursor), (Drawn{{3, 5}}));
    SetCursorShape(0, 3, 6);
    EXPECT_EQ(DrawOnce(cursor), (Drawn{{3, 6}}));

    // Shapes outside 0-2 change nothing.
    SetCursorShape(3, 3, 1);
    SelectCursorShape(-1);
    SelectCursorShape(3);
    EXPECT_EQ(DrawOnce(cursor), (Drawn{{3, 6}}));

    // A shape that was never set draws nothing, even once another one has been.
    SelectCursorShape(2);
    EXPECT_EQ(DrawOnce(cursor), Drawn{});
    SetCursorShape(2, 3, 2);
    EXPECT_EQ(DrawOnce(cursor), (Drawn{{3, 2}}));
    EXPECT_EQ(cursor.CurrentShape(), 2);
}

TEST_F(CursorTaskTest, StartsInStateTwoAndForgetsItselfWhenDeleted) {
    {
        CursorTask cursor(nullptr);
        cursor.Update();
        EXPECT_EQ(cursor.State(), CursorTask::kStateIdle);
        EXPECT_EQ(cursor.Phase(), 0);
    }
    EXPECT_EQ(GetCursorTask(), nullptr);
    // The task is gone here; both calls must do nothing rather than reach the destroyed object.
    SetCursorShape(0, 3, 1);
    SelectCursorShape(1);
}

TEST_F(CursorTaskTest, ItemsWithKeyZeroDrawAfterTheCursor) {
    CursorTask cursor(nullptr);
    SetCursorShape(0, 3, 1);
    DrawMgr& mgr = GetDrawMgr();
    mgr.PrepareFrame();
    int index = -1;
    QuadItem* q = mgr.AllocQuad(index);
    q->sheet = -1;
    // List 0 is drawn from the largest key down. The cursor's key of 1/1048576 is just above 0, so
    // this quad comes after it although it was submitted first.
    mgr.SubmitQuad(0, index, 0.0f);
    cursor.Draw();
    const DrawList& list = *mgr.GetList(0);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.At(list.First()).kind, ITEM_CUT_SPRITE);
    EXPECT_EQ(list.At(list.Last()).kind, ITEM_QUAD);
}

}  // namespace
