/*
 * Hands the test runner the Engine type and returns its result.
 */
#include "app/Engine.h"
#include "support/TestMain.h"

int main(int argc, char** argv) { return RunTestsOnFreshEngines<Engine>(argc, argv); }
