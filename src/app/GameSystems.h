#pragma once

#include <cstdint>
#include <memory>

#include "core/AppFrame.h"

// The subsystem steps that the game application runs at start-up, in every frame and at
// the end, behind one interface so the shell's order can be checked on a fake.
class GameSystems : public AppGraphics {
public:
    virtual void SetScriptStringKey(uint8_t key) = 0;
    // 0, -1 without any archive, else the code of the first archive that did not open.
    virtual int OpenArchives() = 0;
    virtual void SetOrtho2D(float width, float height, float zNear, float zFar) = 0;
    virtual void DisableLighting() = 0;
    // Makes the main camera looking at the 640 x 480 screen; its handle, or -1.
    virtual int CreateMainCamera() = 0;
    virtual void Init3D() = 0;
    virtual void SetVarCount(int32_t count) = 0;

    virtual void PrepareRenderers() = 0;
    virtual void RunTasks() = 0;
    virtual void ApplyCamera(int handle) = 0;
    // Negative: draw nothing this frame.
    virtual int BeginFrame(int r, int g, int b) = 0;
    virtual void DrawRenderers() = 0;
    virtual void EndFrame() = 0;

    virtual void KillAllTasks() = 0;
    virtual void ClearScriptTables() = 0;
};

// The real subsystems.
std::unique_ptr<GameSystems> CreateEngineSystems();
