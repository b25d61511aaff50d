/*
 * Registers the scene opcodes only if a script state is already current.
 */
#include "scene/SceneState.h"

#include "scene/SceneOpcodes.h"
#include "script/ScriptState.h"

SceneState::SceneState() {
    if (CurrentScope<ScriptState>::Get()) RegisterSceneOpcodes();
}
