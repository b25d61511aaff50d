// The demo game's system screens, played headless on the game's own frame loop: the mouse
// comes from a driver just below the input layer and follows a script of moves and clicks,
// and the back buffer is read back at chosen frames. Set TSUZURI_DEMO_SHOTS to a folder to
// also keep those frames there as PPM pictures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/Engine.h"
#include "app/GameApplication.h"
#include "core/AppFrame.h"
#include "core/Helpers.h"
#include "graphics/Device.h"
#include "platform/Host.h"
#include "platform/HostPath.h"
#include "support/ArchiveFixture.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"
#include "tsuzuri-tool/Assembler.h"
#include "tsuzuri-tool/SaveDumpCommand.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The folders the build fills: the game, and the staged members of its archive.
std::string DemoFolder() { return platform::ExecutableFolder() + "../demo/"; }
std::string DemoGenFolder() { return platform::ExecutableFolder() + "../demo-data/gen/"; }

Bytes ReadHost(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One step of the player: from `frame` on the mouse is at (x, y); with `click` the left
// button goes down in that frame (and up in the next).
struct Step {
    int frame;
    int x, y;
    bool click;
};

class ScriptedMouse final : public platform::InputDriver {
public:
    explicit ScriptedMouse(platform::InputDriver& real) : real_(real) {}
    int Open() override { return real_.Open(); }
    void Close() override { real_.Close(); }
    int CreateKeyboard() override { return real_.CreateKeyboard(); }
    int CreateMouse() override { return 1; }
    void ReleaseKeyboard() override { real_.ReleaseKeyboard(); }
    void ReleaseMouse() override {}
    int AcquireKeyboard() override { return real_.AcquireKeyboard(); }
    int AcquireMouse() override { return platform::kInputOk; }
    int ReadKeyboard(uint8_t state[256]) override { return real_.ReadKeyboard(state); }
    // Read once per frame: the frame counter.
    int ReadMouseButtons(uint8_t b[4]) override {
        ++frames;
        std::memset(b, 0, 4);
        for (const Step& s : steps)
            if (s.frame == frames && s.click) b[0] = 0x80;
        return platform::kInputOk;
    }
    void GetCursorPos(int& px, int& py) override {
        px = 0;
        py = 0;
        for (const Step& s : steps)
            if (s.frame <= frames) {
                px = s.x;
                py = s.y;
            }
    }
    void SetCursorPos(int, int) override {}
    int OpenControllers(int max) override { return real_.OpenControllers(max); }
    void CloseControllers() override { real_.CloseControllers(); }
    int AcquireController(int slot) override { return real_.AcquireController(slot); }
    int PollController(int slot) override { return real_.PollController(slot); }

    std::vector<Step> steps;
    int frames = 0;

private:
    platform::InputDriver& real_;
};

// A picture read back from the back buffer, 0xAARRGGBB per pixel.
struct Shot {
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * w + x]; }
};

// The SDL host with the scripted mouse; it reads the back buffer after each frame named in
// `shotFrames`, and closes the game after `frameLimit` frames in case the quit never comes.
class ScriptedHost final : public platform::Host {
public:
    ScriptedHost() : real_(platform::CreateSdlHost()), mouse(real_->Input()) {}
    int AcquireInstanceLock(const std::string&) override { return 1; }
    void ReleaseInstanceLock() override {}
    std::unique_ptr<platform::Window> CreateMainWindow(const platform::WindowDesc& desc) override {
        return real_->CreateMainWindow(desc);
    }
    bool PollEvent(platform::Msg& out) override {
        if (mouse.frames != lastFrame_) {
            lastFrame_ = mouse.frames;
            if (shotFrames.count(lastFrame_)) TakeShot(shotFrames[lastFrame_]);
        }
        if (mouse.frames > frameLimit && !closeSent_) {
            closeSent_ = true;
            out = platform::Msg();
            out.message = platform::WM_APP_CLOSE_REQUEST;
            return true;
        }
        return real_->PollEvent(out);
    }
    void WaitEvent() override { real_->WaitEvent(); }
    void ShowMessageBox(const std::string& text, const std::string& caption) override {
        boxes.push_back(text);
        real_->ShowMessageBox(text, caption);
    }
    void ShowSystemCursor(bool show) override { real_->ShowSystemCursor(show); }
    platform::InputDriver& Input() override { return mouse; }

    std::unique_ptr<platform::Host> real_;
    ScriptedMouse mouse;
    int frameLimit = 900;
    std::map<int, std::string> shotFrames;  // frame -> name
    std::map<std::string, Shot> shots;
    std::vector<std::string> boxes;

private:
    void TakeShot(const std::string& name) {
        Shot shot;
        if (ReadBackBuffer(&shot.pixels, &shot.w, &shot.h) != 0) return;
        if (const char* folder = std::getenv("TSUZURI_DEMO_SHOTS")) {
            std::ofstream ppm(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
            ppm << "P6\n" << shot.w << " " << shot.h << "\n255\n";
            for (uint32_t p : shot.pixels) {
                const char rgb[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)};
                ppm.write(rgb, 3);
            }
        }
        shots[name] = std::move(shot);
    }

    int lastFrame_ = 0;
    bool closeSent_ = false;
};

// save-dump's lines of a file of the game folder.
std::string Dump(const TempDir& dir, const std::string& name) {
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    SaveDumpCommand({dir.HostPath() + name}, out, err);
    std::fclose(err);
    std::rewind(out);
    std::string text;
    for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) text.push_back(static_cast<char>(c));
    std::fclose(out);
    return text;
}

bool HasLine(const std::string& text, const std::string& line) {
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (l == line) return true;
    return false;
}

// The mean colour of a box of a shot, as (r, g, b).
struct Mean {
    int r = 0, g = 0, b = 0;
};
Mean MeanOf(const Shot& s, int x0, int y0, int w, int h) {
    long r = 0, g = 0, b = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const uint32_t p = s.At(x, y);
            r += (p >> 16) & 0xFF;
            g += (p >> 8) & 0xFF;
            b += p & 0xFF;
        }
    const long n = static_cast<long>(w) * h;
    return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
}
int Distance(const Mean& a, const Mean& b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// Runs the game until it quits, on the program's own engine.
int Play(Engine& engine, ScriptedHost& host) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string title = SjisText("ラヌクモ体験版 Ver.C");
    InitFrameGlobals(title, title);
    int exitCode = -1;
    {
        GameApplication app(host, engine);
        app.Run();
        exitCode = app.ExitCode();
    }
    return exitCode;
}

// The demo's own game folder: its archive and its music.
void CopyDemo(const TempDir& game) {
    game.Write("demo.adf", ReadHost(DemoFolder() + "demo.adf"));
    game.Write("bgm01.ogg", ReadHost(DemoFolder() + "bgm01.ogg"));
}

// Places of the screens, in screen pixels: the buttons' middles and the settings' slider.
constexpr int kButtonX = 320;
constexpr int kTitleLoadY = 330, kTitleConfigY = 380, kTitleQuitY = 430;
constexpr int kConfigBackY = 428, kSaveBackY = 438;
constexpr int kBgmSliderY = 114;
int SliderStepX(int step) { return 220 + 20 * step + 10; }

TEST(DemoScreens, SettingsChangedOnTheSettingsScreenAreKeptInCfgCfg) {
    Engine engine;  // the program's own, current while it lives
    TempDir game;
    ScopedProgramFolder folder(game);
    CopyDemo(game);
    ScriptedHost host;
    // The title is up by frame 70 (30 frames before the system script, then its fade);
    // each screen change takes a fade of 20 frames.
    host.mouse.steps = {
        {100, kButtonX, kTitleConfigY, true},  // CONFIG
        {170, SliderStepX(3), kBgmSliderY, true},  // BGM volume 3
        {190, SliderStepX(3), kBgmSliderY + 40, false},
        {196, 220 + 124 + 60, 366, true},      // MINCHO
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
    EXPECT_LT(host.mouse.frames, 480) << "QUIT did not end the game";
    EXPECT_GT(host.mouse.frames, 380);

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

std::vector<uint8_t> Assemble(const std::string& source) {
    CodeImage image;
    std::string error;
    EXPECT_TRUE(AssembleSource(source, "BaseSys.zasm", image, error)) << error;
    return WriteCodeFile(image);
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
            members.push_back({name, ReadHost(DemoGenFolder() + name)});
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
        host.mouse.steps = {
            {60, 300, 80 + 68 * 2 + 32, true},  // the third row: slot 2
            {120, kButtonX, kSaveBackY, true},  // BACK
        };
        host.shotFrames = {{55, "save_empty"}, {80, "save_used"}};
        EXPECT_EQ(Play(engine, host), 0);
        EXPECT_TRUE(host.boxes.empty()) << host.boxes.front();
        EXPECT_LT(host.mouse.frames, 200) << "BACK did not end the save screen";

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
    host.mouse.steps = {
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
    // Loaded: the screen and its list are gone, the backdrop is left.
    const Mean loadedRow = MeanOf(host.shots["loaded"], 140, rowY + 20, 300, 24);
    EXPECT_GT(Distance(savedRow, loadedRow), 8) << "the load screen stayed";
}

}  // namespace
