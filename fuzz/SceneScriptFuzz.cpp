// A code file run as the system scene on the engine's task list for a bounded number of
// frames, with everything it starts (parts, sub-scenes, the message window) running too.
// A script may run forever across frames; one that never yields within a frame is the
// script's own loop, not the engine's, so each frame runs at most a fixed number of words
// and of scene opcodes and then goes on in the next frame; a story it opens is bounded as
// the story target bounds it (FuzzSupport.h).
#include "core/TaskList.h"
#include "gamestate/AVGZEMManager.h"
#include "graphics/DrawMgr.h"
#include "scene/SceneOpcodes.h"
#include "scene/ScriptScene.h"
#include "script/NovelFileMgrInfo.h"
#include "gamestate/SaveSet.h"
#include "FuzzSupport.h"

namespace {

constexpr int kFrames = 100;
constexpr int kWordsPerFrame = 20000;
// Scene opcodes open parts, screens and stories, each far dearer than a word: a loop of them
// is bounded on its own so that one input stays within the fuzzer's time per input.
constexpr int kSceneOpsPerFrame = 16;

// The scene with its script run word by word to a budget.
class BoundedScene : public ScriptScene {
public:
    using ScriptScene::ScriptScene;
    void StateRunScript() override {
        if (Machine().CodeWords() == 0) {
            EndScene();
            return;
        }
        ScriptContext& ctx = Machine().Main();
        ctx.status = 0;
        ctx.result = 0;
        ctx.halt = 0;
        int sceneOps = 0;
        for (int words = 0; words < kWordsPerFrame; ++words) {
            const uint32_t word = Machine().FetchWord(ctx);
            if (word == 0) {
                OnExitCode(ctx.result);
                return;
            }
            if (Machine().ExecOp(ctx, word)) continue;
            if (word >= kFirstSceneOpcode && word <= kLastSceneOpcode) {
                ExecSceneOp(word);
                if (++sceneOps == kSceneOpsPerFrame) return;
            }
        }
        // Out of words: the script goes on in the next frame.
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    fuzz::WriteFile("s.bin", data, size);
    TaskList& tasks = GetTaskList();
    fuzz::Root* root = new fuzz::Root;
    if (tasks.AddFirst(root) != 1) fuzz::Fail("no root task");
    BoundedScene* scene = new BoundedScene(root);
    if (scene->Attach() != 1) fuzz::Fail("the scene does not attach");
    if (scene->LoadScript("s.bin") == 1) {
        scene->SetSystemScene();
        fuzz::FramesBegin();
        for (int frame = 0; frame < kFrames && !fuzz::ScriptStopped(); ++frame) {
            fuzz::NextFrame();
            GetDrawMgr().PrepareFrame();
            tasks.RunAll();
        }
        fuzz::FramesEnd();
    }
    tasks.KillAll();
    // The next input starts on a fresh presentation state.
    if (AVGZEMManager* z = GetCurAVGZEMManager()) z->ClearAll();
    // A story the scene opened leaves its files on the game context.
    if (NovelFileMgrInfo* files = GetCurNovelFileMgrInfo())
        while (files->FileCount() > 0) files->PopFile();
    return 0;
}
