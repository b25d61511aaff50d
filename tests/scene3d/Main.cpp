#include "graphics/GraphicsState.h"
#include "scene3d/Scene3DState.h"
#include "archive/ArchiveState.h"
#include "core/CoreState.h"
#include "support/TestMain.h"

namespace {
struct Scene3DForTest {
    CoreState core;
    ArchiveState archive;
    GraphicsState graphics;
    Scene3DState scene3d;
    ~Scene3DForTest() { core.tasks.KillAll(); }
};
}  // namespace

int main(int argc, char** argv) { return RunTestsOnFreshEngines<Scene3DForTest>(argc, argv); }
