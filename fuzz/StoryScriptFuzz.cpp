// A code file run as a story: a message window under a scene on the engine's task list
// runs it on the script-file stack of the game context for a bounded number of frames,
// with a click every few frames so that waits for a click end. A story that loops within
// a frame is made to yield (FuzzSupport.h); the frames are bounded.
#include <cstring>

#include "core/InputDevices.h"
#include "core/TaskList.h"
#include "gamestate/AVGZEMManager.h"
#include "gamestate/SaveSet.h"
#include "graphics/DrawMgr.h"
#include "platform/InputDriver.h"
#include "script/NovelFileMgrInfo.h"
#include "story/AVGMessageWindow.h"
#include "FuzzSupport.h"

namespace {

constexpr int kFrames = 100;

// The mouse button goes down every eighth frame; nothing else is pressed.
class ClickDriver final : public platform::InputDriver {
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
        std::memset(state, 0, 256);
        return platform::kInputOk;
    }
    int ReadMouseButtons(uint8_t b[4]) override {
        std::memset(b, 0, 4);
        b[0] = down ? 0x80 : 0;
        return platform::kInputOk;
    }
    void GetCursorPos(int& x, int& y) override { x = 320, y = 240; }
    void SetCursorPos(int, int) override {}
    int OpenControllers(int) override { return 0; }
    void CloseControllers() override {}
    int AcquireController(int) override { return platform::kInputOk; }
    int PollController(int) override { return platform::kInputLost; }
    bool down = false;
};

class Root : public Task {
public:
    Root() : Task(nullptr) {}
    void RequestQuit() override {}
    void RequestCloseStory() override {}
    void RequestReopenStory() override {}
};

ClickDriver& Driver() {
    static ClickDriver& driver = *new ClickDriver;  // one per fuzzing process
    static const bool ready = [] {
        if (InputSystem::Init(driver, nullptr) != 1) fuzz::Fail("no input");
        InputSystem::Keyboard().Create(nullptr);
        InputSystem::Mouse().Create(nullptr);
        return true;
    }();
    (void)ready;
    return driver;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    ClickDriver& driver = Driver();
    fuzz::WriteFile("t.bin", data, size);
    TaskList& tasks = GetTaskList();
    NovelFileMgrInfo* files = GetCurNovelFileMgrInfo();
    if (!files) fuzz::Fail("no game context");
    Root* root = new Root;
    if (tasks.AddFirst(root) != 1) fuzz::Fail("no root task");
    AVGMessageWindow* window = new AVGMessageWindow(root);
    if (window->Attach() != 1) fuzz::Fail("the window does not attach");
    window->Start(0, -1);
    if (AVGZEMManager* z = GetCurAVGZEMManager()) z->SetButtonEnable(-1);
    NovelFileContext* file = files->PushFile();
    if (file && file->SetFile("t.bin") == 1) {
        fuzz::FramesBegin();
        for (int frame = 0; frame < kFrames && !fuzz::ScriptStopped(); ++frame) {
            fuzz::NextFrame();
            driver.down = frame % 8 == 7;
            PollInput();
            GetDrawMgr().PrepareFrame();
            tasks.RunAll();
        }
        fuzz::FramesEnd();
    }
    tasks.KillAll();
    // The next input starts on a fresh presentation state.
    if (AVGZEMManager* z = GetCurAVGZEMManager()) z->ClearAll();
    while (files->FileCount() > 0) files->PopFile();
    driver.down = false;
    return 0;
}
