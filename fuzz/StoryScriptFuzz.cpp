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
#include "script/NovelFileMgrInfo.h"
#include "story/AVGMessageWindow.h"
#include "support/ScriptedInput.h"
#include "FuzzSupport.h"

namespace {

constexpr int kFrames = 100;

// The mouse button goes down every eighth frame; nothing else is pressed.
ScriptedInput& Driver() {
    static ScriptedInput& driver = *new ScriptedInput;  // one per fuzzing process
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
    ScriptedInput& driver = Driver();
    fuzz::WriteFile("t.bin", data, size);
    TaskList& tasks = GetTaskList();
    NovelFileMgrInfo* files = GetCurNovelFileMgrInfo();
    if (!files) fuzz::Fail("no game context");
    fuzz::Root* root = new fuzz::Root;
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
            driver.buttons[0] = frame % 8 == 7 ? 0x80 : 0;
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
    driver.buttons[0] = 0;
    driver.frames = driver.clicks = 0;  // the counters never run over in a long fuzzing run
    return 0;
}
