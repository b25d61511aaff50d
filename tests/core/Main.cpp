/*
 * Runs this folder's tests with engine states made from CoreState.
 */
#include "core/CoreState.h"
#include "core/EngineStates.h"
#include "support/TestMain.h"

int main(int argc, char** argv) {
    return RunTestsOnFreshEngines<EngineStates<CoreState>>(argc, argv);
}
