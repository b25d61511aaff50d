// The demo played from its own title screen on the real program's frame loop (headless, the
// frame timer on a clock that moves only while it sleeps), by a player who clicks when the
// game is ready. The main route: lines typed and read, the menu and a save into slot 3 from
// it, the back log and its voice, the text choice, the graphic choice, the map, the story's
// end, the title again and QUIT; the files the game wrote are checked, and a second run loads
// the save from the title's load screen. A second game reaches the rest from the game's own
// screens: auto and skip mode with their lamps, the settings and the load screen from the
// menu, the always-skip setting, and the quick save and quick load.
// TSUZURI_DEMO_SHOTS keeps the frames checked, as with the other demo tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "DemoPlay.h"
#include "gamestate/AVGZEMManager.h"
#include "gamestate/Settings.h"
#include "sound/SoundController.h"
#include "sound/SoundTable.h"
#include "support/ScopedProgramFolder.h"

namespace {

using namespace demo;

// Places of the screens, in screen pixels: the middles of the buttons.
constexpr int kTitleStartY = 280, kTitleLoadY = 330, kTitleQuitY = 430;
constexpr int kWindowButtonY = 446 + 11;
constexpr int kLogX = 314 + 30, kAutoX = 376 + 30, kSkipX = 438 + 30, kMenuX = 562 + 30;
constexpr int kVoiceX = 592 + 14, kVoiceY = 346 + 14;
constexpr int kMenuSaveY = 90, kMenuLoadY = 140, kMenuQuickSaveY = 190, kMenuQuickLoadY = 240,
              kMenuConfigY = 290, kMenuTitleY = 340, kMenuBackY = 390;
constexpr int kScreenBackY = 438, kConfigBackY = 420;
constexpr int kSavedRow = 3;
int SlotRowY(int row) { return 80 + 68 * row; }
// The first line of the message window's text, and the second (20 pixels a line).
constexpr int kLineX = 34, kLineY = 348, kLineH = 20;

// Sheets 2 and 3 as the system script loads them.
const SheetCuts& SysSheet() {
    static const SheetCuts s = LoadSheet("sys");
    return s;
}
const SheetCuts& WindowSheet() {
    static const SheetCuts s = LoadSheet("window");
    return s;
}

// Cuts: the menu's buttons (normal), the save-list rows, the pointers, the window's pieces.
constexpr int kCutSave = 6, kCutLoad = 3, kCutQuickSave = 60, kCutQuickLoad = 63, kCutConfig = 9,
              kCutTitle = 12, kCutBack = 15;
constexpr int kCutRowUsed = 35, kCutRowEmpty = 37;
constexpr int kCutPointerHand = 81, kCutPointerNothing = 82;
constexpr int kCutNamePlate = 1, kCutAuto = 11, kCutSkip = 14, kCutAutoOn = 23, kCutSkipOn = 24;

// The shown share of each of the five rows of a save or load list, each expected as `cut`
// (or as kCutRowUsed for the rows in `used`).
void ExpectSlotRows(const Shot& shot, const std::vector<int>& used, const char* what) {
    for (int row = 0; row < 5; ++row) {
        const bool isUsed = std::find(used.begin(), used.end(), row) != used.end();
        EXPECT_GE(CutShown(shot, SysSheet(), isUsed ? kCutRowUsed : kCutRowEmpty, 26, SlotRowY(row)), 0.9)
            << what << ": row " << row << " is covered";
    }
}

bool VoicePlaying() {
    const SoundController* c = GetSoundController();
    SoundObject* voice = c ? GetSoundTable().Get(c->VoiceHandle()) : nullptr;
    return voice && voice->IsPlaying();
}

TEST(DemoMainRoute, FromTheTitleThroughTheStoryAndBackThenTheSaveLoads) {
    const platform::DecodedImage title = Picture("title.png");
    const platform::DecodedImage room = Picture("bg_room.png");
    const platform::DecodedImage sysBg = Picture("sys_bg.png");
    const platform::DecodedImage map = Picture("map.png");
    ASSERT_EQ(room.width, 640);
    TempDir game;
    ASSERT_NO_FATAL_FAILURE(CopyDemo(game));
    Shot line3;
    {
        Engine engine;
        ScopedProgramFolder folder(game);
        ScriptedHost host;
        Player p;
        bool voiceBefore = true, voiceAfter = false;
        p.Shoot("route_title", nullptr, 90)
            .Click("START", 320, kTitleStartY)
            .Shoot("route_line1", [] { return LineWaits(1); })
            .Click("line 1", 320, 240)
            .Shoot("route_line2", [] { return LineWaits(2); })
            .Click("line 2", 320, 240)
            .Shoot("route_line3", [] { return LineWaits(3); }, 2)
            .Click("MENU", kMenuX, kWindowButtonY)
            .Move("away", 40, 470, nullptr, 2)
            .Shoot("route_menu", nullptr, 30)
            .Click("SAVE", 320, kMenuSaveY)
            .Move("off the list", 612, 240, nullptr, 2)
            .Shoot("route_save", nullptr, 30)
            .Click("slot 3", 300, SlotRowY(kSavedRow) + 32)
            .Move("off the list again", 612, 240, nullptr, 2)
            .Shoot("route_saved", nullptr, 20)
            .Click("BACK to the menu", 320, kScreenBackY)
            .Click("BACK to the story", 320, kMenuBackY, nullptr, 30)
            .Move("to the middle", 320, 240, nullptr, 2)
            .Shoot("route_back", nullptr, 30)
            .Click("LOG", kLogX, kWindowButtonY)
            .Move("off LOG", 320, 240, nullptr, 2)
            .Shoot("route_log", nullptr, 4)
            .Check("the log stops the voice", [&] { voiceBefore = VoicePlaying(); })
            .Click("VOICE", kVoiceX, kVoiceY)
            .Check("the voice replays", [&] { voiceAfter = VoicePlaying(); }, nullptr, 4)
            .Click("on to line 27", 320, 240)
            .Shoot("route_line27", [] { return LineWaits(27); }, 2)
            .Through("to the text choice", [] { return WindowMode() == MSGWIN_CHOICE; })
            .Move("over the first choice", 130, 160)
            .Shoot("route_text_choice", nullptr, 4)
            .Move("over the second choice", 130, 208)
            .Shoot("route_text_choice2", nullptr, 4)
            .Click("the park", 320, 160)
            .Through("to the cards' line", [] { return LineWaits(14); }, 320, 400)
            .Shoot("route_before_cards")
            .Click("line 14", 320, 400)
            .Move("off the cards", 320, 400, [] { return WindowMode() == MSGWIN_CHOICE; })
            .Shoot("route_cards", nullptr, 10)
            .Click("MOON", 320, 200)
            .Through("to the map", [] { return WindowMode() == MSGWIN_AREA && LineFlag() == 18; }, 320, 400)
            .Move("a bare spot", 320, 160)
            .Shoot("route_map", nullptr, 3)
            .Click("nothing there", 320, 160)
            .Through("the map again", [] { return WindowMode() == MSGWIN_AREA && LineFlag() == 19; }, 320, 400)
            .Move("the SCHOOL", 100, 100)
            .Shoot("route_map_school", nullptr, 3)
            .Click("to the SCHOOL", 100, 100)
            .Through("to the story's end", [] { return WindowMode() == MSGWIN_NONE; }, 320, 400)
            .Shoot("route_title_again", nullptr, 60)
            .Click("QUIT", 320, kTitleQuitY);
        p.Attach(host);
        host.frameLimit = 4000;
        EXPECT_EQ(PlayGame(engine, host), 0);
        EXPECT_EQ(p.Stuck(), "") << p.Log();
        EXPECT_TRUE(host.boxes.empty()) << host.boxes.front();
        EXPECT_LT(host.input.frames, p.FrameOf("QUIT") + 100) << "QUIT did not end the game";
        std::map<std::string, Shot>& s = host.shots;
        ASSERT_EQ(s.size(), 17u);

        // The title: its picture above the buttons.
        EXPECT_LE(MostFromPicture(s["route_title"], title, 0, 0, 640, 200), 6);
        // Narration shows no name plate; a line with a speaker does.
        EXPECT_LT(CutShown(s["route_line1"], WindowSheet(), kCutNamePlate, 20, 300), 0.2) << "an empty name plate";
        EXPECT_GE(CutShown(s["route_line2"], WindowSheet(), kCutNamePlate, 20, 300), 0.9);
        // Line 3: the room right of Ayaka (her sprite is 280 wide, centred on x = 220) and
        // her sprite over it.
        line3 = s["route_line3"];
        EXPECT_LE(MostFromPicture(line3, room, 380, 0, 640, 290), 6);
        int onSprite = 0;
        for (int y = 100; y < 320; y += 20)
            for (int x = 160; x < 300; x += 20) onSprite += FromPicture(line3, room, x, y) > 40;
        EXPECT_GT(onSprite, 60) << "no sprite";
        // The menu dims the story to half, the window gone; its buttons stand over the
        // dimming as they are drawn.
        EXPECT_LE(MostFromPicture(s["route_menu"], room, 440, 0, 640, 440, 127), 6);
        const std::pair<int, int> menuButtons[] = {{kCutSave, kMenuSaveY},       {kCutLoad, kMenuLoadY},
                                                   {kCutQuickSave, kMenuQuickSaveY}, {kCutQuickLoad, kMenuQuickLoadY},
                                                   {kCutConfig, kMenuConfigY},   {kCutTitle, kMenuTitleY},
                                                   {kCutBack, kMenuBackY}};
        for (const auto& [cut, y] : menuButtons)
            EXPECT_GE(CutShown(s["route_menu"], SysSheet(), cut, 220, y - 20), 0.9) << "menu button at " << y;
        // The save screen on its backdrop, every row of its list whole (Ayaka hidden); the
        // clicked row turns into a used one.
        EXPECT_LE(MostFromPicture(s["route_save"], sysBg, 0, 0, 20, 480), 6);
        ExpectSlotRows(s["route_save"], {}, "save");
        ExpectSlotRows(s["route_saved"], {kSavedRow}, "saved");
        // Back in the story the screen is as it was, Ayaka back; the log shows an older line
        // in its place, and its voice plays again from the VOICE icon.
        EXPECT_LT(Differing(s["route_back"], line3, 0, 0, 640, 480), 200);
        EXPECT_GT(Differing(s["route_log"], line3, kLineX, kLineY, 500, 2 * kLineH), 100);
        EXPECT_LT(Differing(s["route_log"], line3, 0, 0, 640, 230), 50);
        EXPECT_FALSE(voiceBefore);
        EXPECT_TRUE(voiceAfter) << "VOICE did not replay the line's voice";
        // Line 27 is 24 characters and "。」": both hang on its only line, and the second
        // line is empty.
        const Shot& line27 = s["route_line27"];
        EXPECT_FALSE(TextColumns(line27, kLineX + 24 * 19, kLineY, 40, kLineH).empty()) << "no hanging 。」";
        EXPECT_TRUE(TextColumns(line27, kLineX, kLineY + kLineH, 500, kLineH).empty()) << "」 starts a line";
        // The hovered choice's text is centred on its box (x 120 to 520; the pointer stands
        // left of x 150). The street's dusk dims its white a little.
        for (const auto& [name, y] : {std::pair<const char*, int>{"route_text_choice", 160}, {"route_text_choice2", 208}}) {
            const std::vector<int> columns = TextColumns(s[name], 150, y - 12, 340, 24, 170);
            ASSERT_FALSE(columns.empty()) << name;
            EXPECT_NEAR((columns.front() + columns.back()) / 2.0, 320, 4) << name << ": text from " << columns.front()
                                                                        << " to " << columns.back();
        }
        // The three cards.
        for (int cardX : {80, 245, 410})
            EXPECT_GT(Differing(s["route_cards"], s["route_before_cards"], cardX, 110, 150, 180), 4000) << cardX;
        // The map, the pointer over it: the arrow with a question mark on a bare spot, the
        // hand over a place.
        EXPECT_LE(MostFromPicture(s["route_map"], map, 0, 0, 300, 140), 6);
        EXPECT_GE(CutShown(s["route_map"], SysSheet(), kCutPointerNothing, 320, 160), 0.9) << "no pointer";
        EXPECT_GE(CutShown(s["route_map_school"], SysSheet(), kCutPointerHand, 100, 100), 0.9) << "no pointer";
        EXPECT_LE(MostFromPicture(s["route_title_again"], title, 0, 0, 640, 200), 6);
    }

    // The files: the save's header holds the chapter, and its items the presentation state;
    // "cfg.cfg" the settings and the flags of the route.
    ASSERT_TRUE(game.Exists("save_003.sav"));
    const std::string save = Dump(game, "save_003.sav");
    EXPECT_TRUE(HasLine(save, "header 1")) << save;
    EXPECT_NE(save.find("AVGZEMManager"), std::string::npos) << save;
    EXPECT_NE(save.find("NovelFileMgrInfo"), std::string::npos) << save;
    const std::string cfg = Dump(game, "cfg.cfg");
    EXPECT_TRUE(HasLine(cfg, "setting BGMVolume 8")) << cfg;
    EXPECT_TRUE(HasLine(cfg, "setting MsgSpeed 5")) << cfg;
    {
        ScopedProgramFolder folder(game);
        InitSaveData();  // the key, then "cfg.cfg"
        SetFlagSetSizes(1024, 64);
        // The lines of the route taken; those of the other branches stay unread.
        for (int line : {1, 2, 3, 27, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 16, 18, 19, 20, 24, 25, 26})
            EXPECT_EQ(IsReaded(line), 1) << "line " << line;
        for (int line : {9, 15, 17, 21, 22, 23}) EXPECT_EQ(IsReaded(line), 0) << "line " << line;
        EXPECT_EQ(IsCGShow(0), 1);
    }

    // The second run loads slot 3 from the title's load screen: the room, Ayaka and line 3
    // come back, and the music the save named plays.
    Engine engine;
    ScopedProgramFolder folder(game);
    ScriptedHost host;
    host.input.steps = {{100, 320, kTitleLoadY, true}, {130, 40, 470, false},
                        {160, 300, SlotRowY(kSavedRow) + 32, true}, {170, 320, 240, false}};
    host.shotFrames = {{150, "route_load_list"}, {300, "route_loaded"}};
    host.frameLimit = 320;
    bool musicNamed = false;
    host.input.everyFrame = [&musicNamed](ScriptedInput& in) {
        if (in.frames != 300) return;
        const AVGZEMManager* z = GetCurAVGZEMManager();
        if (!z || !z->IsBGMOn()) return;
        for (const AVGLoadGroup& group : z->RecordedLoads())
            for (const AVGLoadEntry& entry : group.entries) musicNamed = musicNamed || entry.name == "bgm01.ogg";
    };
    EXPECT_EQ(PlayGame(engine, host), 0);
    EXPECT_TRUE(host.boxes.empty()) << host.boxes.front();
    ASSERT_EQ(host.shots.size(), 2u);
    // The list shows slot 3 used, unlike the empty slots around it.
    ExpectSlotRows(host.shots["route_load_list"], {kSavedRow}, "load");
    EXPECT_LE(MostFromPicture(host.shots["route_loaded"], room, 380, 0, 640, 290), 6);
    EXPECT_LT(Differing(host.shots["route_loaded"], line3, 0, 0, 640, 480), 200);
    EXPECT_TRUE(musicNamed);
}

// Auto and skip mode from their window buttons, with their lamps; the settings and the load
// screen from the menu; the always-skip setting; the quick save and the quick load.
TEST(DemoMainRoute, TheMenuAndTheWindowButtonsReachEveryFeature) {
    const platform::DecodedImage sysBg = Picture("sys_bg.png");
    TempDir game;
    ASSERT_NO_FATAL_FAILURE(CopyDemo(game));
    {
        Engine engine;
        ScopedProgramFolder folder(game);
        ScriptedHost host;
        Player p;
        int quickSavedLine = -1;
        p.Click("START", 320, kTitleStartY, nullptr, 100)
            .Click("AUTO", kAutoX, kWindowButtonY, [] { return LineWaits(1); })
            .Move("off AUTO", 320, 240, nullptr, 2)
            .Shoot("auto_on", nullptr, 6)
            .Shoot("auto_line2", [] { return LineFlag() == 2 && WindowMode() == MSGWIN_AUTOSKIP; })
            .Click("a click ends auto mode", 320, 240, [] { return LineFlag() == 3; })
            .Shoot("auto_off", [] { return WindowMode() == MSGWIN_TEXT && Var(22) == 1; }, 2)
            .Click("MENU", kMenuX, kWindowButtonY)
            .Click("CONFIG", 320, kMenuConfigY, nullptr, 30)
            .Move("off the settings", 612, 470, nullptr, 2)
            .Shoot("config_in_game", nullptr, 30)
            .Click("SKIP UNREAD: ON", 220 + 124 + 60, 310 + 16)
            .Click("BACK to the menu", 320, kConfigBackY, nullptr, 10)
            .Click("LOAD", 320, kMenuLoadY, nullptr, 30)
            .Move("off the list", 612, 240, nullptr, 2)
            .Shoot("load_in_game", nullptr, 30)
            .Click("BACK to the menu again", 320, kScreenBackY)
            .Click("Q.SAVE", 320, kMenuQuickSaveY, nullptr, 30)
            .Move("to the middle", 320, 240, nullptr, 2)
            .Shoot("quick_saved", nullptr, 30)
            .Check("the line", [&] { quickSavedLine = LineFlag(); })
            .Click("SKIP", kSkipX, kWindowButtonY)
            .Move("off SKIP", 320, 400, nullptr, 2)
            .Shoot("skip_on", [] { return WindowMode() == MSGWIN_AUTOSKIP; }, 5)
            .Check("skip mode ends at the choice", [] {}, [] { return WindowMode() == MSGWIN_CHOICE; })
            .Shoot("skip_done", nullptr, 40)  // once the dusk has faded in
            .Click("MENU at the choice", kMenuX, kWindowButtonY)
            .Click("Q.LOAD", 320, kMenuQuickLoadY, nullptr, 30)
            .Move("to the middle again", 320, 240, nullptr, 2)
            .Shoot("quick_loaded", [&] { return LineWaits(quickSavedLine); }, 30)
            .Click("MENU after the load", kMenuX, kWindowButtonY)
            .Click("TITLE", 320, kMenuTitleY, nullptr, 30)
            .Click("QUIT", 320, kTitleQuitY, [] { return WindowMode() == MSGWIN_NONE; }, 100);
        p.Attach(host);
        host.frameLimit = 3000;
        EXPECT_EQ(PlayGame(engine, host), 0);
        EXPECT_EQ(p.Stuck(), "") << p.Log();
        EXPECT_TRUE(host.boxes.empty()) << host.boxes.front();
        std::map<std::string, Shot>& s = host.shots;
        ASSERT_EQ(s.size(), 9u);

        // AUTO is lit from its click on, through the lines it runs, and goes out when a click
        // ends auto mode.
        EXPECT_GE(CutShown(s["auto_on"], WindowSheet(), kCutAutoOn, 376, 446), 0.9) << "AUTO is not lit";
        EXPECT_GE(CutShown(s["auto_line2"], WindowSheet(), kCutAutoOn, 376, 446), 0.9) << "AUTO is not lit";
        EXPECT_GE(CutShown(s["auto_off"], WindowSheet(), kCutAuto, 376, 446), 0.9) << "AUTO stays lit";
        // The settings from the menu, on their backdrop without Ayaka (her sprite would stand
        // between the rows at x 80 to 360).
        EXPECT_LE(MostFromPicture(s["config_in_game"], sysBg, 80, 110, 360, 116), 6);
        EXPECT_LE(MostFromPicture(s["config_in_game"], sysBg, 80, 470, 360, 480), 6);
        // The load screen from the menu: the list whole.
        ExpectSlotRows(s["load_in_game"], {}, "load");
        // SKIP is lit while skip mode runs over the unread lines (every line may be skipped
        // now) and goes out at the choice, where skip mode ends (under the street's orange
        // dusk, colour overlay 0 at alpha 72).
        EXPECT_GE(CutShown(s["skip_on"], WindowSheet(), kCutSkipOn, 438, 446), 0.9) << "SKIP is not lit";
        const Tint dusk{255, 120, 40, 72};
        EXPECT_GE(CutShown(s["skip_done"], WindowSheet(), kCutSkip, 438, 446, dusk), 0.9) << "SKIP stays lit";
        // The quick load brings the quick-saved line back as it was.
        EXPECT_GE(quickSavedLine, 3);
        EXPECT_LT(Differing(s["quick_loaded"], s["quick_saved"], 0, 0, 640, 480), 200);
    }
    const std::string cfg = Dump(game, "cfg.cfg");
    EXPECT_TRUE(HasLine(cfg, "setting AlwaysSkip 1")) << cfg;
    EXPECT_FALSE(game.Exists("save_000.sav")) << "the quick save went to a file";
}

}  // namespace
