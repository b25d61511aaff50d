// The real program's frame loop on the SDL host (headless): the system script opens a
// story, the player clicks through its line, the story marks the line read and closes,
// and the system scene goes on and quits.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/Engine.h"
#include "app/GameApplication.h"
#include "core/AppFrame.h"
#include "core/AppServices.h"
#include "core/Helpers.h"
#include "gamestate/Settings.h"
#include "platform/Host.h"
#include "platform/InputDriver.h"
#include "support/ArchiveFixture.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"
#include "tsuzuri-tool/SaveDumpCommand.h"
#include "tsuzuri-tool/ScriptCommands.h"

namespace {

// The player: the left button goes down for one frame in every 20, from frame 60 on, with
// the pointer standing still.
class ClickingInput final : public platform::InputDriver {
public:
    int Open() override { return 1; }
    void Close() override {}
    int CreateKeyboard() override { return 1; }
    int CreateMouse() override { return 1; }
    void ReleaseKeyboard() override {}
    void ReleaseMouse() override {}
    int AcquireKeyboard() override { return platform::kInputOk; }
    int AcquireMouse() override { return platform::kInputOk; }
    int ReadKeyboard(uint8_t state[256]) override {
        for (int i = 0; i < 256; ++i) state[i] = 0;
        return platform::kInputOk;
    }
    int ReadMouseButtons(uint8_t b[4]) override {
        ++reads;
        b[0] = (reads >= 60 && reads % 20 == 0) ? 0x80 : 0;
        b[1] = b[2] = b[3] = 0;
        if (b[0]) ++clicks;
        if (reads == 3000) RequestAppClose();  // a story that never ends stops the test here
        return platform::kInputOk;
    }
    void GetCursorPos(int& x, int& y) override { x = cursorX, y = cursorY; }
    void SetCursorPos(int, int) override {}
    int OpenControllers(int) override { return 0; }
    void CloseControllers() override {}
    int AcquireController(int) override { return platform::kInputOk; }
    int PollController(int) override { return platform::kInputLost; }
    int reads = 0;
    int clicks = 0;
    int cursorX = 320, cursorY = 240;
};

// The SDL host with the player's input in place of the system's, and no single-instance
// lock (test programs run side by side).
class ClickingHost final : public platform::Host {
public:
    ClickingHost() : sdl_(platform::CreateSdlHost()) {}
    int AcquireInstanceLock(const std::string&) override { return 1; }
    void ReleaseInstanceLock() override {}
    std::unique_ptr<platform::Window> CreateMainWindow(const platform::WindowDesc& desc) override {
        return sdl_->CreateMainWindow(desc);
    }
    bool PollEvent(platform::Msg& out) override { return sdl_->PollEvent(out); }
    void WaitEvent() override { sdl_->WaitEvent(); }
    void ShowMessageBox(const std::string& text, const std::string& caption) override {
        boxes.push_back(text);
        sdl_->ShowMessageBox(text, caption);
    }
    void ShowSystemCursor(bool show) override { sdl_->ShowSystemCursor(show); }
    platform::InputDriver& Input() override { return input; }

    ClickingInput input;
    std::vector<std::string> boxes;

private:
    std::unique_ptr<platform::Host> sdl_;
};

ArchiveMember Assembled(const std::string& name, const std::string& source) {
    TempDir work;
    work.Write("s.zasm", source);
    FILE* err = std::tmpfile();
    EXPECT_EQ(AsmCommand({work.HostPath() + "s.zasm", work.HostPath() + "s.bin"}, err), 0);
    std::fclose(err);
    return {name, work.Read("s.bin")};
}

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
    ClickingHost host;
    const std::string title = SjisText("ラヌクモ体験版 Ver.C");
    InitFrameGlobals(title, title);
    int exitCode = -1;
    {
        GameApplication app(host, engine);
        uint32_t now = 0;
        // Frames take no time: the clock moves only while the timer sleeps.
        app.SetTimerFunctions([&now] { return now; }, [&now](uint32_t ms) { now += ms; });
        app.Run();
        exitCode = app.ExitCode();
    }
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(host.boxes.empty()) << host.boxes.front();
    EXPECT_GE(host.input.clicks, 1);
    EXPECT_LT(host.input.reads, 2000);  // it quit by itself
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
    ClickingHost host;
    host.input.cursorX = 320;  // inside the second box only
    host.input.cursorY = 240;
    const std::string title = SjisText("ラヌクモ体験版 Ver.C");
    InitFrameGlobals(title, title);
    int exitCode = -1;
    {
        GameApplication app(host, engine);
        uint32_t now = 0;
        app.SetTimerFunctions([&now] { return now; }, [&now](uint32_t ms) { now += ms; });
        app.Run();
        exitCode = app.ExitCode();
    }
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(host.boxes.empty()) << host.boxes.front();
    EXPECT_GE(host.input.clicks, 1);
    EXPECT_LT(host.input.reads, 2000);
    ASSERT_TRUE(game.Exists("cfg.cfg"));
    const std::string cfg = Dump(game, "cfg.cfg");
    EXPECT_NE(cfg.find("setting AfterStory 1"), std::string::npos) << cfg;
    ASSERT_EQ(ReadSystemFile("cfg.cfg"), 0);
    SetFlagSetSizes(64, 64);
    EXPECT_EQ(IsReaded(2), 1) << "the second choice's branch";
    EXPECT_EQ(IsReaded(1), 0);
}

}  // namespace
