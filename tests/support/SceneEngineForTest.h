#pragma once

// Every state from the core up to the script scenes, for the scene and story tests.

#include "archive/ArchiveState.h"
#include "core/CoreState.h"
#include "gamestate/SaveDataState.h"
#include "graphics/GraphicsState.h"
#include "scene/SceneState.h"
#include "scene3d/Scene3DState.h"
#include "script/ScriptState.h"
#include "sound/SoundState.h"

struct SceneEngineForTest {
    CoreState core;
    ArchiveState archive;
    ScriptState script;
    GraphicsState graphics;
    SoundState sound;
    SaveDataState saveData;
    Scene3DState scene3d;
    SceneState scene;
    ~SceneEngineForTest() { core.tasks.KillAll(); }
};
