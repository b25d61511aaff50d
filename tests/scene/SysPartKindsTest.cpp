#include "scene/SysPartKinds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PartTestSupport.h"
#include "scene/PartCommand.h"
#include "scene/SysAnimButton.h"
#include "support/RecordingDevice.h"

namespace {

const char* kHandler = "h1: playbgm\nsetresult 5\nend\n";

// Records of every drawing kind, bound to game variable 3, at depth 1.0 on sheet 2.
const char* kRecords =
    // number: 3 digits 10 px apart, digit d drawn with cut d
    ".word 700002\n.word 2, 65536, 2, 30, 10, 1, 3, 3, 10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9\n"
    // indicator: cuts 5, -1, 7
    ".word 700001\n.word 1, 65536, 2, 10, 10, 1, 3, 3, 5, -1, 7\n"
    // slider: max 5, cell cut 2, base cut 1, cells 8 x 8 every 10 px
    ".word 700004\n.word 4, 65536, 2, 60, 10, 1, 3, 5, 2, 1, 8, 8, 10, 0\n"
    // gauge: max 100, partial cut 3, full cut 4, 200 px
    ".word 700005\n.word 5, 65536, 2, 200, 10, 1, 3, 100, 3, 4, 200\n"
    // gauge with a maximum of 0 and one with a negative maximum
    ".word 700015\n.word 5, 65536, 2, 200, 10, 1, 3, 0, 3, 4, 200\n"
    ".word 700025\n.word 5, 65536, 2, 200, 10, 1, 3, -100, 3, 4, 200\n"
    // option group: three items 20 x 10, 30 px apart; cuts normal 10+i, hover 20+i, selected 30+i
    ".word 700009\n.word 9, 65536, 2, 90, 10, 1, 3, 3, h1,"
    " 10, 20, 30, 20, 10, 30, 0,  11, 21, 31, 20, 10, 30, 0,  12, 22, 32, 20, 10, 30, 0\n"
    // button: normal 1, hover 2, pressed 3
    ".word 700000\n.word 0, 65536, 2, 40, 20, 1, 2, 3, h1\n"
    // image: cut 6
    ".word 700003\n.word 3, 65536, 2, 10, 10, 6\n";

TEST_F(PartTest, EachKindDrawsItsValue) {
    Load(std::string(kRecords) + kHandler);
    Frame(0, 0);
    struct Case {
        const char* name;
        uint32_t marker;
        int32_t value;
        std::vector<int> cuts;
        std::vector<int> xs;  // where they went (empty: not checked)
        std::vector<int> widths;
    };
    // Numbers draw from the last digit leftwards, and 1234 loses its 1 in three digits; a negative
    // one draws as 0. A slider draws its base, then one cell per step up to its maximum. A gauge
    // is 200 * value / maximum wide, never below 0 but not capped: 150 of 100 gives 300. It takes
    // the full cut once the value reaches the maximum, so 50 against -100 is full yet 0 wide. With
    // a maximum of 0 there is no division: 0 is full at 200 and -1 is empty.
    const Case cases[] = {
        {"number 1234 in 3 digits", 700002, 1234, {4, 3, 2}, {120, 110, 100}, {}},
        {"number 0", 700002, 0, {0}, {120}, {}},
        {"number 7", 700002, 7, {7}, {120}, {}},
        {"number 40", 700002, 40, {0, 4}, {120, 110}, {}},
        {"negative number", 700002, -56, {0}, {120}, {}},
        {"indicator -1", 700001, -1, {}, {}, {}},
        {"indicator 0", 700001, 0, {5}, {100}, {}},
        {"indicator on a cut of -1", 700001, 1, {}, {}, {}},
        {"indicator 2", 700001, 2, {7}, {100}, {}},
        {"indicator n", 700001, 3, {}, {}, {}},
        {"slider 0 of 5", 700004, 0, {1}, {100}, {}},
        {"slider 3 of 5", 700004, 3, {1, 2, 2, 2}, {100, 110, 120, 130}, {}},
        {"slider 9 of 5", 700004, 9, {1, 2, 2, 2, 2, 2}, {100, 110, 120, 130, 140, 150}, {}},
        {"negative slider", 700004, -2, {1}, {100}, {}},
        {"gauge 50 of 100", 700005, 50, {3}, {100}, {100}},
        {"gauge 100 of 100", 700005, 100, {4}, {100}, {200}},
        {"gauge 150 of 100", 700005, 150, {4}, {100}, {300}},
        {"negative gauge", 700005, -20, {3}, {100}, {0}},
        {"gauge 0 of a maximum 0", 700015, 0, {4}, {100}, {200}},
        {"gauge -1 of a maximum 0", 700015, -1, {3}, {100}, {0}},
        {"gauge 50 of a maximum -100", 700025, 50, {4}, {100}, {0}},
        {"option group 1", 700009, 1, {10, 31, 12}, {100, 130, 160}, {}},
        {"option group n", 700009, 3, {10, 11, 12}, {}, {}},
        {"option group -1", 700009, -1, {10, 11, 12}, {}, {}},
        {"button", 700000, 0, {1}, {100}, {}},
        {"image", 700003, 0, {6}, {100}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the part is made and drawn, so that no value of an earlier case can show.
        Var(3) = c.value;
        SysPart* part = Make(1, 100, 50, c.marker);
        ASSERT_NE(part, nullptr);
        std::vector<Drawn> drawn = Frame(0, 0);
        std::vector<int> cuts, xs, widths;
        for (const Drawn& d : drawn) {
            cuts.push_back(d.cut);
            xs.push_back(d.x);
            widths.push_back(d.w);
            EXPECT_EQ(d.a, 255);
            EXPECT_FLOAT_EQ(d.key, part->GetDrawKey());
            EXPECT_EQ(d.y, 50);
        }
        EXPECT_EQ(cuts, c.cuts);
        // An empty list here means that the places do not matter for the case, not that nothing
        // was drawn; the cuts say that.
        if (!c.xs.empty()) {
            EXPECT_EQ(xs, c.xs);
        }
        if (!c.widths.empty()) {
            EXPECT_EQ(widths, c.widths);
        }
        // -1 addresses all parts. The extra frame lets the destroyed part go, or it would be drawn
        // along with the one of the next case.
        scene->SendPartCommand(-1, PART_DESTROY, 0, 0, 0, 0);
        Frame(0, 0);
    }
}

// Parts drawn on a device, with sheet 1's text texture 256 x 128 and its one cut at
// (40, 20), 64 x 16, drawn 8 left of and 4 above its point.
class PartDrawTest : public PartTest {
protected:
    PartDrawTest() {
        EXPECT_EQ(device_.CreateResult(), 0);
        DrawMgr& mgr = GetDrawMgr();
        EXPECT_EQ(mgr.CreateSheetTexture(1, 256, 128, D3DPOOL_MANAGED), 1);
        EXPECT_EQ(mgr.SetCut(1, 0, 40, 20, 64, 16, -8, -4), 1);
    }
    // The pool items of this frame's list-0 entries of one kind.
    template <class Item>
    static std::vector<const Item*> ItemsThisFrame(int kind, Item* (DrawMgr::*pool)(int)) {
        DrawMgr& mgr = GetDrawMgr();
        const DrawList& list0 = *mgr.GetList(0);
        std::vector<const Item*> items;
        for (int e = list0.First(); e != DrawList::kTail; e = list0.At(e).next)
            if (list0.At(e).kind == kind) items.push_back((mgr.*pool)(list0.At(e).poolIndex));
        return items;
    }

    RecordingDevice device_;
};

// A gauge takes its picture from its cut's source origin and draws it at the part's place
// plus the cut's draw offset; a cut the sheet lacks takes the 16 x 16 default at (0, 0).
TEST_F(PartDrawTest, AGaugeCutsFromItsCutsOriginAndDrawsAtItsOffset) {
    // Gauges of 100 on sheet 1, 100 pixels full: partial cut 0, or a missing partial cut 9.
    Load(std::string(kHandler) + ".word 700005\n.word 5, 65536, 1, 200, 10, 1, 3, 100, 0, 4, 100\n"
                                 ".word 700015\n.word 5, 65536, 1, 200, 10, 1, 3, 100, 9, 4, 100\n");
    Frame(0, 0);
    struct Case {
        const char* name;
        uint32_t marker;
        std::vector<int32_t> src, dst;  // x, y, w, h
    };
    const Case cases[] = {
        {"half of a cut with an origin and an offset", 700005, {40, 20, 50, 16}, {92, 46, 50, 16}},
        {"a missing cut", 700015, {0, 0, 50, 16}, {100, 50, 50, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Var(3) = 50;
        ASSERT_NE(Make(1, 100, 50, c.marker), nullptr);
        Frame(0, 0);
        const std::vector<const CutSpriteItem*> items = ItemsThisFrame(ITEM_CUT_SPRITE, &DrawMgr::CutSprite);
        ASSERT_EQ(items.size(), 1u);
        const CutSpriteItem& item = *items[0];
        EXPECT_EQ((std::vector<int32_t>{item.srcX, item.srcY, item.srcW, item.srcH}), c.src);
        EXPECT_EQ((std::vector<int32_t>{item.dstX, item.dstY, item.dstW, item.dstH}), c.dst);
        EXPECT_EQ(item.sheet, 1);
        EXPECT_EQ((std::vector<int>{item.r, item.g, item.b, item.a}), (std::vector<int>{255, 255, 255, 255}));
        scene->SendPartCommand(-1, PART_DESTROY, 0, 0, 0, 0);
        Frame(0, 0);
    }
}

// A picture part shows a cut of its own sheet's text texture as one quad, at the part's
// place plus the cut's offset; the record's sheet plays no part.
TEST_F(PartDrawTest, APictureShowsACutOfItsOwnSheetsTextTexture) {
    Load(std::string(kHandler) + ".word 700007\n.word 7, 65536, 2, 10, 10, 1, 0\n");
    Frame(0, 0);
    SysPart* picture = Make(1, 100, 50, 700007);
    ASSERT_NE(picture, nullptr);
    Frame(0, 0);
    std::vector<const QuadItem*> quads;
    for (const QuadItem* q : ItemsThisFrame(ITEM_QUAD, &DrawMgr::Quad))
        if (q->sheet != -1) quads.push_back(q);  // the scene's colour layers have none
    ASSERT_EQ(quads.size(), 1u);
    const QuadItem& q = *quads[0];
    EXPECT_EQ(q.sheet, 1);
    const float xs[4] = {92, 156, 92, 156}, ys[4] = {46, 46, 62, 62};
    const float us[4] = {40.5f / 256, 104.5f / 256, 40.5f / 256, 104.5f / 256};
    const float vs[4] = {20.5f / 128, 20.5f / 128, 36.5f / 128, 36.5f / 128};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(q.vertices[i].x, xs[i]);
        EXPECT_EQ(q.vertices[i].y, ys[i]);
        EXPECT_EQ(q.vertices[i].u, us[i]);
        EXPECT_EQ(q.vertices[i].v, vs[i]);
        EXPECT_EQ(q.vertices[i].color, 0xFFFFFFFFu);
        EXPECT_FLOAT_EQ(q.vertices[i].z, picture->GetDrawKey());
    }
    EXPECT_TRUE(ItemsThisFrame(ITEM_CUT_SPRITE, &DrawMgr::CutSprite).empty()) << "nothing of the record's sheet";
    scene->SendPartCommand(-1, PART_HIDE, 0, 0, 0, 0);
    Frame(0, 0);
    for (const QuadItem* hidden : ItemsThisFrame(ITEM_QUAD, &DrawMgr::Quad)) EXPECT_EQ(hidden->sheet, -1);
}

TEST_F(PartTest, AButtonShowsItsPressedCutForEightDeafFrames) {
    Load(std::string(kRecords) + kHandler);
    Frame(0, 0);
    SysPart* button = Make(1, 100, 100, 700000);
    scene->SendPartCommand(-1, PART_ENABLE, 0, 0, 0, 0);
    EXPECT_EQ(Cuts(0, 0), std::vector<int>{1});
    EXPECT_EQ(Cuts(120, 110), std::vector<int>{2});
    // The frame of the click itself still shows the hover cut; the pressed cut starts with the
    // next one.
    EXPECT_EQ(Cuts(120, 110, true), std::vector<int>{2});
    std::vector<std::vector<int>> frames;
    for (int i = 0; i < 10; ++i) {
        // The scene disables its parts while its handler runs; enabled again they stay deaf.
        scene->SendPartCommand(-1, PART_ENABLE, 0, 0, 0, 0);
        // Presses at i = 1, 3, 5 and 7 with releases between them, so that four fresh clicks fall
        // into the eight deaf frames. The last two frames leave the button up and show the hover
        // cut again.
        frames.push_back(Cuts(120, 110, i % 2 == 1 && i < 8));
    }
    const std::vector<std::vector<int>> want = {{3}, {3}, {3}, {3}, {3}, {3}, {3}, {3}, {2}, {2}};
    EXPECT_EQ(frames, want);
    EXPECT_EQ(services.Take(), "PlayBGM");  // one click only
    // Interactive again after the eight frames.
    scene->SendPartCommand(-1, PART_ENABLE, 0, 0, 0, 0);
    // A released frame comes first, so that the press after it is a new one.
    Frame(120, 110, false);
    Frame(120, 110, true);
    Frame(120, 110, false);
    EXPECT_EQ(services.Take(), "PlayBGM");
    EXPECT_EQ(button->IsAlive(), 1);
}

TEST_F(PartTest, ASliderClickSetsTheStepWithoutAMessage) {
    Load(std::string(kRecords) + kHandler);
    Frame(0, 0);
    // Starts away from the first expected step, so that the click on step 0 has to change it.
    Var(3) = 4;
    SysPart* slider = Make(1, 100, 100, 700004);
    scene->SendPartCommand(-1, PART_ENABLE, 0, 0, 0, 0);
    struct Case {
        const char* name;
        int x;
        int32_t want;
    };
    // The slider starts at x = 100 with cells 8 wide every 10 pixels. 135 is 35 in: step 3, 5
    // pixels into its cell. 119 is 19 in: step 1, but 9 pixels along and so in the gap, which
    // changes nothing. 165 would be step 6, beyond the maximum of 5. The order matters, as both
    // misses expect the value left by the case before them.
    const Case cases[] = {
        {"step 0", 104, 0}, {"step 3", 135, 3}, {"between steps", 119, 3}, {"step 5", 151, 5}, {"past the last", 165, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame(c.x, 104, true);
        // Releases the button, so that the next case begins with a new press.
        Frame(c.x, 104, false);
        EXPECT_EQ(Var(3), c.want);
    }
    EXPECT_EQ(services.Take(), "");
    EXPECT_EQ(slider->IsAlive(), 1);
}

TEST_F(PartTest, AnOptionGroupSendsItsHandlerThenSetsTheItem) {
    Load(std::string(kRecords) + kHandler);
    Frame(0, 0);
    Var(3) = 0;
    SysPart* group = Make(1, 100, 100, 700009);
    scene->SendPartCommand(-1, PART_ENABLE, 0, 0, 0, 0);
    // Item 2 begins at 100 + 2 * 30 = 160 and is 20 wide, so 165 hits it. Item 0 shows its
    // selected cut 30 because the variable is still 0.
    EXPECT_EQ(Cuts(165, 105), (std::vector<int>{30, 11, 22}));  // item 2 hovered
    Frame(165, 105, true);
    // The variable already holds the new item in the frame of the click.
    EXPECT_EQ(Var(3), 2);
    Frame(0, 0);
    EXPECT_EQ(services.Take(), "PlayBGM");
    // Away from the mouse the selection alone decides: item 2 now shows 32, and item 0 is back to
    // its normal cut.
    EXPECT_EQ(Cuts(0, 0), (std::vector<int>{10, 11, 32}));
    EXPECT_EQ(group->IsAlive(), 1);
}

// An animated button whose normal program is the given words (byte offsets as labels of the
// same source), observed frame by frame away from the mouse.
TEST_F(PartTest, AnimatedButtonProgramsRunStepByStep) {
    struct Case {
        const char* name;
        const char* program;  // at label p0
        std::vector<int> cuts;
        std::vector<int> alphas;  // the integer part, per frame
    };
    const Case cases[] = {
        {"a loop runs its body three frames and goes on in the fourth",
         "p0: .word 5, 3, 0, 11, 3, 6, 0, 12\nq: .word 3, 2, q\n", {11, 11, 11, 12, 12}, {0, 0, 0, 0, 0}},
        {"a wait of 3 resumes three frames later", "p0: .word 0, 11, 1, 3, 3, 0, 12\nq: .word 3, 2, q\n",
         {11, 11, 11, 12, 12}, {}},
        {"an alpha ramp stops at 255", "p0: .word 7, 0, 8, 6553600, 0, 11\nq: .word 3, 2, q\n",
         {11, 11, 11, 11, 11}, {100, 200, 255, 255, 255}},
        {"a falling ramp stops at 0", "p0: .word 7, 16711680, 8, -10000000, 0, 11\nq: .word 3, 2, q\n",
         {11, 11, 11, 11, 11}, {102, 0, 0, 0, 0}},
        {"the raw initial alpha draws as 0", "p0: .word 0, 11\nq: .word 3, 2, q\n", {11, 11}, {0, 0}},
        {"unknown words are skipped alone", "p0: .word 9, 0, 11, 77\nq: .word 3, 2, q\n", {11, 11}, {}},
        {"a loop of 3000 without an end of step takes two frames",
         "p0: .word 0, 11, 5, 3000, 0, 12, 6, 0, 13\nq: .word 3, 2, q\n", {12, 13, 13}, {}},
        {"a jump to itself keeps the last cut", "p0: .word 0, 11, 3\nq: .word 2, q\n", {11, 11, 11, 11}, {}},
        {"a jump out of the code stops the program", "p0: .word 0, 11, 3, 2, 4000000\n", {11, -1, -1}, {}},
        {"running off the end of the code stops the program", "p0: .word 0, 11, 3, 0, 12\n", {11, -1, -1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The program last, so that the ones that run off the end do leave the code.
        Load(std::string(kHandler) + ".word 700008\n.word 8, 65536, 2, 40, 20, p0, p0, p0, h1\n" + c.program);
        Frame(0, 0);
        auto* button = dynamic_cast<SysAnimButton*>(Make(1, 100, 100, 700008));
        ASSERT_NE(button, nullptr);
        std::vector<int> cuts, alphas;
        for (size_t i = 0; i < c.cuts.size(); ++i) {
            std::vector<Drawn> drawn = Frame(0, 0);
            cuts.push_back(button->CurrentCut());
            alphas.push_back(button->Alpha() >> 16);
            if (button->CurrentCut() == -1) {
                EXPECT_TRUE(drawn.empty());
            } else if (!drawn.empty()) {
                EXPECT_EQ(drawn[0].a, button->Alpha() >> 16);
            }
        }
        EXPECT_EQ(cuts, c.cuts);
        if (!c.alphas.empty()) {
            EXPECT_EQ(alphas, c.alphas);
        }
        scene->Kill();
        Frame(0, 0);
        Frame(0, 0);
    }
}

TEST_F(PartTest, AnAnimatedButtonStaysPressedUntilItsProgramSetsResultOne) {
    // The three programs are for normal, hover and pressed, in that order. The pressed one shows
    // 12 for a frame and 13 for the next, then sets result 1 and ends a third frame still on 13.
    // Its jump to `p0` is not reached, because result 1 hands the button back to the hover
    // program.
    Load(std::string(kHandler) +
         ".word 700008\n.word 8, 65536, 2, 40, 20, p0, p1, p2, h1\n"
         "p0: .word 0, 10, 3, 2, p0\n"
         "p1: .word 0, 11, 3, 2, p1\n"
         "p2: .word 0, 12, 3, 0, 13, 3, 4, 1, 3, 2, p0\n");
    Frame(0, 0);
    auto* button = dynamic_cast<SysAnimButton*>(Make(1, 100, 100, 700008));
    ASSERT_NE(button, nullptr);
    scene->SendPartCommand(-1, PART_ENABLE, 0, 0, 0, 0);
    EXPECT_EQ(Cuts(0, 0), std::vector<int>{10});
    EXPECT_EQ(Cuts(120, 110), std::vector<int>{11});
    EXPECT_EQ(button->CurrentProgram(), 1);
    std::vector<int> cuts;
    for (int i = 0; i < 5; ++i) {
        scene->SendPartCommand(-1, PART_ENABLE, 0, 0, 0, 0);
        // Only the first frame presses the button. `at` throws if nothing was drawn, which fails
        // the test instead of reading past an empty list.
        cuts.push_back(Cuts(120, 110, i == 0).at(0));
    }
    // The click frame still shows hover; the pressed program runs until its result 1.
    EXPECT_EQ(cuts, (std::vector<int>{11, 12, 13, 13, 11}));
    EXPECT_EQ(services.Take(), "PlayBGM");
}

}  // namespace

namespace {

TEST_F(PartTest, AVariableThatNamesNothingIsAPrivateZero) {
    // The slider names variable 99999 and the number uses a different first word, 7, so neither is
    // bound to a game variable.
    Load(std::string(kHandler) +
         ".word 700104\n.word 4, 65536, 2, 60, 10, 1, 99999, 5, 2, 1, 8, 8, 10, 0\n"
         ".word 700102\n.word 2, 65536, 2, 30, 10, 7, 0, 3, 10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9\n");
    Frame(0, 0);
    SysPart* slider = Make(1, 100, 100, 700104);
    SysPart* number = Make(2, 100, 300, 700102);
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(slider->GetBoundValue(), 0);
    EXPECT_EQ(number->GetBoundValue(), 0);
    scene->SendPartCommand(-1, PART_ENABLE, 0, 0, 0, 0);
    EXPECT_EQ(Cuts(0, 0), (std::vector<int>{0, 1}));  // the newest child draws first
    // 25 pixels in is 5 pixels into the cell of step 2. The slider keeps the value for itself: the
    // number stays at 0, which it would not if both fell back to one shared variable.
    Frame(125, 104, true);  // step 2 of the slider
    EXPECT_EQ(slider->GetBoundValue(), 2);
    EXPECT_EQ(number->GetBoundValue(), 0);
    EXPECT_EQ(Cuts(0, 0), (std::vector<int>{0, 1, 2, 2}));
}

}  // namespace
