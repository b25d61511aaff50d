#pragma once

// Every state from the core up to the script scenes, for the scene and story tests.

#include "archive/ArchiveState.h"
#include "core/CoreState.h"
#include "core/EngineStates.h"
#include "gamestate/SaveDataState.h"
#include "graphics/GraphicsState.h"
#include "scene/SceneState.h"
#include "scene3d/Scene3DState.h"
#include "script/ScriptState.h"
#include "sound/SoundState.h"

using SceneEngineForTest = EngineStates<CoreState, ArchiveState, ScriptState, GraphicsState, SoundState, SaveDataState,
                                        Scene3DState, SceneState>;
