/*
 * Runs the tests of this folder through RunTestsOnFreshEngines, on an engine state put together
 * from six subsystem states, save data last.
 */
#include "archive/ArchiveState.h"
#include "core/CoreState.h"
#include "core/EngineStates.h"
#include "gamestate/SaveDataState.h"
#include "graphics/GraphicsState.h"
#include "script/ScriptState.h"
#include "sound/SoundState.h"
#include "support/TestMain.h"

int main(int argc, char** argv) {
    return RunTestsOnFreshEngines<EngineStates<CoreState, ArchiveState, ScriptState, GraphicsState, SoundState, SaveDataState>>(argc, argv);
}
