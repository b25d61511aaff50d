// The demo game's system screens, played headless on the game's own frame loop: the mouse
// comes from a driver just below the input layer and follows a script of moves and clicks,
// and the back buffer is read back at chosen frames. Set TSUZURI_DEMO_SHOTS to a folder to
// also keep those frames there as PPM pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "DemoPlay.h"
#include "core/AppServices.h"
#include "platform/HostPath.h"
#include "support/ArchiveFixture.h"
#include "support/ScopedProgramFolder.h"

namespace {

// The folders the build fills: the game, and the staged members of its archive.
std::string DemoFolder() { return platform::ExecutableFolder() + "../demo/"; }
std::string DemoGenFolder() { return platform::ExecutableFolder() + "../demo-data/gen/"; }

// Runs the game until it quits, with the pointer in the corner until the first step.
int Play(Engine& engine, ScriptedHost& host) {
    host.input.cursorX = 0;
    host.input.cursorY = 0;
    return PlayGame(engine, host);
}

// The demo's own game folder: its archive and its music.
void CopyDemo(const TempDir& game) {
    game.Write("demo.adf", ReadHostFile(DemoFolder() + "demo.adf"));
    game.Write("bgm01.ogg", ReadHostFile(DemoFolder() + "bgm01.ogg"));
}

// Places of the screens, in screen pixels: the buttons' middles and the settings' slider.
constexpr int kButtonX = 320;
constexpr int kTitleLoadY = 330, kTitleConfigY = 380, kTitleQuitY = 430;
constexpr int kConfigBackY = 420, kSaveBackY = 438;
constexpr int kBgmSliderY = 94;
constexpr int kOptionLeftX = 220 + 60, kOptionRightX = 220 + 124 + 60;
constexpr int kFontY = 270 + 16, kScreenModeY = 350 + 16;
int SliderStepX(int step) { return 220 + 20 * step + 10; }

TEST(DemoScreens, SettingsChangedOnTheSettingsScreenAreKeptInCfgCfg) {
    Engine engine;  // the program's own, current while it lives
    TempDir game;
    ScopedProgramFolder folder(game);
    CopyDemo(game);
    ScriptedHost host;
    // The title is up by frame 70 (30 frames before the system script, then its fade);
    // each screen change takes a fade of 20 frames.
    host.input.steps = {
        {80, 300, 230, false},
        {100, kButtonX, kTitleConfigY, true},  // CONFIG
        {170, SliderStepX(3), kBgmSliderY, true},  // BGM volume 3
        {190, SliderStepX(3), kBgmSliderY + 40, false},
        {196, kOptionRightX, kFontY, true},    // MINCHO
        {200, kButtonX, kConfigBackY, true},  // BACK
        {250, kButtonX, kTitleLoadY, true},   // LOAD
        {305, 604, 402, true},                // the next page
        {320, kButtonX, kSaveBackY, true},    // BACK
        {370, 40, 40, false},
        {380, kButtonX, kTitleQuitY, true},   // QUIT
    };
    host.shotFrames = {{90, "title"}, {160, "config"}, {195, "config_bgm3"}, {240, "title_again"}, {300, "load"},
                       {315, "load_page2"}};
    EXPECT_EQ(Play(engine, host), 0);
    EXPECT_TRUE(host.boxes.empty()) << host.boxes.front();
    EXPECT_LT(host.input.frames, 480) << "QUIT did not end the game";
    EXPECT_GT(host.input.frames, 380);

    // Written at exit: the changed volume and font, the others at the script's initial values.
    const std::string cfg = Dump(game, "cfg.cfg");
    EXPECT_TRUE(HasLine(cfg, "setting BGMVolume 3")) << cfg;
    EXPECT_TRUE(HasLine(cfg, "setting SEVolume 8")) << cfg;
    EXPECT_TRUE(HasLine(cfg, "setting MsgSpeed 5")) << cfg;
    EXPECT_TRUE(HasLine(cfg, "setting FontStyle 1")) << cfg;

    ASSERT_EQ(host.shots.size(), 6u);
    const Shot& titleShot = host.shots["title"];
    const Shot& config = host.shots["config"];
    const Shot& config3 = host.shots["config_bgm3"];
    // The pointer is an arrow of its own, drawn with its tip at the mouse.
    EXPECT_GE(demo::CutShown(titleShot, demo::LoadSheet("sys"), 80, 300, 230), 0.9) << "not the arrow";
    // The title and the screen behind the settings differ where the title's logo stands,
    // and the title comes back the same after the settings.
    EXPECT_GT(Distance(MeanOf(titleShot, 100, 60, 440, 120), MeanOf(config, 100, 60, 440, 120)), 30);
    EXPECT_LT(Distance(MeanOf(titleShot, 100, 60, 440, 120), MeanOf(host.shots["title_again"], 100, 60, 440, 120)), 4);
    // The BGM slider: step 8 (the initial value) is filled before, step 9 never; after the
    // click steps 4 to 8 are empty.
    const Mean filled8 = MeanOf(config, SliderStepX(8) - 5, kBgmSliderY - 6, 10, 12);
    const Mean empty9 = MeanOf(config, SliderStepX(9) - 5, kBgmSliderY - 6, 10, 12);
    EXPECT_GT(Distance(filled8, empty9), 30);
    EXPECT_LT(Distance(MeanOf(config3, SliderStepX(8) - 5, kBgmSliderY - 6, 10, 12), empty9), 10);
    EXPECT_GT(Distance(MeanOf(config3, SliderStepX(3) - 5, kBgmSliderY - 6, 10, 12), empty9), 30);
    // The load screen pages: the first row's slot number turns from 00 to 05, the rest of
    // the row stays.
    const Shot& load = host.shots["load"];
    const Shot& page2 = host.shots["load_page2"];
    EXPECT_GT(Distance(MeanOf(load, 26 + 88, 100, 16, 24), MeanOf(page2, 26 + 88, 100, 16, 24)), 8);
    EXPECT_LT(Distance(MeanOf(load, 26 + 140, 100, 200, 24), MeanOf(page2, 26 + 140, 100, 200, 24)), 3);
}

// The screen mode from the settings screen: FULL switches to full screen, WINDOW back, and the
// option shows the mode; the game runs on in both.
TEST(DemoScreens, TheSettingsScreenSwitchesTheScreenMode) {
    Engine engine;
    TempDir game;
    ScopedProgramFolder folder(game);
    CopyDemo(game);
    ScriptedHost host;
    demo::Player p;
    int windowedInFull = -1, windowedAfter = -1;
    p.Click("CONFIG", kButtonX, kTitleConfigY, nullptr, 100)
        .Click("FULL", kOptionRightX, kScreenModeY, nullptr, 50)
        .Move("off the options", 600, 470, nullptr, 2)
        .Shoot("full", nullptr, 20)
        .Check("full screen", [&] { windowedInFull = IsWindowedFlag(); })
        .Click("FULL again", kOptionRightX, kScreenModeY)
        .Click("WINDOW", kOptionLeftX, kScreenModeY, nullptr, 20)
        .Move("off the options again", 600, 470, nullptr, 2)
        .Shoot("windowed", nullptr, 20)
        .Check("windowed", [&] { windowedAfter = IsWindowedFlag(); })
        .Click("BACK", kButtonX, kConfigBackY)
        .Click("QUIT", kButtonX, kTitleQuitY, nullptr, 60);
    p.Attach(host);
    EXPECT_EQ(Play(engine, host), 0);
    EXPECT_EQ(p.Stuck(), "") << p.Log();
    EXPECT_TRUE(host.boxes.empty()) << host.boxes.front();
    EXPECT_EQ(windowedInFull, 0);
    EXPECT_EQ(windowedAfter, 1) << "FULL clicked again switched the mode back";
    ASSERT_EQ(host.shots.size(), 2u);
    // The option group shows the mode: FULL selected, then WINDOW.
    const demo::SheetCuts sys = demo::LoadSheet("sys");
    EXPECT_GE(demo::CutShown(host.shots["full"], sys, 77, 220 + 124, 350), 0.9);
    EXPECT_GE(demo::CutShown(host.shots["windowed"], sys, 74, 220, 350), 0.9);
    EXPECT_TRUE(HasLine(Dump(game, "cfg.cfg"), "setting FullScreen 0"));
}

// The game always starts in a window: after a game that quit in full screen, the next one
// opens in a window and its SCREEN option shows WINDOW, not the FULL that cfg.cfg keeps.
TEST(DemoScreens, AfterQuittingInFullScreenTheNextGameStartsInAWindowAndTheOptionSaysSo) {
    TempDir game;
    CopyDemo(game);
    {
        Engine engine;
        ScopedProgramFolder folder(game);
        ScriptedHost host;
        demo::Player p;
        p.Click("CONFIG", kButtonX, kTitleConfigY, nullptr, 100)
            .Click("FULL", kOptionRightX, kScreenModeY, nullptr, 50)
            .Click("BACK", kButtonX, kConfigBackY, nullptr, 20)
            .Click("QUIT", kButtonX, kTitleQuitY, nullptr, 60);
        p.Attach(host);
        EXPECT_EQ(Play(engine, host), 0);
        EXPECT_EQ(p.Stuck(), "") << p.Log();
        ASSERT_TRUE(HasLine(Dump(game, "cfg.cfg"), "setting FullScreen 1"));
    }
    Engine engine;
    ScopedProgramFolder folder(game);
    ScriptedHost host;
    demo::Player p;
    int windowed = -1;
    p.Click("CONFIG", kButtonX, kTitleConfigY, nullptr, 100)
        .Move("off the options", 600, 470, nullptr, 50)
        .Shoot("config", nullptr, 2)
        .Check("the mode", [&] { windowed = IsWindowedFlag(); })
        .Click("BACK", kButtonX, kConfigBackY)
        .Click("QUIT", kButtonX, kTitleQuitY, nullptr, 60);
    p.Attach(host);
    EXPECT_EQ(Play(engine, host), 0);
    EXPECT_EQ(p.Stuck(), "") << p.Log();
    EXPECT_EQ(windowed, 1);
    const demo::SheetCuts sys = demo::LoadSheet("sys");
    EXPECT_GE(demo::CutShown(host.shots["config"], sys, 74, 220, 350), 0.9) << "WINDOW is not selected";
    EXPECT_LT(demo::CutShown(host.shots["config"], sys, 77, 220 + 124, 350), 0.5) << "FULL is selected";
}

// The save screen as the in-game menu opens it: a small system script of the test sets up
// what the demo's does for that screen, sets the chapter, starts Save.bin and quits when it
// ends. The demo itself then loads the save.
TEST(DemoScreens, TheSaveScreenSavesIntoTheClickedSlotAndTheLoadScreenLoadsIt) {
    TempDir game;
    {
        Engine engine;  // the program's own, current while it lives
        ScopedProgramFolder folder(game);
        std::vector<ArchiveMember> members;
        for (const char* name : {"Save.bin", "sys.png", "sys.cut", "window.png", "window.cut", "sys_bg.png",
                                 "se_click.wav", "se_chime.wav", "se_door.wav", "se_rumble.wav"})
            members.push_back({name, ReadHostFile(DemoGenFolder() + name)});
        members.push_back({"BaseSys.bin", Assemble(".host scene\n"
                                                   "        sysvalues 1, values\n"
                                                   "        pickclr\n"
                                                   "        pick 1, 10\n"
                                                   "        pickalloc\n"
                                                   "        sheetload \"sys.png\", 2\n"
                                                   "        cutload \"sys.cut\", 2\n"
                                                   "        sheetload \"window.png\", 3\n"
                                                   "        cutload \"window.cut\", 3\n"
                                                   "        imageload 1, \"sys_bg.png\"\n"
                                                   "        seload \"se_click.wav\"\n"
                                                   "        seload \"se_chime.wav\"\n"
                                                   "        seload \"se_door.wav\"\n"
                                                   "        seload \"se_rumble.wav\"\n"
                                                   "        mov var[10], 7\n"
                                                   "        subscene \"Save.bin\", 0\n"
                                                   "        setresult 5\n"
                                                   "        end\n"
                                                   "        setresult 3\n"
                                                   "        end\n"
                                                   "values: .word 10\n")});
        WriteArchive(game, "demo.adf", members);
        ScriptedHost host;
        host.input.steps = {
            {60, 300, 80 + 68 * 2 + 32, true},  // the third row: slot 2
            {120, kButtonX, kSaveBackY, true},  // BACK
        };
        host.shotFrames = {{55, "save_empty"}, {80, "save_used"}};
        EXPECT_EQ(Play(engine, host), 0);
        EXPECT_TRUE(host.boxes.empty()) << host.boxes.front();
        EXPECT_LT(host.input.frames, 200) << "BACK did not end the save screen";

        ASSERT_TRUE(game.Exists("save_002.sav"));
        EXPECT_FALSE(game.Exists("save_000.sav"));
        // The header holds the picked variables: the chapter.
        EXPECT_TRUE(HasLine(Dump(game, "save_002.sav"), "header 7")) << Dump(game, "save_002.sav");
        // The clicked row turned from the empty cut into the used one, with its digits.
        ASSERT_EQ(host.shots.size(), 2u);
        const int rowY = 80 + 68 * 2;
        EXPECT_GT(Distance(MeanOf(host.shots["save_empty"], 140, rowY + 20, 300, 24),
                           MeanOf(host.shots["save_used"], 140, rowY + 20, 300, 24)),
                  8);
    }

    // A second run of the demo itself: its load screen lists the save; a click on an empty
    // row does nothing, a click on the saved one loads it and closes the screen.
    CopyDemo(game);
    Engine engine;
    ScopedProgramFolder folder(game);
    ScriptedHost host;
    const int emptyRowY = 80 + 68 * 1 + 32, savedRowY = 80 + 68 * 2 + 32;
    host.input.steps = {
        {100, kButtonX, kTitleLoadY, true},  // LOAD
        {160, 300, emptyRowY, true},         // slot 1: empty
        {180, 300, savedRowY, true},         // slot 2: the save
    };
    host.shotFrames = {{150, "load"}, {175, "load_after_empty"}, {260, "loaded"}};
    host.frameLimit = 300;  // with no story yet the game stays on the loaded screen
    EXPECT_EQ(Play(engine, host), 0);
    EXPECT_TRUE(host.boxes.empty()) << host.boxes.front();
    ASSERT_EQ(host.shots.size(), 3u);
    const int rowY = 80 + 68 * 2;
    const Mean savedRow = MeanOf(host.shots["load"], 140, rowY + 20, 300, 24);
    const Mean emptyRow = MeanOf(host.shots["load"], 140, rowY - 68 + 20, 300, 24);
    EXPECT_GT(Distance(savedRow, emptyRow), 8) << "the save is not listed";
    EXPECT_LT(Distance(savedRow, MeanOf(host.shots["load_after_empty"], 140, rowY + 20, 300, 24)), 3);
    // Loaded: the screen and its list are gone.
    const Mean loadedRow = MeanOf(host.shots["loaded"], 140, rowY + 20, 300, 24);
    EXPECT_GT(Distance(savedRow, loadedRow), 8) << "the load screen stayed";
}

}  // namespace
