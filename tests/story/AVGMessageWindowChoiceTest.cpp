// The message window with its choices, clickable areas and window buttons: stories run
// frame by frame through the input layer, the branch taken seen in the read flags.
#include <cstring>
#include <string>
#include <vector>

#include "gamestate/Settings.h"
#include "graphics/CursorTask.h"
#include "story/AVGMessageWindow.h"
#include "support/StoryWindowHarness.h"
#include "writers/MapFileWriter.h"

namespace {

// Two text choices from (200, 100), 40 pixels apart, with 200 x 30 boxes centred on them:
// entry 0 hits 100 < x < 300, 85 < y < 115; entry 1 the same x and 125 < y < 155.
// A pick sets read flag 1, 2 or 3 (cancel); the second shows a line, the others close.
std::string TwoChoices(bool withCancel) {
    return std::string(R"(
        allow 3
        choices
        choicepos 200, 100
)") + (withCancel ? "        choicecancel cancelled\n" : "") +
           R"(
        choice first, "Yes"
        choice second, "No"
        setresult 4
        end
first:  readset 1
        setresult 1
        end
second: readset 2
        line "b", "n"
        setresult 7
        end
cancelled:
        readset 3
        setresult 1
        end
)";
}

class ChoiceWindowTest : public StoryWindowTest {
public:
    ChoiceWindowTest() {
        const int32_t layout[][2] = {{37, 200}, {38, 100}, {39, 0},   {40, 40},  {41, 200},
                                     {42, 30},  {43, 600}, {44, 0},   {45, 440}, {46, 0}};
        for (const auto& v : layout) *GetSysValuePtr(v[0]) = v[1];
        SetSpeed("MsgSpeed", 0);
    }
    void MoveTo(int x, int y) {
        driver.cursorX = x;
        driver.cursorY = y;
    }
    // The flags 1 to 3 the branches set, as a string of 0 and 1.
    static std::string Branches() {
        std::string s;
        for (int i = 1; i <= 3; ++i) s += IsReaded(i) ? '1' : '0';
        return s;
    }
    // The window's children besides the harness's spy button.
    int Items() const { return window->LiveChildCount() - 1; }

};

TEST_F(ChoiceWindowTest, TwoTextChoicesAClickBetweenTheBoxesAndOnTheSecond) {
    struct Case {
        const char* name;
        bool cancel;
        std::string afterBetween;
    };
    const Case cases[] = {{"no cancel target: nothing happens", false, "000"},
                          {"the cancel target is taken", true, "001"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 1; i <= 3; ++i) SetReaded(i, 0);
        WriteStory("s.bin", TwoChoices(c.cancel));
        Open("s.bin");
        Frames(2);  // the script stops, then the choices open
        ASSERT_EQ(window->Mode(), MSGWIN_CHOICE);
        EXPECT_EQ(driver.cursorX, 200) << "the pointer warps onto the choices";
        EXPECT_EQ(driver.cursorY, 100);
        MoveTo(200, 120);
        Frame();
        EXPECT_EQ(Items(), 2);
        EXPECT_EQ(LabelText(window->choiceLabels[0]), "Yes");
        EXPECT_EQ(LabelText(window->choiceLabels[1]), "No");
        EXPECT_EQ(window->pickedTarget, -1);
        ClickFrame();
        Frames(2);
        EXPECT_EQ(Branches(), c.afterBetween);
        if (!c.cancel) {
            EXPECT_EQ(window->Mode(), MSGWIN_CHOICE) << "the choices stay";
            EXPECT_EQ(Items(), 2);
            MoveTo(299, 154);  // just inside the second box
            Frame();
            EXPECT_EQ(window->pickedTarget, 1);
            ClickFrame();
            Frame();
            EXPECT_EQ(Items(), 0) << "the text choices ended in the frame of the pick";
            EXPECT_EQ(Branches(), "010");
            Frame();
            EXPECT_EQ(window->Mode(), MSGWIN_TEXT) << "the branch's line waits";
        } else {
            EXPECT_EQ(scene->log, std::vector<std::string>{"ended"});
        }
        Close();
    }
}

TEST_F(ChoiceWindowTest, TheChoicesComeBackAfterALoadAndStillBranch) {
    WriteStory("s.bin", TwoChoices(false));
    Open("s.bin");
    Frames(2);
    ASSERT_EQ(window->Mode(), MSGWIN_CHOICE);
    // A load: the tasks go, the presentation state and the script files stay, and a new
    // window reopens the story.
    GetTaskList().KillAll();
    scene = new SpyScene();
    ASSERT_EQ(GetTaskList().AddFirst(scene), 1);
    window = new AVGMessageWindow(scene);
    ASSERT_EQ(window->Attach(), 1);
    window->Reopen();
    Frames(9);  // the fade-in, then the choices open again
    ASSERT_EQ(window->Mode(), MSGWIN_CHOICE);
    EXPECT_EQ(window->LiveChildCount(), 2);
    MoveTo(200, 140);
    Frame();
    ClickFrame();
    Frame();
    EXPECT_EQ(Branches(), "010");
}

TEST_F(ChoiceWindowTest, AutoPickTakesALoneChoiceWithoutShowingIt) {
    WriteStory("s.bin", R"(
        allow 3
        choices
        autopick
        choice first, "Yes"
        setresult 4
        end
first:  readset 1
        setresult 1
        end
)");
    Open("s.bin");
    Frames(2);
    EXPECT_EQ(Branches(), "100") << "taken as the choices open";
    EXPECT_EQ(scene->log, std::vector<std::string>{"ended"});
}

TEST_F(ChoiceWindowTest, AGraphicChoiceStandsAtItsBoxAndEndsWhenItsProgramSaysSo) {
    // Entry 0 a picture in the box (300, 200, 100, 50); entry 1 a text choice at (200, 140).
    // The taken picture's program waits two frames, then gives the result 1.
    WriteStory("s.bin", R"(
        allow 3
        choices
        choicepic pick, 300, 200, 100, 50, normal, normal, chosen, chosen, 0, 0
        choice other, "No"
        setresult 4
        end
pick:   readset 1
        line "x", "n"
        setresult 7
        end
other:  readset 2
        setresult 1
        end
normal: .word 1, 3, 0, 4, normal
chosen: .word 3, 2, 0, 5, 1, 0
)");
    Open("s.bin");
    Frames(2);
    ASSERT_EQ(window->Mode(), MSGWIN_CHOICE);
    EXPECT_EQ(Items(), 2);
    MoveTo(350, 225);
    Frame();
    EXPECT_EQ(window->pickedTarget, 0);
    ClickFrame();
    Frame();
    EXPECT_EQ(Items(), 1) << "the text choice is gone, the picture runs its program";
    Frame();
    EXPECT_EQ(Items(), 1);
    Frame();
    EXPECT_EQ(Items(), 0);
    EXPECT_EQ(Branches(), "100");
    EXPECT_EQ(window->Mode(), MSGWIN_TEXT) << "the branch's line waits";
}

TEST_F(ChoiceWindowTest, AGraphicChoiceWhoseFileReturnsEndsWithoutRunningOn) {
    // The picture choice lives in a called file, and its branch returns from that file
    // while the taken picture's program still runs: the program's code has gone with it.
    WriteStory("main.bin", R"(
        allow 3
        filecall "sub.bin"
        readset 2
        line "back", "n"
        setresult 7
        end
)");
    WriteStory("sub.bin", R"(
        allow 3
        choices
        choicepic pick, 300, 200, 100, 50, normal, normal, chosen, chosen, 0, 0
        setresult 4
        end
pick:   readset 1
        fileret
        end
normal: .word 2, 5, 1, 3, 4, normal
chosen: .word 2, 6, 3, 9, 0, 2, 7, 5, 1, 0
)");
    Open("main.bin");
    Frames(3);
    ASSERT_EQ(window->Mode(), MSGWIN_CHOICE);
    ASSERT_EQ(GetCurNovelFileMgrInfo()->FileCount(), 2u);
    EXPECT_EQ(Items(), 1);
    MoveTo(350, 225);
    Frame();
    ClickFrame();
    Frames(3);
    EXPECT_EQ(GetCurNovelFileMgrInfo()->FileCount(), 1u);
    EXPECT_EQ(Branches(), "110");
    EXPECT_EQ(Items(), 0) << "the picture ended with its file, before its wait was over";
    Frames(10);  // past the end of the wait, where the program would read its code again
    EXPECT_EQ(window->Mode(), MSGWIN_TEXT) << "the caller's line waits";
    Close();
}

// A map grid of 4 x 2 cells: row 0 codes 0, 3, 5, 0; row 1 codes 5, 0, 0, 9.
std::vector<uint8_t> MapFile() { return writers::MapFile(4, 2, {{0, 3, 5, 0, 5, 0, 0, 9}}); }

std::string AreaStory(bool withMiss) {
    return std::string(R"(
        allow 3
        areamap "map.atb"
        areas
)") + (withMiss ? "        areamiss missed\n" : "") +
           R"(
        area hit, 5
        setresult 5
        end
hit:    readset 1
        setresult 1
        end
missed: readset 2
        setresult 1
        end
)";
}

TEST_F(ChoiceWindowTest, AreasSetTheCursorShapeAndAClickJumpsToTheAreaOrTheMissTarget) {
    dir_.Write("map.atb", MapFile());
    struct Case {
        const char* name;
        bool miss;
        int x, y;
        int32_t shape;
        std::string branches;
    };
    const Case cases[] = {
        {"code 0 with a miss target", true, 5, 5, 2, "010"},
        {"code 0 without one: nothing", false, 5, 5, 2, "000"},
        {"a code no area has", true, 20, 5, 2, "010"},
        {"a known area", true, 40, 5, 1, "100"},
        {"a known area in the second row", false, 5, 20, 1, "100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 1; i <= 3; ++i) SetReaded(i, 0);
        WriteStory("s.bin", AreaStory(c.miss));
        Open("s.bin");
        CursorTask* cursor = new CursorTask(nullptr);  // after the window, as in the program
        ASSERT_EQ(GetTaskList().AddLast(cursor), 1);
        MoveTo(c.x, c.y);
        Frames(2);
        ASSERT_EQ(window->Mode(), MSGWIN_AREA);
        EXPECT_EQ(cursor->CurrentShape(), c.shape);
        ClickFrame();
        Frames(2);
        EXPECT_EQ(Branches(), c.branches);
        if (c.branches == "000") {
            EXPECT_EQ(window->Mode(), MSGWIN_AREA);
        }
        Close();
    }
}

// A right click while the choices or the clickable areas wait opens the story's menu: the
// window's children hide while it runs, and the window comes back to them, where a click
// branches.
TEST_F(ChoiceWindowTest, AMenuFromTheChoicesOrTheAreasComesBackToThem) {
    dir_.Write("map.atb", MapFile());
    struct Case {
        const char* name;
        std::string story;
        int32_t mode;
        int items;
        int pickX, pickY;
        std::string branches;
    };
    const Case cases[] = {
        {"choices", TwoChoices(false), MSGWIN_CHOICE, 2, 200, 140, "010"},
        {"areas", AreaStory(false), MSGWIN_AREA, 0, 40, 5, "100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 1; i <= 3; ++i) SetReaded(i, 0);
        WriteStory("s.bin", "rmenuon\nmenuname \"menu.bin\"\n" + c.story);
        Open("s.bin");
        Frames(2);
        ASSERT_EQ(window->Mode(), c.mode);
        ASSERT_EQ(Items(), c.items);
        ClickFrame(1);
        Frames(2);  // the countdown, then the sub-scene is asked for
        EXPECT_EQ(scene->log, std::vector<std::string>{"menu menu.bin 1"});
        EXPECT_EQ(window->Mode(), MSGWIN_NONE);
        scene->Broadcast(MSG_RESUME, nullptr, 0);
        Frame();
        EXPECT_EQ(window->Mode(), c.mode);
        EXPECT_EQ(Items(), c.items);
        EXPECT_EQ(button->controls, (std::vector<int32_t>{4, 5})) << "the children hid and came back";
        MoveTo(c.pickX, c.pickY);
        Frame();
        ClickFrame();
        Frames(2);
        EXPECT_EQ(Branches(), c.branches);
        Close();
    }
}

class WindowButtonWindowTest : public ChoiceWindowTest {
public:
    void WriteButton(const std::string& name, const std::string& source) {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(AssembleToFile(".host scene\n" + source, name, bytes, error)) << error;
        dir_.Write(name, bytes);
    }
};

TEST_F(WindowButtonWindowTest, ButtonsComeFromTheDefinitionsAndAMissingScriptKeepsTheIndexes) {
    WriteButton("wait.bin", "setresult 4\nend");
    AddWindowButtonDef("wait.bin", 1, 100, 400, 100, 480);
    AddWindowButtonDef("missing.bin", 2, 200, 400, 200, 480);
    AddWindowButtonDef("wait.bin", 4, 300, 400, 300, 480);
    WriteStory("s.bin", "allow 3\nbuttonin 2\nline \"a\", \"n\"\nsetresult 7\nend\n");
    Open("s.bin");
    EXPECT_EQ(window->LiveChildCount(), 3) << "the spy and two buttons";
    Frames(2);
    EXPECT_EQ(GetCurAVGZEMManager()->GetShownButtons(), 4) << "button 2 is the third definition's";
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    GetCurAVGZEMManager()->GetButtonSlide(2, x1, y1, x2, y2);
    EXPECT_EQ((std::vector<int32_t>{x1, y1, x2, y2}), (std::vector<int32_t>{300, 400, 300, 480}));
}

TEST_F(WindowButtonWindowTest, AButtonsRequestReachesItsWindow) {
    // The hide request as the button's script starts; the window takes it once the line
    // waits for the player.
    WriteButton("hide.bin", "storyreq 0, 0, 0, 0, 0\nsetresult 4\nend");
    AddWindowButtonDef("hide.bin", 1, 100, 400, 100, 480);
    WriteStory("s.bin", "allow 3\nline \"a\", \"n\"\nsetresult 7\nend\n");
    Open("s.bin");
    Frames(3);
    EXPECT_EQ(window->Mode(), MSGWIN_HIDDEN);
    EXPECT_EQ(button->controls, std::vector<int32_t>{4}) << "the window hides its children";
}

TEST_F(WindowButtonWindowTest, AButtonSlidesInWithTheWindowAndItsPartsClickSendsARequest) {
    // Part 0 of button 0 (the part the window's hide bit drives) covers 80 x 40 pixels
    // from the button's position; its handler sends the hide request.
    WriteButton("hide.bin", R"(
        part 0, 0, 0, button
        setresult 4
        end
clicked: storyreq 0, 0, 0, 0, 0
        setresult 4
        end
button: .word 0, 65536, 0, 80, 40, 0, 1, 2, clicked
)");
    AddWindowButtonDef("hide.bin", 1, 100, 400, 100, 480);
    WriteStory("s.bin", R"(
        allow 3
        line "a", "n"
        setresult 7
        end
        buttonin 0
        line "b", "n"
        setresult 7
        end
        line "c", "n"
        setresult 7
        end
)");
    Open("s.bin");
    Frames(2);
    ClickFrame();  // line b, and the button slides in from (100, 480)
    Frame();
    EXPECT_EQ(LabelText(window->textLabel), "b\n");
    driver.cursorX = 120;
    driver.cursorY = 420;
    Frame();
    ClickFrame();  // the button is not there yet: the click is the window's
    Frame();
    EXPECT_EQ(LabelText(window->textLabel), "c\n");
    Frames(8);
    ClickFrame();
    Frames(3);  // the part tells the button, whose handler tells the window, which hides
    EXPECT_EQ(window->Mode(), MSGWIN_HIDDEN);
    EXPECT_EQ(LabelText(window->textLabel), "c\n") << "the part took the click";
}

// The story slides the button in with its very first instruction, in the frame in which
// the window and its buttons are made: the button still gets its part.
TEST_F(WindowButtonWindowTest, AButtonSlidByTheStorysFirstStepHasItsParts) {
    WriteButton("hide.bin", R"(
        part 0, 0, 0, button
        setresult 4
        end
clicked: storyreq 0, 0, 0, 0, 0
        setresult 4
        end
button: .word 0, 65536, 0, 80, 40, 0, 1, 2, clicked
)");
    AddWindowButtonDef("hide.bin", 1, 100, 400, 100, 480);
    WriteStory("s.bin", "buttonin 0\nallow 3\nline \"a\", \"n\"\nsetresult 7\nend\nline \"b\", \"n\"\nsetresult 7\nend\n");
    Open("s.bin");
    driver.cursorX = 120;
    driver.cursorY = 420;
    Frames(10);  // the slide of 8 frames; the line waits
    ASSERT_EQ(window->Mode(), MSGWIN_TEXT);
    ClickFrame();
    Frames(3);
    EXPECT_EQ(window->Mode(), MSGWIN_HIDDEN) << "the part took the click";
    EXPECT_EQ(LabelText(window->textLabel), "a\n");
}

TEST_F(WindowButtonWindowTest, AfterALoadTheShownButtonsSlideInAndRunTheirScriptsOnce) {
    // Button 0 (shown when saved) sets the skip guard when its script runs, button 1 (not
    // shown) turns the character pictures off; both requests reach the window at once.
    WriteButton("in.bin", "storyreq 3, 7, 0, 0, 0\nsetresult 4\nend");
    WriteButton("out.bin", "storyreq 2, 0, 0, 0, 0\nsetresult 4\nend");
    AddWindowButtonDef("in.bin", 1, 100, 400, 100, 480);
    AddWindowButtonDef("out.bin", 2, 200, 400, 200, 480);
    AVGZEMManager* z = GetCurAVGZEMManager();
    z->SetShownButtons(1, 1);
    scene = new SpyScene();
    ASSERT_EQ(GetTaskList().AddFirst(scene), 1);
    window = new AVGMessageWindow(scene);
    ASSERT_EQ(window->Attach(), 1);
    window->Reopen();
    EXPECT_EQ(window->LiveChildCount(), 2);
    Frame();
    EXPECT_EQ(z->GetSkipGuard(), 7) << "the shown button ran its script at its first slide frame";
    EXPECT_EQ(window->drawCharacters, 0) << "the other one ran on from its start";
    z->SetSkipGuard(0);
    Frames(8);
    EXPECT_EQ(z->GetSkipGuard(), 0) << "only once";
    EXPECT_EQ(z->GetShownButtons(), 1);
}

}  // namespace
