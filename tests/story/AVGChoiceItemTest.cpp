/*
 * Runs text and graphic choice items as children of a recording window and checks, frame by frame,
 * what they queue for drawing and how they end. Each test adds items, sets which one the window
 * reports as hovered, sends control or pick messages, and calls Frame() to run the task list once
 * and read back draw list 0. The graphic items also step small word programs in the fixture's
 * shared machine, so a test loads the code before its first frame. Hover reaches the items when a
 * frame runs, while messages act at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/TaskList.h"
#include "graphics/DrawMgr.h"
#include "script/ScriptMachine.h"
#include "story/AVGChoiceImage.h"
#include "story/AVGChoiceItem.h"
#include "story/StorySettings.h"
#include "support/RecordingWindowTask.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"
#include "tsuzuri-tool/Assembler.h"

namespace {

// What one frame queued into draw list 0, in list order.
struct Drawn {
    // One of the ITEM_ constants. For kinds other than cut sprites and quads, Frame() leaves every
    // field after the key at 0.
    int kind;
    float key;
    int sheet;
    int x, y;
    int alpha;
};

class ChoiceTest : public ::testing::Test {
protected:
    ChoiceTest() : folder_(dir_) {
        window = new RecordingWindowTask;
        EXPECT_EQ(list.AddFirst(window), 1);
    }

    // The items are the window's children; each frame starts with empty draw lists.
    template <class T>
    T* AddItem(int32_t index, int32_t label, int32_t x, int32_t y) {
        T* item = new T(window);
        EXPECT_EQ(item->Attach(), 1);
        item->SetIdAndLabel(index, label);
        item->SetPos(x, y);
        return item;
    }
    std::vector<Drawn> Frame() {
        DrawMgr& mgr = GetDrawMgr();
        mgr.PrepareFrame();
        list.RunAll();
        // The entries are copied out as plain values, so a result stays usable after the next
        // Frame() has prepared the lists again.
        std::vector<Drawn> out;
        const DrawList& l = *mgr.GetList(0);
        // The list is linked by index: next names the following entry, and kTail ends the walk. An
        // entry's poolIndex counts within the pool of its own kind, so the kind must be tested
        // before the item is fetched.
        for (int i = l.First(); i != DrawList::kTail; i = l.At(i).next) {
            const DrawList::Entry& e = l.At(i);
            Drawn d{e.kind, e.key, 0, 0, 0, 0};
            if (e.kind == ITEM_CUT_SPRITE) {
                const CutSpriteItem* s = mgr.CutSprite(e.poolIndex);
                d.sheet = s->sheet;
                d.x = s->dstX;
                d.y = s->dstY;
                d.alpha = s->a;
            } else if (e.kind == ITEM_QUAD) {
                const QuadItem* q = mgr.Quad(e.poolIndex);
                d.sheet = q->sheet;
                // A quad has no single position or alpha here, so its first vertex stands for
                // both. The casts cut off any fraction, and the alpha is the top byte of the
                // colour: 0x80FFFFFF gives 128.
                d.x = static_cast<int>(q->vertices[0].x);
                d.y = static_cast<int>(q->vertices[0].y);
                d.alpha = static_cast<int>(q->vertices[0].color >> 24);
            }
            out.push_back(d);
        }
        return out;
    }
    // A code file of raw words, loaded into `machine`.
    void LoadCode(const std::vector<uint32_t>& words) {
        CodeImage image;
        image.code = words;
        dir_.Write("programs.bin", WriteCodeFile(image));
        // ASSERT_EQ returns from this helper only, so after a failed load the calling test still
        // goes on.
        ASSERT_EQ(machine.Load("programs.bin"), 1);
    }

    // Must stay declared before folder_, which is constructed from it; members are built in
    // declaration order and destroyed in reverse.
    TempDir dir_;
    ScopedProgramFolder folder_;
    ScriptMachine machine;
    TaskList list;
    RecordingWindowTask* window = nullptr;
};

TEST_F(ChoiceTest, TextChoiceShowsItsBoxAndTextByHover) {
    // The first argument is the item's index and the second the sheet, which is why the box at y
    // 200 is expected from sheet 4 and the one at y 240 from sheet 5.
    SetChoiceBoxCut(0, 4, 1);
    SetChoiceBoxCut(1, 5, 2);
    AVGChoiceItem* first = AddItem<AVGChoiceItem>(0, 2, 100, 200);
    AddItem<AVGChoiceItem>(1, 3, 100, 240);
    window->hover = 0;
    const std::vector<Drawn> f = Frame();
    ASSERT_EQ(f.size(), 4u);
    // Sorted by key, largest first; each item's box behind its text.
    struct Want {
        int kind;
        float key;
        int sheet, x, y, alpha;
    };
    // The text stands 2 right of and 3 below its item, so (100, 200) gives (102, 203). Hover shows
    // in the text alone: alpha 255 for the hovered item and 128 for the other, with both boxes at
    // 255.
    const Want want[] = {
        {ITEM_CUT_SPRITE, 0.8125f, 5, 100, 240, 255},
        {ITEM_CUT_SPRITE, 0.8125f, 4, 100, 200, 255},
        {ITEM_QUAD, 0.75f, 0, 102, 243, 128},
        {ITEM_QUAD, 0.75f, 0, 102, 203, 255},
    };
    std::vector<std::string> got, expected;
    for (const Drawn& d : f)
        got.push_back(testing::PrintToString(std::vector<double>{double(d.kind), d.key, double(d.sheet), double(d.x),
                                                                 double(d.y), double(d.alpha)}));
    for (const Want& w : want)
        expected.push_back(testing::PrintToString(
            std::vector<double>{double(w.kind), w.key, double(w.sheet), double(w.x), double(w.y), double(w.alpha)}));
    // Sorting both sides as text makes this a comparison of what was drawn, duplicates counted,
    // whatever the order within the list.
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(first->hovered, 1);

    // Hover moves to the other item.
    window->hover = 1;
    Frame();
    EXPECT_EQ(first->hovered, 0);
}

TEST_F(ChoiceTest, TextChoicePhasesHideShowAndEnd) {
    AVGChoiceItem* taken = AddItem<AVGChoiceItem>(0, 0, 10, 10);
    AVGChoiceItem* other = AddItem<AVGChoiceItem>(1, 1, 10, 50);
    window->hover = 0;
    EXPECT_EQ(Frame().size(), 4u);
    EXPECT_EQ(taken->State(), 2);
    Frame();
    EXPECT_EQ(taken->State(), 4) << "state 2 hands over to the waiting state";

    // Hide and show by the window's control messages; other sizes and types do nothing.
    window->SendToKids(MSG_STORY_CONTROL, {4, 0, 0, 0});
    // Right size, but type 7 is neither hide (4) nor show (5).
    window->SendToKids(MSG_STORY_CONTROL, {7, 0, 0, 0, 0});
    EXPECT_EQ(Frame().size(), 4u) << "a 16-byte control is ignored";
    window->SendToKids(MSG_STORY_CONTROL, {4, 0, 0, 0, 0});
    EXPECT_EQ(Frame().size(), 0u);
    EXPECT_EQ(taken->visible, 0);
    window->SendToKids(MSG_STORY_CONTROL, {5, 0, 0, 0, 0});
    EXPECT_EQ(Frame().size(), 4u);

    // A choice event of the wrong size is ignored; the pick ends both in this frame, after
    // which they are drawn once more and gone.
    window->SendToKids(MSG_CHOICE_EVENT, {0, 0, 0});
    EXPECT_EQ(Frame().size(), 4u);
    EXPECT_TRUE(taken->IsAlive());
    // The hover is cleared before the pick, yet item 0 is still the one taken: the choice does not
    // depend on what the window reports at that moment.
    window->hover = RecordingWindowTask::kNoHover;
    window->SendToKids(MSG_CHOICE_EVENT, {0, 0});
    EXPECT_EQ(taken->Phase(), 5);
    EXPECT_EQ(other->Phase(), 3);
    EXPECT_EQ(Frame().size(), 4u);
    EXPECT_EQ(Frame().size(), 0u);
    EXPECT_EQ(window->LiveChildCount(), 0);
    // Only the window itself is left in the list.
    EXPECT_EQ(list.Count(), 1u);
}

TEST_F(ChoiceTest, ATextChoiceWithoutALabelShowsOnlyItsBox) {
    AddItem<AVGChoiceItem>(8, -1, 10, 10);
    const std::vector<Drawn> f = Frame();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].kind, ITEM_CUT_SPRITE);
}

// Each program runs as program 0 of a shown graphic choice; the trace is "sheet/cut/alpha"
// of each frame.
struct ProgramCase {
    const char* name;
    std::vector<uint32_t> code;
    uint32_t start;  // byte offset
    std::vector<std::string> frames;
};

// Converts to 16.16 fixed point: Fx(20) is 1310720. A negative value wraps to its two's complement
// word, so Fx(-1) is 0xFFFF0000.
uint32_t Fx(int v) { return static_cast<uint32_t>(v * 65536); }

// As the traces show, 0 ends the frame, 1 sets the sheet, 2 the cut, 3 a wait, 4 jumps, 6 and 7
// enclose a loop, 8 sets the alpha and 9 its step per frame. Offsets are bytes and words are 4
// bytes, so the jump to 36 lands on word 9 and shows cut 8, skipping cut 7. A program that leaves
// the code keeps its last picture, while the alpha goes on stepping.
const ProgramCase kProgramCases[] = {
    {"sheet and cut, then the program leaves the code", {1, 5, 2, 3, 0}, 0, {"5/3/0", "5/3/0"}},
    {"one cut per frame", {1, 1, 2, 1, 0, 2, 2, 0, 2, 3, 0}, 0, {"1/1/0", "1/2/0", "1/3/0", "1/3/0"}},
    {"a wait of 3 runs again three frames later", {1, 1, 2, 1, 3, 3, 0, 2, 2, 0}, 0,
     {"1/1/0", "1/1/0", "1/1/0", "1/2/0"}},
    {"a wait of 1 delays nothing", {1, 1, 2, 1, 3, 1, 0, 2, 2, 0}, 0, {"1/1/0", "1/2/0"}},
    {"a loop of three with a frame end inside",
     {1, 0, 6, 3, 2, 1, 0, 2, 2, 0, 7, 2, 9, 0},
     0,
     {"0/1/0", "0/2/0", "0/1/0", "0/2/0", "0/1/0", "0/2/0", "0/9/0", "0/9/0"}},
    {"a jump is a byte offset", {1, 0, 2, 1, 0, 4, 36, 2, 7, 2, 8, 0}, 0, {"0/1/0", "0/8/0"}},
    {"a start is a byte offset", {1, 0, 2, 1, 0, 1, 4, 2, 2, 0}, 20, {"4/2/0"}},
    {"a start outside the code runs nothing", {1, 0, 2, 1, 0}, 4000, {"-1/0/0", "-1/0/0"}},
    {"a jump outside the code stops the program", {1, 2, 2, 1, 4, 4000, 0}, 0, {"2/1/0", "2/1/0"}},
    {"an opcode without its operand at the code's end", {1, 2, 0, 2}, 0, {"2/0/0", "2/0/0"}},
    {"a jump to itself ends the frame", {1, 3, 2, 1, 4, 16}, 0, {"3/1/0", "3/1/0"}},
    {"an unknown opcode takes no operand", {1, 0, 12, 2, 4, 0}, 0, {"0/4/0"}},
    {"alpha and step, held at 255", {1, 0, 8, 200, 9, Fx(20), 0}, 0, {"0/0/220", "0/0/240", "0/0/255", "0/0/255"}},
    {"a falling alpha stops at 0", {1, 0, 8, 30, 9, Fx(-20), 0}, 0, {"0/0/10", "0/0/0", "0/0/0"}},
    {"an alpha above 255 is held with its step", {1, 0, 8, 100000, 9, Fx(-1), 0}, 0, {"0/0/255", "0/0/255"}},
    {"half steps", {1, 0, 8, 0, 9, 32768, 0}, 0, {"0/0/0", "0/0/1", "0/0/1", "0/0/2"}},
};

TEST_F(ChoiceTest, GraphicChoicePrograms) {
    for (const ProgramCase& c : kProgramCases) {
        SCOPED_TRACE(c.name);
        LoadCode(c.code);
        AVGChoiceImage* image = AddItem<AVGChoiceImage>(0, 0, 0, 0);
        image->SetMachine(&machine);
        // Normal, hover, chosen and not chosen starts, in that order; only the first matters to
        // these cases.
        image->SetPrograms(c.start, 0, 0, 0);
        std::vector<std::string> trace;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            Frame();
            // The alpha is kept in 16.16, and the shift leaves the whole part. With a step of
            // 32768, a half, the values 0.5, 1, 1.5 and 2 trace as 0, 1, 1, 2.
            trace.push_back(std::to_string(image->sheet) + "/" + std::to_string(image->cut) + "/" +
                            std::to_string(image->alpha >> 16));
        }
        EXPECT_EQ(trace, c.frames);
        // The item holds a pointer to the shared machine, so it has to end before the next case
        // loads other code there; left alive, it would run on in that code.
        image->Kill();
        Frame();
        Frame();
    }
}

TEST_F(ChoiceTest, GraphicChoiceDrawsOnlyOnceASheetIsSet) {
    // The leading 0 ends the first frame before any sheet is set. No starts are given, so the
    // program begins at offset 0.
    LoadCode({0, 1, 9, 2, 4, 8, 128, 0});
    AVGChoiceImage* image = AddItem<AVGChoiceImage>(0, 0, 300, 100);
    image->SetMachine(&machine);
    image->SetDrawOffset(-20, 7);
    EXPECT_EQ(Frame().size(), 0u) << "no sheet yet";
    const std::vector<Drawn> f = Frame();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].kind, ITEM_CUT_SPRITE);
    EXPECT_EQ(f[0].key, 0.8125f);
    EXPECT_EQ(f[0].sheet, 9);
    // Position plus draw offset: 300 - 20 = 280, and 100 + 7 = 107.
    EXPECT_EQ(f[0].x, 280);
    EXPECT_EQ(f[0].y, 107);
    EXPECT_EQ(f[0].alpha, 128);

    // Without a machine nothing runs and nothing shows.
    AVGChoiceImage* bare = AddItem<AVGChoiceImage>(1, 1, 0, 0);
    // The one sprite is the first item's, still shown after its program ran out.
    EXPECT_EQ(Frame().size(), 1u);
    EXPECT_EQ(bare->sheet, -1);
}

// Programs, by byte offset: normal at 0 (cuts 10, 11, then 12 for ever), hover at 44 (20,
// 21, then 22), chosen at 88 (30, then result 1), not chosen at 112 (40, 41, result 1).
const std::vector<uint32_t> kHoverCode = {
    2, 10, 0, 2, 11, 0, 2, 12, 0, 4, 24,  // words 0-10
    2, 20, 0, 2, 21, 0, 2, 22, 0, 4, 68,  // words 11-21
    2, 30, 0, 5, 1,  0,                   // words 22-27
    2, 40, 0, 2, 41, 0, 5, 1, 0,          // words 28-36
};

TEST_F(ChoiceTest, GraphicChoiceHoverRestartsOnlyOnAChangeAndThePickEndsOnResultOne) {
    LoadCode(kHoverCode);
    AVGChoiceImage* items[2];
    for (int i = 0; i < 2; ++i) {
        items[i] = AddItem<AVGChoiceImage>(i, i, 0, 0);
        items[i]->SetMachine(&machine);
        items[i]->SetPrograms(0, 44, 88, 112);
    }
    // Runs the given number of frames and notes both items' cuts after each, as "first second".
    auto cuts = [&](int frames) {
        std::vector<std::string> out;
        for (int i = 0; i < frames; ++i) {
            Frame();
            out.push_back(std::to_string(items[0]->cut) + " " + std::to_string(items[1]->cut));
        }
        return out;
    };
    window->hover = -1;
    EXPECT_EQ(cuts(2), (std::vector<std::string>{"10 10", "11 11"}));
    window->hover = 0;
    // Item 0 switches to its hover program and then advances, 20 to 21, while item 1 carries on
    // from 11 to 12 and stays in its loop there.
    EXPECT_EQ(cuts(2), (std::vector<std::string>{"20 12", "21 12"})) << "hover starts once";
    window->hover = 1;
    // Losing the hover restarts the normal program from its beginning, so item 0 shows 10 again
    // and not 12.
    EXPECT_EQ(cuts(1), (std::vector<std::string>{"10 20"}));
    window->hover = 0;
    EXPECT_EQ(cuts(1), (std::vector<std::string>{"20 10"}));

    // The pick: the hovered item is taken and the other not.
    window->SendToKids(MSG_CHOICE_EVENT, {0, 0});
    window->hover = -1;
    EXPECT_EQ(cuts(1), (std::vector<std::string>{"30 40"}));
    EXPECT_EQ(items[0]->chosen, 1);
    EXPECT_EQ(items[1]->chosen, 0);
    // A hover no longer restarts the taken one: its program gives result 1 and it ends.
    window->hover = 0;
    // The chosen program has one picture before its result and the other has two, so this frame
    // ends item 0 while item 1 has just reached 41.
    Frame();
    EXPECT_FALSE(items[0]->IsAlive());
    EXPECT_TRUE(items[1]->IsAlive());
    EXPECT_EQ(items[1]->cut, 41);
}

TEST_F(ChoiceTest, GraphicChoiceNotTakenEndsOnItsOwnResult) {
    LoadCode(kHoverCode);
    AVGChoiceImage* item = AddItem<AVGChoiceImage>(0, 0, 0, 0);
    item->SetMachine(&machine);
    item->SetPrograms(0, 44, 88, 112);
    Frame();
    // The item was not hovered in the frame before, so it runs its not chosen program although its
    // index is 0.
    window->SendToKids(MSG_CHOICE_EVENT, {0, 0});
    Frame();
    EXPECT_EQ(item->cut, 40);
    Frame();
    EXPECT_EQ(item->cut, 41);
    EXPECT_TRUE(item->IsAlive());
    Frame();
    EXPECT_FALSE(item->IsAlive());
    // One more frame lets the ended item leave the window's children.
    Frame();
    EXPECT_EQ(window->LiveChildCount(), 0);
}

TEST_F(ChoiceTest, AHiddenGraphicChoiceHoldsItsProgram) {
    LoadCode({1, 0, 2, 1, 0, 2, 2, 0, 2, 3, 0, 2, 4, 0});
    AVGChoiceImage* item = AddItem<AVGChoiceImage>(0, 0, 0, 0);
    item->SetMachine(&machine);
    Frame();
    EXPECT_EQ(item->cut, 1);
    window->SendToKids(MSG_STORY_CONTROL, {4, 0, 0, 0, 0});
    // Three running frames would have taken the cut from 1 to 4, so a cut still at 1 shows that
    // the program stood still and was not merely undrawn.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Frame().size(), 0u);
    EXPECT_EQ(item->cut, 1);
    window->SendToKids(MSG_STORY_CONTROL, {5, 0, 0, 0, 0});
    EXPECT_EQ(Frame().size(), 1u);
    EXPECT_EQ(item->cut, 2) << "it goes on where it stood";
    Frame();
    EXPECT_EQ(item->cut, 3);
}

}  // namespace
