// The game's own frame loop on the real window, device and sound, with the system script
// building a screen: the mouse comes from a driver just below the input layer, and a left
// click on a button must reach the script's handler.
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "support/ArchiveFixture.h"
#include "support/ScopedProgramFolder.h"

namespace {

TEST(SystemScreen, ALeftClickOnAButtonRunsTheScriptsHandler) {
    Engine engine;  // the program's own, current while it lives
    TempDir game;
    ScopedProgramFolder folder(game);
    // A button of 80 x 40 at (200, 150); its handler saves the game as save_007.sav and quits.
    WriteArchive(game, "data.adf",
                 {{"BaseSys.bin", Assemble(".host scene\n"
                                           "        part 1, 200, 150, button\n"
                                           "        setresult 4\n"
                                           "        end\n"
                                           "clicked: mov var[0], 7\n"
                                           "        save 0, failed\n"
                                           "        setresult 3\n"
                                           "        end\n"
                                           "failed: setresult 5\n"
                                           "        end\n"
                                           "button: .word 0, 65536, 0, 80, 40, 0, 1, 2, clicked\n")}});
    ScriptedHost host;
    host.frameLimit = 600;
    // The root task waits 30 frames before the system script runs; the clicks come later,
    // every other frame from frame 60 on, first on the button's edge, where they must do
    // nothing. From frame 80 on the mouse lies inside the button.
    host.input.cursorX = 200;
    host.input.cursorY = 170;
    host.input.everyFrame = [](ScriptedInput& in) {
        in.buttons[0] = (in.frames >= 60 && in.frames % 2 == 0) ? 0x80 : 0;
        if (in.frames >= 80) in.cursorX = 240;
    };
    EXPECT_EQ(PlayGame(engine, host), 0);
    EXPECT_TRUE(host.boxes.empty()) << host.boxes.front();
    EXPECT_LE(host.input.frames, host.frameLimit) << "the click never reached the handler";
    EXPECT_GT(host.input.frames, 80) << "a click on the edge counted";
    EXPECT_TRUE(game.Exists("save_007.sav"));
}

}  // namespace
