#include "archive/ArchiveState.h"
#include "core/CoreState.h"
#include "core/EngineStates.h"
#include "sound/SoundState.h"
#include "support/FakeSoundSettings.h"
#include "support/TestMain.h"

namespace {
// The volume settings stand in for the game state, above the sound state; the tasks go
// while they are still installed.
struct SoundForTest {
    EngineStates<CoreState, ArchiveState, SoundState> states;
    FakeSoundSettings settings;
    ~SoundForTest() { states.Get<CoreState>().tasks.KillAll(); }
};
}  // namespace

int main(int argc, char** argv) { return RunTestsOnFreshEngines<SoundForTest>(argc, argv); }
