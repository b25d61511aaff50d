#include "core/CoreState.h"
#include "support/TestMain.h"

namespace {
struct CoreForTest {
    CoreState core;
    ~CoreForTest() { core.tasks.KillAll(); }
};
}  // namespace

int main(int argc, char** argv) { return RunTestsOnFreshEngines<CoreForTest>(argc, argv); }
