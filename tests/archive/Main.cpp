#include "archive/ArchiveState.h"
#include "core/CoreState.h"
#include "support/TestMain.h"

namespace {
struct ArchiveForTest {
    CoreState core;
    ArchiveState archive;
    ~ArchiveForTest() { core.tasks.KillAll(); }
};
}  // namespace

int main(int argc, char** argv) { return RunTestsOnFreshEngines<ArchiveForTest>(argc, argv); }
