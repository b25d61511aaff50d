/*
 * Runs the tests through RunTestsOnFreshEngines with a bundle of engine states, whose destructor
 * kills all tasks before the states themselves go.
 */
#include "archive/ArchiveState.h"
#include "core/CoreState.h"
#include "graphics/GraphicsState.h"
#include "sound/SoundState.h"
#include "support/TestMain.h"

namespace {
struct DemoDataForTest {
    CoreState core;
    ArchiveState archive;
    GraphicsState graphics;
    SoundState sound;
    ~DemoDataForTest() { core.tasks.KillAll(); }
};
}  // namespace

int main(int argc, char** argv) { return RunTestsOnFreshEngines<DemoDataForTest>(argc, argv); }
