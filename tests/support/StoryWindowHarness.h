#pragma once

// The message window under a spy scene in the engine's task list, stepped frame by frame
// through the input layer with a fake input driver, a fake clock and the fake sound
// device; stories are assembled with the story opcodes into a temporary program folder.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/InputDevices.h"
#include "core/TaskList.h"
#include "gamestate/AVGZEMManager.h"
#include "gamestate/SaveSet.h"
#include "gamestate/Settings.h"
#include "graphics/DrawMgr.h"
#include "graphics/TextLabel.h"
#include "script/NovelFileMgrInfo.h"
#include "script/ScriptTables.h"
#include "script/VarRef.h"
#include "sound/SoundController.h"
#include "sound/SoundTestSupport.h"
#include "story/AVGMessageWindow.h"
#include "story/KinsokuBreaker.h"
#include "story/StoryClock.h"
#include "story/StorySettings.h"
#include "support/ScopedProgramFolder.h"
#include "support/ScriptedInput.h"
#include "support/TempDir.h"
#include "tsuzuri-tool/Assembler.h"

// The window's parent: logs what the window sends it and pauses its subtree for a menu as
// a scene does.
class SpyScene : public Task {
public:
    SpyScene() : Task(nullptr) {
        SetMsgHandler(MSG_CHILD_ENDED, &SpyScene::OnChildEnded);
        SetMsgHandler(MSG_START_SUBSCENE, &SpyScene::OnStartSubScene);
    }
    int32_t OnChildEnded(void*, uint16_t) {
        log.push_back("ended");
        return 0;
    }
    int32_t OnStartSubScene(void* data, uint16_t size) {
        log.push_back(std::string("menu ") + static_cast<const char*>(data) + " " + std::to_string(size));
        Broadcast(MSG_PAUSE, nullptr, 0);
        return 0;
    }
    std::vector<std::string> log;
};

// A child of the window: follows the parts of window button 0 and the story controls.
class SpyButton : public Task {
public:
    explicit SpyButton(Task* window) : Task(window) {
        SetMsgHandler(MSG_BUTTON_COMMAND, &SpyButton::OnCommand);
        SetMsgHandler(MSG_STORY_CONTROL, &SpyButton::OnControl);
    }
    int32_t OnCommand(void* data, uint16_t size) {
        int32_t w[6] = {};
        if (size == sizeof w) std::memcpy(w, data, sizeof w);
        if (w[0] == 0 && w[1] == 3 && w[2] >= 0 && w[2] < 32) {
            ++partCommands;
            if (w[3])
                parts |= 1u << w[2];
            else
                parts &= ~(1u << w[2]);
        }
        return 0;
    }
    int32_t OnControl(void* data, uint16_t size) {
        int32_t w[5] = {};
        if (size == sizeof w) std::memcpy(w, data, sizeof w);
        controls.push_back(w[0]);
        return 0;
    }
    uint32_t parts = 0;
    int partCommands = 0;
    std::vector<int32_t> controls;
};

class StoryWindowTest : public ::testing::Test {
public:
    static constexpr int32_t kWaitingVar = 100;
    static constexpr int32_t kButtonVar = 101;
    static constexpr int32_t kAutoPause = 10;

    StoryWindowTest() : folder_(dir_) {
        EXPECT_EQ(InputSystem::Init(driver, nullptr), 1);
        InputSystem::Keyboard().Create(nullptr);
        InputSystem::Mouse().Create(nullptr);
        GetStoryClock().SetSource([this] { return now; });
        NovelFileMgrInfo::SetVarCount(512);
        InitSaveData();
        SetFlagSetSizes(64, 64);
        int32_t values[64] = {};
        for (int i = 1; i <= 12; ++i) values[i] = i * 10;  // colours
        values[16] = 10, values[17] = 400, values[18] = 600, values[19] = 60;  // line label
        values[20] = 10, values[21] = 370, values[22] = 200, values[23] = 24;  // name label
        values[24] = 100, values[25] = 100, values[26] = 200, values[27] = 30;
        values[30] = values[31] = values[32] = 20;
        values[47] = 77;  // the always-skip alias id (registered by tests that need it)
        values[51] = kAutoPause;
        values[53] = kWaitingVar;
        SetSysValues(64, values);
        SetVarIndexEntry(0, kButtonVar);
        SetVarIndexEntry(1, 102);
        AddMsgSpeed(0);
        AddMsgSpeed(2);
        SetSpeed("MsgSpeed", 1);
        SetSpeed("AutoMsgSpeed", 0);
        SetVoiceExtension(".wav");
        GetKinsokuBreaker()->SetWidth(20, 2);
        GetSoundController()->OpenChannels();
        GetSoundController()->SetVolumeScales(10, 10, 10);
        *GetSettingInt("VoiceVolume", 0) = 10;
        *GetSettingInt("BGMVolume", 0) = 10;
    }
    ~StoryWindowTest() override {
        GetTaskList().KillAll();
        InputSystem::Shutdown();
    }

    static void SetSpeed(const char* name, int32_t index) { *GetSettingInt(name, 0) = index; }

    void WriteStory(const std::string& name, const std::string& source) {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(AssembleToFile(".host story\n" + source, name, bytes, error)) << error;
        dir_.Write(name, bytes);
    }
    // A 16-bit mono voice of `ms` milliseconds.
    void WriteVoice(const std::string& name, int ms) {
        dir_.Write(name, soundtest::Wav16(1, 22050, std::vector<int16_t>(static_cast<size_t>(22050 * ms / 1000), 500)));
    }

    // Opens the story as the system scene does: window, attach, Start, then the script.
    AVGMessageWindow* Open(const std::string& story, int32_t flags = 0, int32_t mask = -1) {
        OpenWindow(flags, mask);
        EXPECT_EQ(PushStory(story), 1);
        return window;
    }
    // The window of Open under its spy scene, with the spy button, but no script yet.
    AVGMessageWindow* OpenWindow(int32_t flags = 0, int32_t mask = -1) {
        scene = new SpyScene();
        EXPECT_EQ(GetTaskList().AddFirst(scene), 1);
        window = new AVGMessageWindow(scene);
        EXPECT_EQ(window->Attach(), 1);
        button = new SpyButton(window);
        EXPECT_EQ(button->Attach(), 1);
        window->Start(flags, mask);
        GetCurAVGZEMManager()->SetButtonEnable(-1);
        return window;
    }
    // Pushes the named story on the current file stack; the result of its load.
    static int PushStory(const std::string& story) {
        NovelFileContext* file = GetCurNovelFileMgrInfo()->PushFile();
        return file ? file->SetFile(story) : 0;
    }

    // Ends the story of the last Open: every task and every script file go.
    void Close() {
        GetTaskList().KillAll();
        NovelFileMgrInfo* info = GetCurNovelFileMgrInfo();
        while (info->FileCount() > 0) info->PopFile();
    }

    // One frame of the program: input, the draw manager's fresh lists, then every task.
    void Frame() {
        PollInput();
        GetDrawMgr().PrepareFrame();
        GetTaskList().RunAll();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // One frame with the mouse button (0 left, 1 right) going down, then released.
    void ClickFrame(int button = 0) {
        driver.buttons[button] = 0x80;
        Frame();
        driver.buttons[button] = 0;
    }
    void KeyFrame(int key) {
        driver.keys.insert(key);
        Frame();
        driver.keys.erase(key);
    }
    // Frames until the window waits for a click (at most n); the frames taken, or -1.
    int UntilWaiting(int n = 60) {
        for (int i = 1; i <= n; ++i) {
            Frame();
            if (Var(kWaitingVar) == 1) return i;
        }
        return -1;
    }

    static int32_t Var(int32_t v) {
        const int32_t* cell = GetVarPtr(1, v);
        return cell ? *cell : -999;
    }
    std::string LabelText(int label) const {
        const TextLabel* l = GetDrawMgr().GetLabelSet(0)->Get(label);
        return l ? l->text : "<none>";
    }
    const TextLabel* Label(int label) const { return GetDrawMgr().GetLabelSet(0)->Get(label); }
    // The voice buffers started on the fake device.
    static int VoicePlays() {
        int n = 0;
        for (const std::string& line : soundtest::FakeAudio::Get().log)
            if (line.find(" Play ") != std::string::npos && line.rfind("primary", 0) != 0) ++n;
        return n;
    }

    TempDir dir_;
    ScopedProgramFolder folder_;
    soundtest::DeviceScope device_;
    ScriptedInput driver;
    uint32_t now = 1000;
    SpyScene* scene = nullptr;
    AVGMessageWindow* window = nullptr;
    SpyButton* button = nullptr;
};
