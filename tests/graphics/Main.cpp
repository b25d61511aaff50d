/*
 * Runs the graphics tests over core, archive and graphics state, killing tasks while all three
 * still exist.
 */
#include "graphics/GraphicsState.h"
#include "archive/ArchiveState.h"
#include "core/CoreState.h"
#include "support/TestMain.h"

namespace {
struct GraphicsForTest {
    CoreState core;
    ArchiveState archive;
    GraphicsState graphics;
    ~GraphicsForTest() { core.tasks.KillAll(); }
};
}  // namespace

int main(int argc, char** argv) { return RunTestsOnFreshEngines<GraphicsForTest>(argc, argv); }
