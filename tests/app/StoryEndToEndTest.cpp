// The real program's frame loop on the SDL host (headless): the system script opens a
// story, the player clicks through its line, the story marks the line read and closes,
// and the system scene goes on and quits.
#include <gtest/gtest.h>

#include <string>

#include "AppTestSupport.h"
#include "gamestate/Settings.h"
#include "support/ArchiveFixture.h"
#include "support/ScopedProgramFolder.h"

namespace {

// The player: the left button goes down for one frame in every 20, from frame 60 on, with
// the pointer standing still; a story that never ends stops the test at frame 3000.
void ClickEvery20Frames(ScriptedHost& host) {
    host.frameLimit = 3000;
    host.input.everyFrame = [](ScriptedInput& in) {
        in.buttons[0] = (in.frames >= 60 && in.frames % 20 == 0) ? 0x80 : 0;
    };
}

ArchiveMember Assembled(const std::string& name, const std::string& source) { return {name, Assemble(source)}; }

TEST(StoryEndToEnd, AClickedLineIsMarkedReadAndTheSystemSceneGoesOnAfterTheStory) {
    TempDir game;
    WriteArchive(game, "data.adf",
                 {Assembled("BaseSys.bin",
                            ".host scene\n"
                            "        flagsizes 64, 64\n"
                            "        story \"story.bin\", 0, -1\n"
                            "        setresult 5\n"  // idle until the story ends
                            "        end\n"
                            "        alias \"AfterStory\", 9, 1\n"
                            "        setresult 3\n"  // quit
                            "        end\n"),
                  Assembled("story.bin",
                            ".host story\n"
                            "        allow 3\n"
                            "        line \"hello\", \"Ann\"\n"
                            "        setresult 7\n"
                            "        end\n"
                            "        readset 5\n"
                            "        setresult 1\n"
                            "        end\n")});
    Engine engine;
    ScopedProgramFolder folder(game);
    ScriptedHost host;
    ClickEvery20Frames(host);
    EXPECT_EQ(PlayGame(engine, host), 0);
    EXPECT_TRUE(host.boxes.empty()) << host.boxes.front();
    EXPECT_GE(host.input.clicks, 1);
    EXPECT_LT(host.input.frames, 2000);  // it quit by itself
    ASSERT_TRUE(game.Exists("cfg.cfg"));
    const std::string cfg = Dump(game, "cfg.cfg");
    EXPECT_NE(cfg.find("setting AfterStory 1"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("blob ReadedFlags 8"), std::string::npos) << cfg;
    // The flag the story set, read back from the file.
    ASSERT_EQ(ReadSystemFile("cfg.cfg"), 0);
    SetFlagSetSizes(64, 64);
    EXPECT_EQ(IsReaded(5), 1);
    EXPECT_EQ(IsReaded(4), 0);
}

TEST(StoryEndToEnd, AClickOnTheSecondOfTwoTextChoicesTakesItsBranch) {
    // The choices stand 40 pixels apart from (320, 200) with 200 x 30 boxes centred on
    // them: the second box holds 220 < x < 420, 225 < y < 255.
    std::string values = "values: .word 0";
    for (int i = 1; i < 47; ++i) {
        int v = 0;
        switch (i) {
            case 24: v = 100; break;
            case 25: v = 100; break;
            case 26: v = 200; break;
            case 27: v = 30; break;
            case 32: v = 20; break;
            case 40: v = 40; break;
            case 41: v = 200; break;
            case 42: v = 30; break;
            case 43: v = 600; break;
            case 45: v = 440; break;
            default: break;
        }
        values += ", " + std::to_string(v);
    }
    TempDir game;
    WriteArchive(game, "data.adf",
                 {Assembled("BaseSys.bin",
                            ".host scene\n"
                            "        sysvalues 47, values\n"
                            "        flagsizes 64, 64\n"
                            "        story \"story.bin\", 0, -1\n"
                            "        setresult 5\n"
                            "        end\n"
                            "        alias \"AfterStory\", 9, 1\n"
                            "        setresult 3\n"
                            "        end\n" +
                                values + "\n"),
                  Assembled("story.bin",
                            ".host story\n"
                            "        allow 3\n"
                            "        choices\n"
                            "        choicepos 320, 200\n"
                            "        choice first, \"Yes\"\n"
                            "        choice second, \"No\"\n"
                            "        setresult 4\n"
                            "        end\n"
                            "first:  readset 1\n"
                            "        setresult 1\n"
                            "        end\n"
                            "second: readset 2\n"
                            "        setresult 1\n"
                            "        end\n")});
    Engine engine;
    ScopedProgramFolder folder(game);
    ScriptedHost host;
    ClickEvery20Frames(host);
    host.input.cursorX = 320;  // inside the second box only
    host.input.cursorY = 240;
    EXPECT_EQ(PlayGame(engine, host), 0);
    EXPECT_TRUE(host.boxes.empty()) << host.boxes.front();
    EXPECT_GE(host.input.clicks, 1);
    EXPECT_LT(host.input.frames, 2000);
    ASSERT_TRUE(game.Exists("cfg.cfg"));
    const std::string cfg = Dump(game, "cfg.cfg");
    EXPECT_NE(cfg.find("setting AfterStory 1"), std::string::npos) << cfg;
    ASSERT_EQ(ReadSystemFile("cfg.cfg"), 0);
    SetFlagSetSizes(64, 64);
    EXPECT_EQ(IsReaded(2), 1) << "the second choice's branch";
    EXPECT_EQ(IsReaded(1), 0);
}

}  // namespace
