/*
 * Implements the GameSystems steps as an object that also connects the scene code to the story
 * code for as long as it lives. Its constructor installs the mouse dispatcher and the scene
 * services, and its destructor takes both out again. Between the two, the methods forward to the
 * subsystems' free functions and shared objects, in whatever order the caller chooses. Callers get
 * it through CreateEngineSystems and see only the interface.
 */
#include "app/GameSystems.h"

#include <new>

#include "archive/ArchiveMgr.h"
#include "core/InputDevices.h"
#include "core/TaskList.h"
#include "gamestate/SaveSlotStore.h"
#include "gamestate/Settings.h"
#include "graphics/Device.h"
#include "graphics/DrawMgr.h"
#include "graphics/MouseListener.h"
#include "graphics/OverlayStack.h"
#include "graphics/Renderer.h"
#include "scene3d/Camera.h"
#include "scene3d/ItemTransform.h"
#include "scene3d/Light.h"
#include "scene/RootTask.h"
#include "scene/SceneServices.h"
#include "scene3d/Scene3D.h"
#include "script/NovelFileMgrInfo.h"
#include "script/ScriptStringTable.h"
#include "script/ScriptTables.h"
#include "sound/SoundController.h"
#include "sound/SoundDevice.h"
#include "story/StorySceneServices.h"
#include "story/StorySettings.h"

namespace {

// Keep a single one alive at a time: the hooks are shared by the program, so destroying one object
// would also clear those set by another.
class EngineSystems final : public GameSystems {
public:
    EngineSystems() {
        SetMouseDispatch(&DispatchMouse);
        // The installed pointer leads into this object. Members are built before the constructor
        // body runs, so the services are complete by now.
        InstallSceneServices(&sceneServices_);
    }
    ~EngineSystems() override {
        // Cleared in the destructor body because sceneServices_ is destroyed right after it; later
        // the installed pointer would dangle. The hooks come out in the reverse of the order they
        // went in.
        InstallSceneServices(nullptr);
        SetMouseDispatch(nullptr);
    }

    int Create(WindowHandle window, unsigned mode, int width, int height, D3DFORMAT backBufferFormat,
               D3DFORMAT depthFormat) override {
        // Unlike Engine::Create, this leaves frame skipping untouched.
        return CreateGraphicsDevice(window, mode, width, height, backBufferFormat, depthFormat);
    }
    const char* ErrorText() override { return GetGraphicsErrorText(); }
    void Release() override { ReleaseGraphicsDevice(); }
    int ChangeDisplayMode(unsigned mode) override { return ::ChangeDisplayMode(mode); }
    D3DFORMAT DesktopFormat() override { return GetDesktopFormat(); }
    int InitSound(WindowHandle window) override { return SoundDevice::Init(window); }
    const char* SoundErrorText() override { return SoundDevice::ErrorText().c_str(); }
    void ShutdownSound() override { SoundDevice::Shutdown(); }

    void SetScriptStringKey(uint8_t key) override { ::SetScriptStringKey(key); }
    int OpenArchives() override { return ::OpenArchives(); }
    int CreateRootTask() override {
        RootTask* root = new (std::nothrow) RootTask(nullptr);
        // Nothing has joined the task list at this point, so a 0 result leaves the list as it was.
        if (!root) return 0;
        GetTaskList().AddFirst(root);
        return 1;
    }
    void SetOrtho2D(float width, float height, float zNear, float zFar) override {
        ::SetOrtho2D(width, height, zNear, zFar);
    }
    void DisableLighting() override { ::DisableLighting(); }
    int CreateMainCamera() override {
        int handle = CreateCamera();
        if (Camera* camera = GetCamera(handle)) {
            // One unit in front of the z = 0 plane. With the near and far distances 1 and 2 that
            // GameApplication passes to SetOrtho2D, the visible depth runs from -1 + 1 = 0 to -1 +
            // 2 = 1.
            camera->SetEye(320.0f, 240.0f, -1.0f);
            camera->SetDirection(0.0f, 0.0f, 1.0f);
            camera->SetUp(0.0f, -1.0f, 0.0f);
            // Comes after the three setters so that the view is built from the new eye, direction
            // and up together.
            camera->UpdateView();
        }
        // Returned even when no camera was found for it, so the caller can receive -1.
        return handle;
    }
    void Init3D() override {
        ::Init3D();
        InstallDraw3DServices();
    }
    void InitDrawMgr(int priority) override { GetDrawMgr().Init(priority); }
    void SetVoiceExtension(const char* ext) override { ::SetVoiceExtension(ext); }
    void OpenSoundChannels() override { GetSoundController()->OpenChannels(); }
    void SetVarCount(int32_t count) override { NovelFileMgrInfo::SetVarCount(count); }
    void InitSaveData() override { ::InitSaveData(); }
    void InitSaveSlots(int count) override { ::InitSaveSlots(count); }

    void PrepareRenderers() override { ::PrepareRenderers(); }
    void RunTasks() override { GetTaskList().RunAll(); }
    void UpdateSound() override { GetSoundController()->Update(); }
    void ApplyCamera(int handle) override { ::ApplyCamera(handle); }
    int BeginFrame(int r, int g, int b) override { return ::BeginFrame(r, g, b); }
    void DrawRenderers() override { ::DrawRenderers(); }
    void EndFrame() override { ::EndFrame(); }

    void KillAllTasks() override { GetTaskList().KillAll(); }
    void ResetOverlayStack() override { ::ResetOverlayStack(); }
    void WriteSystemFile() override { ::WriteSystemFile("cfg.cfg"); }
    void TermSaveData() override { ::TermSaveData(); }
    void ClearScriptTables() override { ScriptTables::ClearAll(); }

private:
    // Owned here but used through the installed pointer, so it has to stay at the same address
    // from constructor to destructor.
    StorySceneServices sceneServices_;
};

}  // namespace

// The caller owns the result and must keep it while tasks or input may still use the hooks;
// dropping it uninstalls them.
std::unique_ptr<GameSystems> CreateEngineSystems() { return std::make_unique<EngineSystems>(); }
