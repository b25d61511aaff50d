#include "sound/SoundState.h"
#include "support/FakeSoundSettings.h"
#include "archive/ArchiveState.h"
#include "core/CoreState.h"
#include "support/TestMain.h"

namespace {
struct SoundForTest {
    CoreState core;
    ArchiveState archive;
    SoundState sound;
    FakeSoundSettings settings;
    ~SoundForTest() { core.tasks.KillAll(); }
};
}  // namespace

int main(int argc, char** argv) { return RunTestsOnFreshEngines<SoundForTest>(argc, argv); }
