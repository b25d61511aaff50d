/*
 * Runs the application from start-up through its frames to shutdown against a fake host and fake
 * subsystems, with no real device involved. The steps of both sides are appended to one log owned
 * by the host, so the tests can check their order across the two. A test first sets results and
 * hooks on the fakes, then lets the application run to its end, and afterwards reads the log, the
 * message boxes and the exit code. The hook called from the task step is where a test acts during
 * a frame, for instance to ask for a quit. Time is simulated too: in the fixture's runs the clock
 * advances only by what the frame timer sleeps.
 */
#include "app/GameApplication.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "core/AppServices.h"
#include "core/CoreState.h"
#include "core/Helpers.h"
#include "core/InputDevices.h"
#include "platform/HostPath.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"

namespace {

// Titles and box texts travel through the application in code page 932, while the literals they
// are compared with are UTF-8, so the tests convert before comparing.
std::string Utf8(const std::string& cp932) {
    std::string out;
    platform::Cp932ToUtf8(cp932, out);
    return out;
}

// Every subsystem step goes into the host's log; results are set by the test.
class FakeSystems final : public GameSystems {
public:
    // Keeps a reference to the log, not a copy, so the host that owns the log has to outlive this
    // object.
    explicit FakeSystems(std::vector<std::string>& log) : log_(log) {}

    // The arguments go into createArgs and not into the log, so a test can check the call order
    // and the requested mode, size and formats separately.
    int Create(WindowHandle window, unsigned mode, int width, int height, D3DFORMAT backBuffer,
               D3DFORMAT depth) override {
        log_.push_back("graphics");
        createdOnWindow = window != nullptr;
        createArgs = {static_cast<int>(mode), width, height, static_cast<int>(backBuffer), static_cast<int>(depth)};
        return createResult;
    }
    // The pointer leads into createError's own buffer, so it holds only until that string is
    // changed or the object is gone.
    const char* ErrorText() override { return createError.c_str(); }
    void Release() override { log_.push_back("release graphics"); }
    int ChangeDisplayMode(unsigned mode) override {
        log_.push_back("mode " + std::to_string(mode));
        return modeResult;
    }
    D3DFORMAT DesktopFormat() override { return desktop; }
    int InitSound(WindowHandle) override {
        log_.push_back("sound");
        return soundResult;
    }
    const char* SoundErrorText() override { return soundError.c_str(); }
    void ShutdownSound() override { log_.push_back("release sound"); }

    void SetScriptStringKey(uint8_t) override { log_.push_back("key"); }
    // The hook runs inside start-up, before the archive result is returned, which lets a test make
    // a request while no frame has run yet.
    int OpenArchives() override {
        log_.push_back("archives");
        if (onArchives) onArchives();
        return archiveResult;
    }
    int CreateRootTask() override {
        log_.push_back("root task");
        return rootResult;
    }
    void SetOrtho2D(float, float, float, float) override { log_.push_back("ortho"); }
    void DisableLighting() override { log_.push_back("lighting off"); }
    // The number is arbitrary but distinctive: it must come back as "apply camera 7" in each
    // frame, which shows that the handle made at start-up is the one being used.
    int CreateMainCamera() override {
        log_.push_back("camera");
        return 7;
    }
    void Init3D() override { log_.push_back("3d"); }
    void InitDrawMgr(int priority) override { log_.push_back("draw manager " + std::to_string(priority)); }
    void SetVoiceExtension(const char* ext) override { log_.push_back(std::string("voice extension ") + ext); }
    void OpenSoundChannels() override { log_.push_back("channels"); }
    void SetVarCount(int32_t count) override { log_.push_back("vars " + std::to_string(count)); }
    void InitSaveData() override { log_.push_back("save data"); }
    void InitSaveSlots(int count) override { log_.push_back("slots " + std::to_string(count)); }

    void PrepareRenderers() override { log_.push_back("prepare"); }
    // The counter goes up before the hook is called, so the hook sees 1 in the first frame.
    void RunTasks() override {
        log_.push_back("tasks");
        ++frames;
        if (onTasks) onTasks(frames);
    }
    void UpdateSound() override { log_.push_back("sound update"); }
    void ApplyCamera(int handle) override { log_.push_back("apply camera " + std::to_string(handle)); }
    // Each call uses up one prepared result. Once the list is empty the answer is 0, which lets
    // the frame be drawn, so a test lists only the frames it cares about.
    int BeginFrame(int, int, int) override {
        log_.push_back("begin");
        return beginResults.empty() ? 0 : Pop(beginResults);
    }
    void DrawRenderers() override { log_.push_back("draw"); }
    void EndFrame() override { log_.push_back("end"); }
    void KillAllTasks() override { log_.push_back("kill tasks"); }
    void ResetOverlayStack() override { log_.push_back("overlays"); }
    void WriteSystemFile() override { log_.push_back("write cfg"); }
    void TermSaveData() override { log_.push_back("term save data"); }
    void ClearScriptTables() override { log_.push_back("clear tables"); }

    // Needs a non-empty vector, since front() on an empty one is undefined; BeginFrame checks that
    // before calling.
    static int Pop(std::vector<int>& v) {
        int r = v.front();
        v.erase(v.begin());
        return r;
    }

    // The defaults let start-up succeed, but the conventions differ: for creating the device,
    // opening archives and changing the mode 0 means success, while for sound and the root task 0
    // means failure.
    int createResult = 0;
    std::string createError;
    int soundResult = 1;
    std::string soundError;
    int archiveResult = 0;
    int rootResult = 1;
    int modeResult = 0;
    D3DFORMAT desktop = D3DFMT_X8R8G8B8;
    std::vector<int> beginResults;
    std::function<void()> onArchives;
    std::function<void(int)> onTasks;
    int frames = 0;
    bool createdOnWindow = false;
    std::vector<int> createArgs;

private:
    std::vector<std::string>& log_;
};

class GameApplicationTest : public ::testing::Test {
protected:
    // Passing host.log here relies on host being declared before systems, because members are
    // built in declaration order. The title is set in code page 932, as the application expects
    // it, before any application object exists.
    GameApplicationTest() : systems(host.log) { SetWindowName(SjisText("ラヌクモ体験版 Ver.C")); }

    // Runs the application to its end; frames stop through a quit request after `frames`.
    int RunApp(int frames) {
        // A hook set by the test wins, and `frames` is then ignored; such tests often pass 0.
        // Without a hook of its own a test must pass at least 1, because the frame number never
        // equals 0 and the quit request would never come.
        if (!systems.onTasks) {
            systems.onTasks = [frames](int n) {
                if (n == frames) RequestAppClose();
            };
        }
        GameApplication app(host, systems);
        // Frames take no time: the clock moves only while the timer sleeps.
        app.SetTimerFunctions([this] { return now; },
                              [this](uint32_t ms) {
                                  host.log.push_back("sleep");
                                  // The clock belongs to the fixture, so a second run in the same
                                  // test carries on from the time the first one reached.
                                  now += ms;
                              });
        app.Run();
        return app.ExitCode();
    }

    // The log from the first entry equal to `from`, exclusive, up to `to`, exclusive.
    std::vector<std::string> Between(const std::string& from, const std::string& to) const {
        // Looks at the first occurrence only. If `from` is missing the result is empty; if `to` is
        // missing it runs to the end of the log.
        auto begin = std::find(host.log.begin(), host.log.end(), from);
        if (begin == host.log.end()) return {};
        auto end = std::find(begin + 1, host.log.end(), to);
        return {begin + 1, end};
    }
    int Count(const std::string& entry) const {
        return static_cast<int>(std::count(host.log.begin(), host.log.end(), entry));
    }

    // Must stay above systems, which refers to this object's log during construction and
    // afterwards.
    FakeHost host;
    FakeSystems systems;
    uint32_t now = 0;
    int acquiresBefore = 0;
    int acquiresAfterActivation = 0;
    // Starts at -1 so that a box hook that never ran cannot be mistaken for one that counted no
    // acquires.
    int acquiresDuringBox = -1;
};

TEST_F(GameApplicationTest, StartUpRunsEveryStepInOrderAndFramesInOrder) {
    EXPECT_EQ(RunApp(3), 0);
    const std::vector<std::string> startUp = {"graphics", "sound",        "key",    "cursor off",
                                              "archives", "root task",    "ortho",  "lighting off",
                                              "camera",   "3d",           "draw manager 32768",
                                              "voice extension .wav",     "channels",
                                              "vars 512", "save data",    "slots 10"};
    std::vector<std::string> head(host.log.begin(), host.log.begin() + startUp.size());
    EXPECT_EQ(head, startUp);
    EXPECT_EQ(Utf8(SjisText("ラヌクモ体験版 Ver.C")), host.title);
    EXPECT_TRUE(systems.createdOnWindow);
    // In the order FakeSystems stores them: mode, width, height, back buffer format, depth format.
    EXPECT_EQ(systems.createArgs, (std::vector<int>{3, 640, 480, D3DFMT_R5G6B5, D3DFMT_D16}));

    const std::vector<std::string> frame = {"input", "prepare", "tasks", "sound update", "lighting off",
                                            "apply camera 7", "begin", "draw", "end", "sleep"};
    auto first = std::find(host.log.begin(), host.log.end(), "input");
    ASSERT_NE(first, host.log.end());
    std::vector<std::string> firstFrame(first, first + frame.size());
    EXPECT_EQ(firstFrame, frame);
    EXPECT_EQ(Count("tasks"), 3);
    // Three frames at 60 per second.
    EXPECT_NEAR(now, 50u, 1u);
}

TEST_F(GameApplicationTest, QuitRequestFinishesTheFrameThenClosesInOrder) {
    EXPECT_EQ(RunApp(1), 0);
    // The frame that asked to quit still ends; after it no frame runs and the timer waits no more.
    auto tasks = std::find(host.log.begin(), host.log.end(), "tasks");
    std::vector<std::string> rest(tasks + 1, host.log.end());
    const std::vector<std::string> want = {"sound update",   "lighting off", "apply camera 7", "begin",
                                           "draw",           "end",          "sleep",
                                           // the window goes first: the sound release pauses
                                           "window hidden",  "input closed",
                                           "release sound",  "release graphics", "kill tasks", "overlays",
                                           "write cfg",      "term save data", "clear tables", "unlock",
                                           "window hidden"};  // and again as it is destroyed
    EXPECT_EQ(rest, want);
    EXPECT_TRUE(host.boxes.empty());
    // The application is local to RunApp, so by now it is destroyed and must no longer be
    // registered as the current one.
    EXPECT_EQ(GetApp(), nullptr);
}

TEST_F(GameApplicationTest, StartUpFailuresShowTheirBoxAndRunNoFrame) {
    struct Case {
        const char* name;
        std::function<void(FakeHost&, FakeSystems&)> arrange;
        std::string text;
    };
    // Each case breaks one step and leaves the others at success. Only the archive cases show the
    // step's own result as the error code: -1 and 9 appear in the box, while a device creation
    // that returns -1 is still reported with 0.
    const Case cases[] = {
        {"graphics device",
         [](FakeHost&, FakeSystems& s) {
             s.createResult = -1;
             s.createError = SjisText("デバイスの生成に失敗しました");
         },
         "デバイスの生成に失敗しました\n\nError Code [0]"},
        {"sound device",
         [](FakeHost&, FakeSystems& s) {
             s.soundResult = 0;
             s.soundError = SjisText("DirectSoundCreate8に失敗しました");
         },
         "DirectSoundCreate8に失敗しました\n\nError Code [0]"},
        {"input", [](FakeHost& h, FakeSystems&) { h.input.openResult = 0; },
         "DirectInput8オブジェクトの生成に失敗しました。\n\nError Code [0]"},
        {"no archive", [](FakeHost&, FakeSystems& s) { s.archiveResult = -1; },
         "アーカイブファイルの初期化に失敗しました\n\nError Code [-1]"},
        {"bad archive", [](FakeHost&, FakeSystems& s) { s.archiveResult = 9; },
         "アーカイブファイルの初期化に失敗しました\n\nError Code [9]"},
        {"no memory for the root task", [](FakeHost&, FakeSystems& s) { s.rootResult = 0; },
         "アプリケーションベースの生成に失敗しました。\n別のアプリを実行している場合、それを停止させてください。\n\nError Code [0]"},
        {"no window", [](FakeHost& h, FakeSystems&) { h.windowWorks = false; },
         "ウィンドウの生成に失敗しました\n\nError Code [0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoreState freshCore;  // each case starts with no error recorded
        FakeHost h;
        FakeSystems s(h.log);
        // The failure has to be in place before Run, which goes through the whole start-up. No
        // timer functions are set, as no frame is reached.
        c.arrange(h, s);
        GameApplication app(h, s);
        app.Run();
        EXPECT_EQ(app.ExitCode(), 1);
        ASSERT_EQ(h.boxes.size(), 1u);
        EXPECT_EQ(Utf8(h.boxes[0].text), c.text);
        EXPECT_EQ(Utf8(h.boxes[0].caption), "エラー");
        EXPECT_EQ(s.frames, 0);
        // The box comes after the devices are released and before the tasks go.
        auto box = std::find(h.log.begin(), h.log.end(), "box");
        // Searching only up to the box makes `box` itself the "not found" result. The release is
        // expected in every case, even where creating the graphics device was the step that
        // failed.
        EXPECT_NE(std::find(h.log.begin(), box, "release graphics"), box);
        EXPECT_NE(std::find(box, h.log.end(), "kill tasks"), h.log.end());
    }
}

TEST_F(GameApplicationTest, SecondCloseRequestInTheSameFrameClosesOnce) {
    systems.onTasks = [](int n) {
        if (n == 1) {
            RequestAppClose();
            FatalError("x", 5);
        }
    };
    // The fatal error comes second and still decides the outcome: its box is shown and the exit
    // code is 1, not the 0 of a plain quit. The shutdown steps nevertheless run once.
    EXPECT_EQ(RunApp(0), 1);
    EXPECT_EQ(Count("box"), 1);
    EXPECT_EQ(Count("release graphics"), 1);
    EXPECT_EQ(Count("write cfg"), 1);
    EXPECT_EQ(Count("unlock"), 1);
}

TEST_F(GameApplicationTest, LostDeviceSkipsTheDrawOfThatFrame) {
    // The first frame gets a negative result and the second gets 0, so over two frames exactly one
    // draw and one end are expected.
    systems.beginResults = {-2005530520, 0};
    RunApp(2);
    // From the first "begin" to the next frame's "input" only the sleep remains: a skipped frame
    // still waits its time, so the loop does not spin.
    EXPECT_EQ(Between("begin", "input"), (std::vector<std::string>{"sleep"}));
    EXPECT_EQ(Count("draw"), 1);
    EXPECT_EQ(Count("end"), 1);
}

TEST_F(GameApplicationTest, MinimisedWindowWaitsForEventsAndRunsNoFrame) {
    host.Event(platform::WM_SIZE, platform::SIZE_MINIMIZED);
    int waits = 0;
    // The third wait delivers the restore event. Without it the loop would stay minimised and the
    // run would not end.
    host.onWait = [&] {
        if (++waits == 3) host.Event(platform::WM_SIZE, platform::SIZE_RESTORED);
    };
    RunApp(1);
    auto input = std::find(host.log.begin(), host.log.end(), "input");
    EXPECT_EQ(std::count(host.log.begin(), input, "wait"), 3);
    // While minimised the loop blocks on events and leaves the frame timer alone, so no sleep may
    // come before the first frame's input.
    EXPECT_EQ(std::count(host.log.begin(), input, "sleep"), 0);
    EXPECT_EQ(systems.frames, 1);
}

TEST_F(GameApplicationTest, DisplayModeRequestsApplyTheLastOneBetweenFrames) {
    systems.onArchives = [] { RequestDisplayMode(0); };  // during start-up: dropped
    systems.onTasks = [](int n) {
        // Two requests in one frame: the second replaces the first, so mode 1 is never passed on
        // and only "mode 2" is logged.
        if (n == 1) {
            RequestDisplayMode(1);
            RequestDisplayMode(2);
        }
        if (n == 2) RequestAppClose();
    };
    RunApp(2);
    EXPECT_EQ(Count("mode 0"), 0);
    EXPECT_EQ(Count("mode 1"), 0);
    // Applied after the first frame's wait, in a pass of its own.
    EXPECT_EQ(Between("sleep", "tasks"), (std::vector<std::string>{"mode 2", "input", "prepare"}));
}

TEST_F(GameApplicationTest, FailedDisplayModeStopsOnlyOnA24BitDesktop) {
    struct Case {
        D3DFORMAT desktop;
        bool stops;
    };
    for (Case c : {Case{D3DFMT_R8G8B8, true}, Case{D3DFMT_X8R8G8B8, false}}) {
        SCOPED_TRACE(c.desktop);
        CoreState freshCore;  // each case starts with no error recorded
        FakeHost h;
        FakeSystems s(h.log);
        s.modeResult = -1;
        s.desktop = c.desktop;
        s.onTasks = [](int n) {
            // The request from frame 1 is carried out before frame 2. A stop therefore leaves the
            // count at 1, while a tolerated failure goes on to the quit in frame 3.
            if (n == 1) RequestDisplayMode(1);
            if (n == 3) RequestAppClose();
        };
        GameApplication app(h, s);
        // A clock that stands still and a sleep that does nothing are enough here, because only
        // the number of frames is checked.
        app.SetTimerFunctions([] { return 0u; }, [](uint32_t) {});
        app.Run();
        EXPECT_EQ(app.ExitCode(), c.stops ? 1 : 0);
        EXPECT_EQ(s.frames, c.stops ? 1 : 3);
        ASSERT_EQ(h.boxes.size(), c.stops ? 1u : 0u);
        if (c.stops) {
            EXPECT_EQ(Utf8(h.boxes[0].text), "現在の画面モードではこのソフトは動作しません。設定を変更して再度起動してください\n\n"
                                             "Error Code [0]");
        }
    }
}

TEST_F(GameApplicationTest, SecondInstanceEndsAtOnceWithExitCodeZeroAndSaysWhy) {
    TempDir game;
    ScopedProgramFolder folder(game);
    // A result of 0 refuses the lock, as if another copy held it. The run then ends before a
    // window is made, with the reason on stderr instead of in a box.
    host.lockResult = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunApp(1), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tsuzuri: ラヌクモ体験版 Ver.C is already running from " + game.HostPath() + "; this copy ends\n");
    EXPECT_EQ(host.windowsMade, 0);
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(systems.frames, 0);
}

TEST_F(GameApplicationTest, TheLockIsNamedByTheTitleAndTheGamesFolder) {
    TempDir a, b;
    // Refused, so that each run ends as soon as it has asked for the lock.
    host.lockResult = 0;
    auto lockNameIn = [this](const TempDir& dir) {
        // Has to stay in scope during the run, since the lock name is built from the program
        // folder in force at that time.
        ScopedProgramFolder folder(dir);
        testing::internal::CaptureStderr();
        RunApp(1);
        testing::internal::GetCapturedStderr();
        return host.lockName;
    };
    const std::string inA = lockNameIn(a);
    EXPECT_NE(inA.find(Utf8(SjisText("ラヌクモ体験版 Ver.C"))), std::string::npos) << inA;
    EXPECT_NE(lockNameIn(b), inA);
    // Going back to the first folder must give the same name again; this rules out a name that
    // merely changes with each run.
    EXPECT_EQ(lockNameIn(a), inA);
}

TEST_F(GameApplicationTest, CloseButtonClosesLikeTheQuitRequest) {
    systems.onTasks = [this](int n) {
        // The event is sent during frame 2, which still finishes; the count of 2 below shows that
        // no third frame starts.
        if (n == 2) host.Event(platform::WM_APP_CLOSE_REQUEST);
    };
    EXPECT_EQ(RunApp(0), 0);
    EXPECT_EQ(systems.frames, 2);
    EXPECT_EQ(Count("clear tables"), 1);
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(GameApplicationTest, ActivationReacquiresInputUntilTheInputShutsDown) {
    systems.onTasks = [this](int n) {
        if (n == 1) {
            int before = host.input.acquires;
            host.Event(platform::WM_ACTIVATEAPP, 1);
            host.Event(platform::WM_ACTIVATEAPP, 0);
            acquiresBefore = before;
        }
        if (n == 2) {
            // Read one frame later, when the loop has handled both events. The difference
            // therefore covers the activation and the deactivation together, and leaves out the
            // acquires made at start-up.
            acquiresAfterActivation = host.input.acquires;
            FatalError("x", 5);
        }
    };
    // An activation while the error box shows must touch no released device.
    host.onBox = [this] {
        int before = host.input.acquires;
        // Sent straight to the window, because the application's loop is not running while the box
        // hook is being called.
        GetAppWindow()->Dispatch(GetMainHwnd(), platform::WM_ACTIVATEAPP, 1, 0);
        acquiresDuringBox = host.input.acquires - before;
    };
    RunApp(0);
    EXPECT_EQ(acquiresAfterActivation - acquiresBefore, 2);  // keyboard and mouse
    // Exactly 0 proves two things: the hook ran, as the value is no longer -1, and the activation
    // acquired nothing.
    EXPECT_EQ(acquiresDuringBox, 0);
    EXPECT_EQ(InputSystem::Driver(), nullptr);
}

}  // namespace
