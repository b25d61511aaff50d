// The demo's main route, played from its own title screen on the real program's frame loop
// (headless, the frame timer on a clock that moves only while it sleeps): the player types
// through lines, opens the menu with its window button and saves from there, opens the back
// log with its window button, makes the text choice, the graphic choice and the map choice,
// reaches the title again and quits. The files the game wrote are checked, and a second run
// loads the save from the title's load screen and sees the saved screen come back.
// TSUZURI_DEMO_SHOTS keeps the frames checked, as with the other demo tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "gamestate/AVGZEMManager.h"
#include "gamestate/Settings.h"
#include "platform/ImageLoader.h"
#include "support/ScopedProgramFolder.h"

namespace {

// Places of the screens, in screen pixels: the middles of the buttons.
constexpr int kTitleStartY = 280, kTitleLoadY = 330, kTitleQuitY = 430;
constexpr int kLogButtonX = 314 + 30, kMenuButtonX = 562 + 30, kWindowButtonY = 446 + 11;
constexpr int kMenuSaveY = 160, kMenuBackY = 340, kScreenBackY = 438;
constexpr int kSavedRow = 3;
int SlotRowY(int row) { return 80 + 68 * row; }

void CopyDemo(const TempDir& game) {
    for (const char* name : {"demo.adf", "bgm01.ogg"}) {
        const std::vector<uint8_t> bytes = ReadHostFile(std::string(TSUZURI_DEMO_DIR) + "/" + name);
        ASSERT_FALSE(bytes.empty()) << name << " was not built";
        game.Write(name, bytes);
    }
}

platform::DecodedImage Picture(const std::string& name) {
    const std::vector<uint8_t> png = ReadHostFile(std::string(TSUZURI_DEMO_GEN_DIR) + "/" + name);
    platform::DecodedImage image;
    EXPECT_EQ(platform::DecodeImageFromMemory(png.data(), static_cast<int>(png.size()), image, nullptr), 0) << name;
    return image;
}

// The largest difference of a colour channel between the shot and `scale` / 256 of the
// picture's pixel (256: the picture as it is).
int FromPicture(const Shot& shot, const platform::DecodedImage& picture, int x, int y, int scale = 256) {
    const uint32_t shown = shot.At(x, y);
    const uint8_t* drawn = &picture.bgra[(static_cast<size_t>(y) * picture.width + x) * 4];
    int most = 0;
    for (int c = 0; c < 3; ++c) {
        const int d = static_cast<int>((shown >> (8 * c)) & 0xFF) - drawn[c] * scale / 256;
        most = std::max(most, d < 0 ? -d : d);
    }
    return most;
}

// The largest FromPicture over a grid of points of a box, every 20 pixels.
int MostFromPicture(const Shot& shot, const platform::DecodedImage& picture, int x0, int y0, int x1, int y1,
                    int scale = 256) {
    int most = 0;
    for (int y = y0; y < y1; y += 20)
        for (int x = x0; x < x1; x += 20) most = std::max(most, FromPicture(shot, picture, x, y, scale));
    return most;
}

// The pixels of a box that differ by more than 40 in a channel between two shots.
int Differing(const Shot& a, const Shot& b, int x0, int y0, int w, int h) {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const uint32_t p = a.At(x, y), q = b.At(x, y);
            for (int c = 0; c < 3; ++c)
                if (std::abs(static_cast<int>((p >> (8 * c)) & 0xFF) - static_cast<int>((q >> (8 * c)) & 0xFF)) > 40) {
                    ++n;
                    break;
                }
        }
    return n;
}

// Left clicks at (x, y) every 20 frames from `from` up to `to`.
void ClickEvery20(std::vector<InputStep>& steps, int from, int to, int x, int y) {
    for (int f = from; f < to; f += 20) steps.push_back({f, x, y, true});
}

// The box of the message window's line.
constexpr int kLineX = 20, kLineY = 344, kLineW = 520, kLineH = 50;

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
        std::vector<InputStep>& steps = host.input.steps;
        steps.push_back({100, 320, kTitleStartY, true});                       // START
        ClickEvery20(steps, 180, 300, 320, 240);                               // lines 1 to 3
        steps.push_back({310, kMenuButtonX, kWindowButtonY, true});            // MENU
        steps.push_back({340, 320, kMenuSaveY, true});                         // SAVE
        steps.push_back({380, 300, SlotRowY(kSavedRow) + 32, true});           // slot 3
        steps.push_back({410, 320, kScreenBackY, true});                       // BACK to the menu
        steps.push_back({440, 320, kMenuBackY, true});                         // BACK to the story
        steps.push_back({450, 320, 240, false});
        steps.push_back({480, kLogButtonX, kWindowButtonY, true});             // LOG
        ClickEvery20(steps, 500, 1300, 320, 160);  // the park, the MOON card, a bare spot of the map
        ClickEvery20(steps, 1300, 1620, 100, 100);  // the SCHOOL, then the story's end
        steps.push_back({1700, 320, kTitleQuitY, true});                       // QUIT
        host.frameLimit = 2000;
        host.shotFrames = {{90, "route_title"},   {305, "route_line3"},   {335, "route_menu"},
                           {375, "route_save"},   {400, "route_saved"},   {475, "route_back"},
                           {490, "route_log"},    {820, "route_before_choice"}, {840, "route_text_choice"},
                           {1080, "route_before_cards"}, {1100, "route_cards"}, {1240, "route_map"},
                           {1680, "route_title_again"}};
        EXPECT_EQ(PlayGame(engine, host), 0);
        EXPECT_TRUE(host.boxes.empty()) << host.boxes.front();
        EXPECT_GT(host.input.frames, 1700);
        EXPECT_LT(host.input.frames, 1800) << "QUIT did not end the game";
        ASSERT_EQ(host.shots.size(), host.shotFrames.size());
        std::map<std::string, Shot>& s = host.shots;

        // The title: its picture above the buttons.
        EXPECT_LE(MostFromPicture(s["route_title"], title, 0, 0, 640, 200), 6);
        // Line 3: the room right of Ayaka (her sprite is 280 wide, centred on x = 220) and
        // her sprite over it.
        line3 = s["route_line3"];
        EXPECT_LE(MostFromPicture(line3, room, 380, 0, 640, 290), 6);
        int onSprite = 0;
        for (int y = 100; y < 320; y += 20)
            for (int x = 160; x < 300; x += 20) onSprite += FromPicture(line3, room, x, y) > 40;
        EXPECT_GT(onSprite, 60) << "no sprite";
        // The menu dims the story to half, the window gone; its buttons stand over it.
        EXPECT_LE(MostFromPicture(s["route_menu"], room, 440, 0, 640, 440, 127), 6);
        EXPECT_GT(Differing(s["route_menu"], line3, 220, 140, 200, 40), 2000) << "no SAVE button";
        // The save screen on its backdrop; the clicked row turns into a used one.
        EXPECT_LE(MostFromPicture(s["route_save"], sysBg, 0, 0, 20, 480), 6);
        EXPECT_GT(Differing(s["route_save"], s["route_saved"], 380, SlotRowY(kSavedRow), 200, 64), 300);
        EXPECT_LT(Differing(s["route_save"], s["route_saved"], 380, SlotRowY(kSavedRow + 1), 200, 64), 50);
        // Back in the story the screen is as it was; the log shows an older line in its place.
        EXPECT_LT(Differing(s["route_back"], line3, 0, 0, 640, 480), 200);
        EXPECT_GT(Differing(s["route_log"], line3, kLineX, kLineY, kLineW, kLineH), 100);
        EXPECT_LT(Differing(s["route_log"], line3, 0, 0, 640, 230), 50);
        // The text choice's boxes, the three cards, the map.
        EXPECT_GT(Differing(s["route_text_choice"], s["route_before_choice"], 120, 142, 400, 84), 4000);
        for (int cardX : {80, 245, 410})
            EXPECT_GT(Differing(s["route_cards"], s["route_before_cards"], cardX, 110, 150, 180), 4000) << cardX;
        EXPECT_LE(MostFromPicture(s["route_map"], map, 0, 0, 300, 290), 6);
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
        for (int line : {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 16, 18, 19, 20, 24, 25, 26})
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
    // The list shows slot 3 used, unlike the empty slot 2 above it.
    const Shot& list = host.shots["route_load_list"];
    int rowsDiffer = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 100; x < 560; ++x)
            rowsDiffer += list.At(x, SlotRowY(kSavedRow) + y) != list.At(x, SlotRowY(kSavedRow - 1) + y);
    EXPECT_GT(rowsDiffer, 500) << "the save is not listed";
    EXPECT_LE(MostFromPicture(host.shots["route_loaded"], room, 380, 0, 640, 290), 6);
    EXPECT_LT(Differing(host.shots["route_loaded"], line3, 0, 0, 640, 480), 200);
    EXPECT_TRUE(musicNamed);
}

}  // namespace
