// The game's own frame loop on the real window, device and sound, with the system script
// building a screen: the mouse comes from a driver just below the input layer, and a left
// click on a button must reach the script's handler.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/Engine.h"
#include "app/GameApplication.h"
#include "core/AppFrame.h"
#include "core/Helpers.h"
#include "platform/Host.h"
#include "support/ArchiveFixture.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"
#include "tsuzuri-tool/Assembler.h"

namespace {

// The real input driver for the keyboard; the mouse sits at a point and its left button
// goes down in the frames the test asks for.
class ClickingMouse final : public platform::InputDriver {
public:
    explicit ClickingMouse(platform::InputDriver& real) : real_(real) {}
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
        if (frames >= firstClickFrame && frames % 2 == 0) b[0] = 0x80;
        return platform::kInputOk;
    }
    void GetCursorPos(int& px, int& py) override {
        px = frames >= moveAtFrame ? movedX : x;
        py = y;
    }
    void SetCursorPos(int, int) override {}
    int OpenControllers(int max) override { return real_.OpenControllers(max); }
    void CloseControllers() override { real_.CloseControllers(); }
    int AcquireController(int slot) override { return real_.AcquireController(slot); }
    int PollController(int slot) override { return real_.PollController(slot); }

    int x = 0, y = 0;
    int frames = 0;
    int firstClickFrame = 1 << 30;
    int moveAtFrame = 1 << 30;
    int movedX = 0;

private:
    platform::InputDriver& real_;
};

// The SDL host with the clicking mouse; the single-instance lock is left to the real
// program (tests run side by side), and the game is closed after `frameLimit` frames in
// case the click never arrives.
class TestHost final : public platform::Host {
public:
    TestHost() : real_(platform::CreateSdlHost()), mouse(real_->Input()) {}
    int AcquireInstanceLock(const std::string&) override { return 1; }
    void ReleaseInstanceLock() override {}
    std::unique_ptr<platform::Window> CreateMainWindow(const platform::WindowDesc& desc) override {
        return real_->CreateMainWindow(desc);
    }
    bool PollEvent(platform::Msg& out) override {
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
    ClickingMouse mouse;
    int frameLimit = 600;
    std::vector<std::string> boxes;

private:
    bool closeSent_ = false;
};

std::vector<uint8_t> Assemble(const std::string& source) {
    CodeImage image;
    std::string error;
    EXPECT_TRUE(AssembleSource(source, "BaseSys.zasm", image, error)) << error;
    return WriteCodeFile(image);
}

TEST(SystemScreen, ALeftClickOnAButtonRunsTheScriptsHandler) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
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
    TestHost host;
    // The root task waits 30 frames before the system script runs; the clicks come later,
    // first on the button's edge, where they must do nothing.
    host.mouse.x = 200;
    host.mouse.y = 170;
    host.mouse.firstClickFrame = 60;
    const std::string title = SjisText("ラヌクモ体験版 Ver.C");
    InitFrameGlobals(title, title);
    int exitCode = -1;
    {
        GameApplication app(host, engine);
        // From frame 80 on the mouse lies inside the button.
        host.mouse.moveAtFrame = 80;
        host.mouse.movedX = 240;
        app.Run();
        exitCode = app.ExitCode();
    }
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(host.boxes.empty()) << host.boxes.front();
    EXPECT_LE(host.mouse.frames, host.frameLimit) << "the click never reached the handler";
    EXPECT_GT(host.mouse.frames, 80) << "a click on the edge counted";
    EXPECT_TRUE(game.Exists("save_007.sav"));
}

}  // namespace
