#include "scene/SceneState.h"

SceneState::SceneState() = default;
