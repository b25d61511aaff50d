#pragma once

#include <memory>

#include "app/GameSystems.h"
#include "archive/ArchiveState.h"
#include "core/CoreState.h"
#include "core/EngineStates.h"
#include "gamestate/SaveDataState.h"
#include "graphics/GraphicsState.h"
#include "scene/SceneState.h"
#include "scene3d/Scene3DState.h"
#include "script/ScriptState.h"
#include "sound/SoundState.h"
#include "story/StoryState.h"

// The engine: one instance of every subsystem, built in the order of the rows (each state
// connects itself to the ones below it) and destroyed in the opposite order, after every
// task is gone. While it lives it is what the engine's names for "the one X" find. It is
// also the subsystem steps that the game application runs at start-up, in every frame and
// at the end.
class Engine final : public GameSystems {
public:
    Engine();
    ~Engine() override;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    int Create(WindowHandle window, unsigned mode, int width, int height, D3DFORMAT backBufferFormat,
               D3DFORMAT depthFormat) override;
    const char* ErrorText() override;
    void Release() override;
    int ChangeDisplayMode(unsigned mode) override;
    D3DFORMAT DesktopFormat() override;
    int InitSound(WindowHandle window) override;
    const char* SoundErrorText() override;
    void ShutdownSound() override;

    void SetScriptStringKey(uint8_t key) override;
    int OpenArchives() override;
    int CreateRootTask() override;
    void SetOrtho2D(float width, float height, float zNear, float zFar) override;
    void DisableLighting() override;
    int CreateMainCamera() override;
    void Init3D() override;
    void InitDrawMgr(int priority) override;
    void SetVoiceExtension(const char* ext) override;
    void OpenSoundChannels() override;
    void SetVarCount(int32_t count) override;
    void InitSaveData() override;
    void InitSaveSlots(int count) override;

    void PrepareRenderers() override;
    void RunTasks() override;
    void UpdateSound() override;
    void ApplyCamera(int handle) override;
    int BeginFrame(int r, int g, int b) override;
    void DrawRenderers() override;
    void EndFrame() override;

    void KillAllTasks() override;
    void ResetOverlayStack() override;
    void WriteSystemFile() override;
    void TermSaveData() override;
    void ClearScriptTables() override;

    AllEngineStates states;
};
