/*
 * Runs the game in three phases on top of AppFrame: Init brings up window, devices and subsystems,
 * Frame advances and draws one picture, and Term winds the subsystems down. All subsystem work
 * goes through systems_, and the camera handle made in Init is applied again in each Frame.
 */
#include "app/GameApplication.h"

#include "core/AppServices.h"
#include "core/EngineConstants.h"
#include "core/Helpers.h"
#include "core/InputDevices.h"
#include "graphics/Device.h"
#include "platform/Host.h"

// Both arguments are kept by pointer or reference, so they must outlive this object.
GameApplication::GameApplication(platform::Host& host, GameSystems& systems)
    : AppFrame(&host, &systems), systems_(systems) {
    ClearHeldKeys();
}

void GameApplication::Init() {
    AppFrame::Init();
    window_.Create(*host_, GetWindowName(), 640, 480, 1);
    if (!window_.Handle()) {
        // Nothing can run without the window: stop here rather than loop without one.
        FatalError(SjisText("ウィンドウの生成に失敗しました"), 0);
        return;
    }
    AddWindowListener(&keyHandler_);
    if (!CreateDevices(DISPLAY_WINDOW, 640, 480, D3DFMT_R5G6B5, D3DFMT_D16)) return;
    systems_.SetScriptStringKey(kScriptStringKey);
    InputSystem::Mouse().Create(window_.Handle());
    InputSystem::Mouse().SetCursor(320, 240);
    ShowCursor(0);  // the game draws its own cursor
    SetWindowedFlag(1);
    // Any nonzero result ends the start-up, so having no archive at all (-1) is as fatal as one
    // that fails to open.
    int archives = systems_.OpenArchives();
    if (archives != 0) {
        FatalError(SjisText("アーカイブファイルの初期化に失敗しました"), archives);
        return;
    }
    if (!systems_.CreateRootTask()) {
        FatalError(SjisText("アプリケーションベースの生成に失敗しました。\n別のアプリを実行している場合、それを停止させてください。"), 0);
        return;
    }
    systems_.SetOrtho2D(640.0f, 480.0f, 1.0f, 2.0f);
    systems_.DisableLighting();
    mainCamera_ = systems_.CreateMainCamera();
    systems_.Init3D();
    systems_.InitDrawMgr(0x8000);
    systems_.SetVoiceExtension(".wav");
    systems_.OpenSoundChannels();
    systems_.SetVarCount(512);
    systems_.InitSaveData();
    systems_.InitSaveSlots(10);
    frameTimer_.SetFps(60);
}

// Tasks go first, while the subsystems they use are still up, and the settings are written before
// the save data is ended.
void GameApplication::Term() {
    systems_.KillAllTasks();
    systems_.ResetOverlayStack();
    systems_.WriteSystemFile();
    systems_.TermSaveData();
    systems_.ClearScriptTables();
    AppFrame::Term();
}

int GameApplication::Frame() {
    PollInput();
    systems_.PrepareRenderers();
    // Runs after PollInput, so tasks act on this frame's input, and before drawing, so the picture
    // shows their result.
    systems_.RunTasks();
    systems_.UpdateSound();
    systems_.DisableLighting();
    systems_.ApplyCamera(mainCamera_);
    int begin = systems_.BeginFrame(0, 0, 0);
    // Tasks and sound have already advanced by now, so the game keeps running while nothing is
    // drawn; EndFrame is skipped too.
    if (begin < 0) return begin;  // a lost device draws nothing until it is reset
    systems_.DrawRenderers();
    systems_.EndFrame();
    return 0;
}
