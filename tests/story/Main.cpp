/*
 * Hands the command line to the shared test runner, instantiated with AllEngineStates.
 */
#include "core/EngineStates.h"
#include "story/StoryState.h"
#include "support/SceneEngineForTest.h"
#include "support/TestMain.h"

int main(int argc, char** argv) { return RunTestsOnFreshEngines<AllEngineStates>(argc, argv); }
