/*
 * Runs this test program's cases over a bundle of engine state whose destructor kills the tasks
 * while every member still exists.
 */
#include "script/ScriptState.h"
#include "archive/ArchiveState.h"
#include "core/CoreState.h"
#include "support/TestMain.h"

namespace {
struct ScriptForTest {
    CoreState core;
    ArchiveState archive;
    ScriptState script;
    ~ScriptForTest() { core.tasks.KillAll(); }
};
}  // namespace

int main(int argc, char** argv) { return RunTestsOnFreshEngines<ScriptForTest>(argc, argv); }
