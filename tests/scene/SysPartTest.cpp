/*
 * Writes part records as script text, loads them into a scene and checks how the parts made from
 * them are created, commanded, hit by the mouse and clicked. Each record sits behind a marker
 * word, and the tests find it again by that marker, so a marker has to be unique within one loaded
 * source. The usual path is Load, then Make or CreateSysPart, then SendPartCommand to enable the
 * part, then Frame with a mouse position and button state. A new part starts visible but disabled,
 * so mouse tests must enable it first. The last test needs no scene, since it calls the step
 * search directly.
 */
#include "scene/SysPart.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PartTestSupport.h"
#include "scene/PartCommand.h"
#include "scene/SysAnimButton.h"
#include "scene/SysPartKinds.h"
#include "scene/SysSaveList.h"

namespace {

// A record of `type` with 60 words of zero type data after it, behind marker 900000 + type.
std::string ZeroRecord(int type) {
    // The record starts with five words that every kind shares: type, depth (65536 is 1.0 in
    // 16.16), sheet, width and height. The factory test checks depth 65536 and sheet 2 against
    // these values.
    std::string s = ".word " + std::to_string(900000 + type) + "\n.word " + std::to_string(type) +
                    ", 65536, 2, 40, 20\n";
    for (int i = 0; i < 6; ++i) s += ".word 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n";
    return s;
}

// A button at depth `depth` (16.16), 40 x 20, handler h1, behind marker 800000 + `marker`.
std::string Button(uint32_t marker, int depth) {
    return ".word " + std::to_string(800000 + marker) + "\n.word 0, " + std::to_string(depth) +
           ", 2, 40, 20, 1, 2, 3, h1\n";
}

const char* kHandler = "h1: playbgm\nsetresult 5\nend\n";

TEST_F(PartTest, TheFactoryMakesTheKindOfTheRecordAndNothingForABadOne) {
    std::string source;
    // Types 10 and -1 belong to no kind and serve the failure checks below. For -1 the marker
    // comes out as 899999.
    for (int type : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -1}) source += ZeroRecord(type);
    // An option group that claims two items and holds one, at the end of the code.
    source += ".word 900100\n.word 9, 65536, 2, 40, 20, 0, 0, 2, 0, 1, 2, 3, 10, 10, 10, 0\n";
    Load(source);
    struct Case {
        const char* name;
        int type;
        // Tests the dynamic type of the created part, since the factory returns only the base
        // pointer.
        std::function<bool(SysPart*)> isKind;
    };
    const Case cases[] = {
        {"button", 0, [](SysPart* p) { return dynamic_cast<SysButton*>(p) != nullptr; }},
        {"indicator", 1, [](SysPart* p) { return dynamic_cast<SysIndicator*>(p) != nullptr; }},
        {"number", 2, [](SysPart* p) { return dynamic_cast<SysNumber*>(p) != nullptr; }},
        {"image", 3, [](SysPart* p) { return dynamic_cast<SysImage*>(p) != nullptr; }},
        {"slider", 4, [](SysPart* p) { return dynamic_cast<SysSlider*>(p) != nullptr; }},
        {"gauge", 5, [](SysPart* p) { return dynamic_cast<SysGauge*>(p) != nullptr; }},
        {"save list", 6, [](SysPart* p) { return dynamic_cast<SysSaveList*>(p) != nullptr; }},
        {"picture", 7, [](SysPart* p) { return dynamic_cast<SysPicture*>(p) != nullptr; }},
        {"animated button", 8, [](SysPart* p) { return dynamic_cast<SysAnimButton*>(p) != nullptr; }},
        {"option group", 9, [](SysPart* p) { return dynamic_cast<SysOptionGroup*>(p) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument is the part's id, not its kind; the kind comes from the record at
        // the given offset. That is why the calls below can pass 1 and still get null.
        SysPart* part = CreateSysPart(*scene, c.type, 30, 40, After(900000 + c.type));
        ASSERT_NE(part, nullptr);
        EXPECT_TRUE(c.isKind(part));
        EXPECT_EQ(part->Parent(), scene);
        EXPECT_EQ(part->visible, 1);
        EXPECT_EQ(part->enabled, 0);
        EXPECT_EQ(part->depth, 65536);
        EXPECT_EQ(part->sheet, 2);
        EXPECT_EQ(part->Listener().priority, 65536);
        EXPECT_NE(part->Listener().id, -1);
        // Only buttons, sliders, save lists, animated buttons and option groups take clicks; the
        // other kinds just display.
        EXPECT_EQ(part->clickable, (c.type == 0 || c.type == 4 || c.type == 6 || c.type == 8 || c.type == 9) ? 1 : 0);
    }
    // Taken before the failing calls, so that a refused record is shown to leave neither a child
    // task nor a mouse listener behind.
    const int children = scene->LiveChildCount();
    const int listeners = RegisteredMouseListenerCount();
    EXPECT_EQ(CreateSysPart(*scene, 1, 0, 0, After(900010)), nullptr);
    EXPECT_EQ(CreateSysPart(*scene, 1, 0, 0, After(900000 - 1 + 0)), nullptr);  // type -1
    EXPECT_EQ(CreateSysPart(*scene, 1, 0, 0, 0xFFFFFFF0u), nullptr);
    // The code is counted in words and offsets in bytes, so this offset leaves two words, too few
    // for the five that start a record.
    EXPECT_EQ(CreateSysPart(*scene, 1, 0, 0, static_cast<uint32_t>(image_.code.size() * 4 - 8)), nullptr);
    // Two items need 14 words of item data and only 7 follow, so the factory has to refuse the
    // group instead of reading past the end.
    EXPECT_EQ(CreateSysPart(*scene, 1, 0, 0, After(900100)), nullptr);
    EXPECT_EQ(scene->LiveChildCount(), children);
    EXPECT_EQ(RegisteredMouseListenerCount(), listeners);
    // The two low bits of the offset are ignored, as for every code address.
    EXPECT_NE(CreateSysPart(*scene, 1, 0, 0, After(900000) + 3), nullptr);
}

TEST_F(PartTest, CommandsChangeVisibilityAndEnablingThroughTheStateStack) {
    Load(Button(1, 65536) + kHandler);
    Frame(0, 0);
    // The flags expected after the command. Steps build on each other, so changing one shifts what
    // the later ones of its case must expect.
    struct Step {
        int32_t target, command;
        int visible, enabled;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // A push saves the visible and enabled pair and clears both; a pop brings the last saved pair
    // back. In the second case the pushes save (0, 1) and then (1, 0), so the pops give (1, 0),
    // then (0, 1). Further pops keep giving (1, 1), the pair at the bottom of the stack, although
    // a new part itself starts as (1, 0).
    const Case cases[] = {
        {"a pop on a new part gives the pair it starts with", {{-1, PART_POP_STATE, 1, 1}, {-1, PART_POP_STATE, 1, 1}}},
        {"a push hides, a pop restores what was before the push",
         {{7, PART_ENABLE, 1, 1},
          {7, PART_HIDE, 0, 1},
          {7, PART_PUSH_STATE, 0, 0},
          {7, PART_SHOW, 1, 0},
          {7, PART_PUSH_STATE, 0, 0},
          {7, PART_POP_STATE, 1, 0},
          {7, PART_POP_STATE, 0, 1},
          {7, PART_POP_STATE, 1, 1},
          {7, PART_POP_STATE, 1, 1}}},
        {"another part's id is not this one's", {{8, PART_HIDE, 1, 0}, {8, PART_ENABLE, 1, 0}, {-1, PART_HIDE, 0, 0}}},
        {"an unknown command changes nothing", {{7, 99, 1, 0}, {7, PART_DISABLE, 1, 0}, {7, PART_ENABLE, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SysPart* part = Make(7, 0, 0, 800000 + 1);
        ASSERT_NE(part, nullptr);
        for (const Step& s : c.steps) {
            scene->SendPartCommand(s.target, s.command, 0, 0, 0, 0);
            EXPECT_EQ(part->visible, s.visible) << s.command;
            EXPECT_EQ(part->enabled, s.enabled) << s.command;
        }
        scene->SendPartCommand(7, PART_DESTROY, 0, 0, 0, 0);
        // Destroying takes effect at once for IsAlive. The pointer is read before the next Frame
        // and not used after it.
        EXPECT_EQ(part->IsAlive(), 0);
        Frame(0, 0);
    }
}

TEST_F(PartTest, ACommandOfTheWrongSizeOrToAnotherIdIsIgnored) {
    Load(Button(1, 65536) + kHandler);
    Frame(0, 0);
    SysPart* part = Make(3, 0, 0, 800000 + 1);
    ASSERT_NE(part, nullptr);
    // Seven words, so that the 28 byte send below stays inside the array. A valid command is six
    // words, 24 bytes, and starts with the target id, here the part's own.
    int32_t hide[7] = {3, PART_HIDE, 0, 0, 0, 0, 0};
    EXPECT_EQ(part->Send(MSG_PART_COMMAND, hide, 20), 0);
    EXPECT_EQ(part->Send(MSG_PART_COMMAND, hide, 28), 0);
    EXPECT_EQ(part->Send(MSG_PART_COMMAND, nullptr, 24), 0);
    EXPECT_EQ(part->visible, 1);
    // Target -1 addresses every part, and the first two arguments are the x and y offset.
    int32_t offset[6] = {-1, PART_SET_OFFSET, 5, -6, 0, 0};
    part->Send(MSG_PART_COMMAND, offset, 24);
    EXPECT_EQ(part->offsetX, 5);
    EXPECT_EQ(part->offsetY, -6);
    // The same buffer works at 24 bytes, so the earlier sends failed on their size and not on
    // their content.
    part->Send(MSG_PART_COMMAND, hide, 24);
    EXPECT_EQ(part->visible, 0);
}

// A scene's part commands go to every part below it, those of its sub-scenes included; a
// sub-scene's commands do not climb to its parent's parts.
TEST_F(PartTest, APartCommandReachesTheSubScenesParts) {
    Load(Button(1, 65536) + kHandler);
    ScriptScene* sub = AddScene("p.bin", scene);
    Frame(0, 0);
    // Both parts have id 7, so a difference between them can come only from which scene sent the
    // command.
    SysPart* own = Make(7, 0, 0, 800000 + 1);
    SysPart* subs = CreateSysPart(*sub, 7, 0, 0, After(800000 + 1));
    ASSERT_NE(own, nullptr);
    ASSERT_NE(subs, nullptr);
    struct Step {
        ScriptScene* from;
        int32_t target, command;
        int ownVisible, ownEnabled, subVisible, subEnabled;
    };
    const Step steps[] = {
        {scene, -1, PART_ENABLE, 1, 1, 1, 1},
        {scene, 7, PART_HIDE, 0, 1, 0, 1},
        {sub, -1, PART_SHOW, 0, 1, 1, 1},
        {sub, 7, PART_DISABLE, 0, 1, 1, 0},
        {scene, -1, PART_PUSH_STATE, 0, 0, 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.command);
        s.from->SendPartCommand(s.target, s.command, 0, 0, 0, 0);
        EXPECT_EQ(own->visible, s.ownVisible);
        EXPECT_EQ(own->enabled, s.ownEnabled);
        EXPECT_EQ(subs->visible, s.subVisible);
        EXPECT_EQ(subs->enabled, s.subEnabled);
    }
}

TEST_F(PartTest, TheHitAreaHasStrictEdgesAndIgnoresTheDrawOffset) {
    Load(Button(1, 65536) + kHandler);
    scene->SetPos(10, 5);
    Frame(0, 0);
    SysPart* part = Make(1, 90, 95, 800000 + 1);  // the task at (100, 100), 40 x 20
    ASSERT_NE(part, nullptr);
    struct Case {
        const char* name;
        int x, y, hovered;
    };
    // The area runs from 100 to 140 across and 100 to 120 down with both ends excluded, so x hits
    // from 101 to 139 and y from 101 to 119.
    const Case cases[] = {
        {"left edge", 100, 110, 0}, {"just inside the left edge", 101, 110, 1}, {"right edge", 140, 110, 0},
        {"just inside the right edge", 139, 110, 1}, {"top edge", 120, 100, 0}, {"bottom edge", 120, 120, 0},
        {"inside", 120, 119, 1},
    };
    // With the offset the part draws at (300, 150), while the same mouse points around (100, 100)
    // must give the same hits.
    for (bool offset : {false, true}) {
        // Moved by an offset, the part draws elsewhere but is hit where it was.
        scene->SendPartCommand(1, PART_SET_OFFSET, offset ? 200 : 0, offset ? 50 : 0, 0, 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (offset ? " with an offset" : ""));
            scene->SendPartCommand(-1, PART_ENABLE, 0, 0, 0, 0);
            std::vector<Drawn> drawn = Frame(c.x, c.y);
            EXPECT_EQ(part->Hovered(), c.hovered);
            ASSERT_EQ(drawn.size(), 1u);
            EXPECT_EQ(drawn[0].x, offset ? 300 : 100);
            EXPECT_EQ(drawn[0].y, offset ? 150 : 100);
        }
    }
    // A disabled or hidden part is never hovered.
    scene->SendPartCommand(-1, PART_DISABLE, 0, 0, 0, 0);
    Frame(120, 110);
    EXPECT_EQ(part->Hovered(), 0);
}

TEST_F(PartTest, TheDeeperPartHoversAndAtEqualDepthTheFirstMade) {
    Load(Button(1, 65536) + Button(2, 131072) + Button(3, 65536) + kHandler);
    Frame(0, 0);
    SysPart* low = Make(1, 100, 100, 800000 + 1);
    SysPart* high = Make(2, 110, 100, 800000 + 2);
    // Same place and depth as the first part, so only the order of creation can decide between
    // them.
    SysPart* tie = Make(3, 100, 100, 800000 + 3);
    scene->SendPartCommand(-1, PART_ENABLE, 0, 0, 0, 0);
    // This point lies inside all three parts. The later x of 105 misses the deeper one, which
    // starts at 110.
    Frame(120, 110);
    EXPECT_EQ(high->Hovered(), 1);
    EXPECT_EQ(low->Hovered(), 0);
    EXPECT_EQ(tie->Hovered(), 0);
    Frame(105, 110);  // outside the deeper part
    EXPECT_EQ(low->Hovered(), 1);
    EXPECT_EQ(tie->Hovered(), 0);
    EXPECT_LT(high->GetDrawKey(), low->GetDrawKey());  // a smaller key draws on top
}

TEST_F(PartTest, APausedPartCapturesTheMouseButTakesNoClick) {
    Load(Button(1, 131072) + Button(2, 65536) + kHandler);
    Frame(0, 0);
    SysPart* top = Make(1, 100, 100, 800000 + 1);
    SysPart* below = Make(2, 100, 100, 800000 + 2);
    scene->SendPartCommand(-1, PART_ENABLE, 0, 0, 0, 0);
    // The paused part has the greater depth and covers the other completely, so it is first in
    // line for the mouse.
    top->PushPause();
    Frame(120, 110, true);
    // Releases the button so that the later press counts as a new one, and gives the scene the
    // extra frame in which a sent handler would have run.
    Frame(120, 110, false);
    EXPECT_EQ(top->Hovered(), 1);
    EXPECT_EQ(below->Hovered(), 0);
    EXPECT_EQ(services.Take(), "");
    top->PopPause();
    Frame(120, 110, true);
    Frame(120, 110, false);
    EXPECT_EQ(services.Take(), "PlayBGM");
}

TEST_F(PartTest, AClickSendsTheHandlerAndTheSceneRunsItInTheNextFrame) {
    Load(Button(1, 65536) + kHandler);
    Frame(0, 0);
    Make(1, 100, 100, 800000 + 1);
    scene->SendPartCommand(-1, PART_ENABLE, 0, 0, 0, 0);
    Frame(120, 110, true);
    // The press has only sent the handler so far; its playbgm shows up after the next frame.
    EXPECT_EQ(services.Take(), "");
    Frame(120, 110, true);  // held, not pushed again
    EXPECT_EQ(services.Take(), "PlayBGM");
}

TEST(FirstStepHit, FindsTheFirstStepThatHoldsThePoint) {
    struct Case {
        const char* name;
        // The point, the distance from one step to the next, the step size, the number of steps
        // and the expected index. Signed 64-bit values let the count go beyond the 32-bit range.
        int64_t lx, ly, dx, dy, w, h, count, want;
    };
    // Step i covers i*dx to i*dx + w, and likewise in y, with the edges excluded. With dx 10 and w
    // 8, x 25 falls in step 2 (20 to 28), 19 falls in the gap after step 1 (10 to 18), and 65
    // would need step 6 when the last is 5. In the huge case step i spans i to i + 2, so 5000000
    // lies strictly inside step 4999999 alone.
    const Case cases[] = {
        {"first step", 5, 5, 10, 0, 8, 8, 6, 0},
        {"third step", 25, 5, 10, 0, 8, 8, 6, 2},
        {"between steps", 19, 5, 10, 0, 8, 8, 6, -1},
        {"on an edge", 20, 5, 10, 0, 8, 8, 6, -1},
        {"past the last step", 65, 5, 10, 0, 8, 8, 6, -1},
        {"leftwards", -15, 5, -10, 0, 8, 8, 6, 2},
        {"diagonal", 25, 45, 10, 20, 8, 8, 6, 2},
        {"overlapping steps: the first wins", 15, 5, 4, 0, 20, 8, 6, 0},
        {"no steps", 5, 5, 10, 0, 8, 8, 0, -1},
        {"all in one place", 5, 5, 0, 0, 8, 8, 6, 0},
        {"a huge count is not walked", 5000000, 5, 1, 0, 2, 8, 2147483648LL, 4999999},
        {"an empty rectangle", 0, 0, 0, 0, 0, 0, 3, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FirstStepHit(c.lx, c.ly, c.dx, c.dy, c.w, c.h, c.count), c.want);
    }
}

}  // namespace
