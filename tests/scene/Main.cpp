/*
 * Runs the linked tests through the shared runner, with SceneEngineForTest as engine.
 */
#include "support/SceneEngineForTest.h"
#include "support/TestMain.h"

int main(int argc, char** argv) { return RunTestsOnFreshEngines<SceneEngineForTest>(argc, argv); }
