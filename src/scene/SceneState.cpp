/*
 * Chooses which services scene calls reach: the installed ones, otherwise the engine's own.
 */
#include "scene/SceneState.h"

SceneState::SceneState() = default;

SceneServices& GetSceneServices() {
    SceneState& scenes = Scenes();
    return scenes.installed ? *scenes.installed : scenes.engineServices;
}

void InstallSceneServices(SceneServices* services) { Scenes().installed = services; }
