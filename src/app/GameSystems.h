#pragma once

#include <cstdint>
#include <memory>

#include "core/AppFrame.h"

// The subsystem steps that the game application runs at start-up, in every frame and at
// the end, behind one interface so the shell's order can be checked on a fake.
class GameSystems : public AppDevices {
public:
    virtual void SetScriptStringKey(uint8_t key) = 0;
    // 0, -1 without any archive, else the code of the first archive that did not open.
    virtual int OpenArchives() = 0;
    // Makes the root task and puts it first in the task list; 0 when it cannot be allocated.
    virtual int CreateRootTask() = 0;
    virtual void SetOrtho2D(float width, float height, float zNear, float zFar) = 0;
    virtual void DisableLighting() = 0;
    // Makes the main camera looking at the 640 x 480 screen; its handle, or -1.
    virtual int CreateMainCamera() = 0;
    virtual void Init3D() = 0;
    // The draw manager joins the renderer list with this priority.
    virtual void InitDrawMgr(int priority) = 0;
    virtual void SetVoiceExtension(const char* ext) = 0;
    virtual void OpenSoundChannels() = 0;
    virtual void SetVarCount(int32_t count) = 0;
    // Reads "cfg.cfg" and sets up the game contexts.
    virtual void InitSaveData() = 0;
    virtual void InitSaveSlots(int count) = 0;

    virtual void PrepareRenderers() = 0;
    virtual void RunTasks() = 0;
    virtual void UpdateSound() = 0;
    virtual void ApplyCamera(int handle) = 0;
    // Negative: draw nothing this frame.
    virtual int BeginFrame(int r, int g, int b) = 0;
    virtual void DrawRenderers() = 0;
    virtual void EndFrame() = 0;

    virtual void KillAllTasks() = 0;
    virtual void ResetOverlayStack() = 0;
    // Writes the settings file; nothing when the settings were never read.
    virtual void WriteSystemFile() = 0;
    virtual void TermSaveData() = 0;
    virtual void ClearScriptTables() = 0;
};
