#include "story/StoryState.h"
#include "support/SceneEngineForTest.h"
#include "support/TestMain.h"

namespace {
struct StoryEngineForTest {
    SceneEngineForTest below;
    StoryState story;
    ~StoryEngineForTest() { below.core.tasks.KillAll(); }
};
}  // namespace

int main(int argc, char** argv) { return RunTestsOnFreshEngines<StoryEngineForTest>(argc, argv); }
