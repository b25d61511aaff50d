#include "gamestate/SaveDataState.h"
#include "graphics/GraphicsState.h"
#include "script/ScriptState.h"
#include "sound/SoundState.h"
#include "archive/ArchiveState.h"
#include "core/CoreState.h"
#include "support/TestMain.h"

namespace {
struct GameStateForTest {
    CoreState core;
    ArchiveState archive;
    ScriptState script;
    GraphicsState graphics;
    SoundState sound;
    SaveDataState saveData;
    ~GameStateForTest() { core.tasks.KillAll(); }
};
}  // namespace

int main(int argc, char** argv) { return RunTestsOnFreshEngines<GameStateForTest>(argc, argv); }
