/*
 * Carries the game's start-up, per-frame and shutdown steps from the GameSystems interface to the
 * graphics, sound, task, save and script code. Nearly every method is a plain forward to a free
 * function or to a shared object such as the task list or the sound controller. The work added
 * here is frame skipping and frame statistics around the device, the allocation of the root task
 * and the placing of the main camera. No method checks that an earlier step has run, so the caller
 * keeps the order, as GameApplication does.
 */
#include "app/Engine.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "archive/ArchiveMgr.h"
#include "core/InputDevices.h"
#include "core/TaskList.h"
#include "gamestate/SaveSlotStore.h"
#include "gamestate/Settings.h"
#include "graphics/Device.h"
#include "graphics/DrawMgr.h"
#include "graphics/OverlayStack.h"
#include "graphics/Renderer.h"
#include "scene/RootTask.h"
#include "scene3d/Camera.h"
#include "scene3d/ItemTransform.h"
#include "scene3d/Light.h"
#include "scene3d/Scene3D.h"
#include "script/NovelFileMgrInfo.h"
#include "script/ScriptStringTable.h"
#include "script/ScriptTables.h"
#include "sound/SoundController.h"
#include "sound/SoundDevice.h"
#include "story/StorySettings.h"

Engine::Engine() = default;
// Calls none of the shutdown steps; GameApplication::Term runs those for the tasks, overlays and
// save data before the states member is destroyed here.
Engine::~Engine() = default;

int Engine::Create(WindowHandle window, unsigned mode, int width, int height, D3DFORMAT backBufferFormat,
                   D3DFORMAT depthFormat) {
    const int result = CreateGraphicsDevice(window, mode, width, height, backBufferFormat, depthFormat);
    // A still picture costs nothing: unchanged frames are not drawn again.
    if (result >= 0) SetFrameSkipping(true);
    // The device code goes back unchanged, and a negative one leaves frame skipping as it was.
    return result;
}
const char* Engine::ErrorText() { return GetGraphicsErrorText(); }
// The variable only has to exist: a value of 0 or an empty one also prints the line. The counts
// are read before the device is released.
void Engine::Release() {
    // For the frame-cost benchmark (tools/bench): how many frames were drawn and skipped.
    if (std::getenv("TSUZURI_FRAME_STATS"))
        std::fprintf(stderr, "frames presented %llu skipped %llu\n",
                     static_cast<unsigned long long>(GetPresentedFrameCount()),
                     static_cast<unsigned long long>(GetSkippedFrameCount()));
    ReleaseGraphicsDevice();
}
// The leading :: is needed here and in the forwards below that share a name with their target;
// without it the method would call itself without end.
int Engine::ChangeDisplayMode(unsigned mode) { return ::ChangeDisplayMode(mode); }
D3DFORMAT Engine::DesktopFormat() { return GetDesktopFormat(); }
int Engine::InitSound(WindowHandle window) { return SoundDevice::Init(window); }
const char* Engine::SoundErrorText() { return SoundDevice::ErrorText().c_str(); }
void Engine::ShutdownSound() { SoundDevice::Shutdown(); }

void Engine::SetScriptStringKey(uint8_t key) { ::SetScriptStringKey(key); }
int Engine::OpenArchives() { return ::OpenArchives(); }

int Engine::CreateRootTask() {
    // The nothrow form turns a failed allocation into a null pointer, so the caller gets 0 and can
    // report it instead of meeting an exception.
    RootTask* root = new (std::nothrow) RootTask(nullptr);
    if (!root) return 0;
    GetTaskList().AddFirst(root);
    return 1;
}
void Engine::SetOrtho2D(float width, float height, float zNear, float zFar) {
    ::SetOrtho2D(width, height, zNear, zFar);
}
void Engine::DisableLighting() { ::DisableLighting(); }

int Engine::CreateMainCamera() {
    int handle = CreateCamera();
    if (Camera* camera = GetCamera(handle)) {
        // The eye stands over (320, 240), the middle of a 640 x 480 picture, and up is negative y,
        // so a larger y lies lower in the view.
        camera->SetEye(320.0f, 240.0f, -1.0f);
        camera->SetDirection(0.0f, 0.0f, 1.0f);
        camera->SetUp(0.0f, -1.0f, 0.0f);
        camera->UpdateView();
    }
    return handle;
}

void Engine::Init3D() {
    ::Init3D();
    InstallDraw3DServices();
}
void Engine::InitDrawMgr(int priority) { GetDrawMgr().Init(priority); }
void Engine::SetVoiceExtension(const char* ext) { ::SetVoiceExtension(ext); }
void Engine::OpenSoundChannels() { GetSoundController()->OpenChannels(); }
void Engine::SetVarCount(int32_t count) { NovelFileMgrInfo::SetVarCount(count); }
void Engine::InitSaveData() { ::InitSaveData(); }
void Engine::InitSaveSlots(int count) { ::InitSaveSlots(count); }

void Engine::PrepareRenderers() { ::PrepareRenderers(); }
void Engine::RunTasks() { GetTaskList().RunAll(); }
void Engine::UpdateSound() { GetSoundController()->Update(); }
void Engine::ApplyCamera(int handle) { ::ApplyCamera(handle); }
int Engine::BeginFrame(int r, int g, int b) { return ::BeginFrame(r, g, b); }
void Engine::DrawRenderers() { ::DrawRenderers(); }
void Engine::EndFrame() { ::EndFrame(); }

void Engine::KillAllTasks() { GetTaskList().KillAll(); }
void Engine::ResetOverlayStack() { ::ResetOverlayStack(); }
// Must stay the name that InitSaveData reads, or the saved settings would not be found at the next
// start.
void Engine::WriteSystemFile() { ::WriteSystemFile("cfg.cfg"); }
void Engine::TermSaveData() { ::TermSaveData(); }
void Engine::ClearScriptTables() { ScriptTables::ClearAll(); }
