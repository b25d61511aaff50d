#pragma once

// What the script scenes keep once per engine: the services their opcodes call, the
// engine's own or the ones installed over them (the story screen's, a test's). The engine
// object owns one; Scenes() is the current one. GetSceneServices and InstallSceneServices
// are defined with it.

#include "core/CurrentScope.h"
#include "scene/SceneServices.h"

class SceneState {
public:
    SceneState();
    SceneState(const SceneState&) = delete;
    SceneState& operator=(const SceneState&) = delete;

private:
    CurrentScope<SceneState> scope_{this};

public:
    EngineSceneServices engineServices;
    SceneServices* installed = nullptr;
};

inline SceneState& Scenes() { return CurrentScope<SceneState>::Require("scene state"); }
