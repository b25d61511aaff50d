/*
 * Runs the tests with engine state limited to core and archive.
 */
#include "archive/ArchiveState.h"
#include "core/CoreState.h"
#include "core/EngineStates.h"
#include "support/TestMain.h"

int main(int argc, char** argv) {
    return RunTestsOnFreshEngines<EngineStates<CoreState, ArchiveState>>(argc, argv);
}
