/*
 * Runs the tests on engines made of the core, archive, graphics and 3D scene states.
 */
#include "archive/ArchiveState.h"
#include "core/CoreState.h"
#include "core/EngineStates.h"
#include "graphics/GraphicsState.h"
#include "scene3d/Scene3DState.h"
#include "support/TestMain.h"

int main(int argc, char** argv) {
    return RunTestsOnFreshEngines<EngineStates<CoreState, ArchiveState, GraphicsState, Scene3DState>>(argc, argv);
}
