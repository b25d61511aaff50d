#pragma once

#include <cstdint>
#include <string>

#include "core/Task.h"
#include "graphics/OverlayStack.h"
#include "graphics/SpriteDrawer.h"
#include "scene/SceneOpcodes.h"
#include "script/ScriptMachine.h"

// What a scene's script leaves in the result register when it yields.
enum SceneExitCode : int32_t {
    EXIT_CONTINUE = 0,
    EXIT_END = 1,
    EXIT_CLOSE_STORY = 2,
    EXIT_QUIT = 3,
    EXIT_WAIT_PARTS = 4,
    EXIT_IDLE = 5,
    EXIT_IMAGE_FADE = 6,
    EXIT_COLOR_FADE = 7,
    EXIT_REOPEN_STORY = 8,
    EXIT_WAIT_CLICK = 9,
    EXIT_WAIT_FRAMES = 10,
};

// MSG_CHILD_ENDED payload: {end code, end flags}. The code tells the parent scene what to do:
// resume and show its other descendants as the flags say, or run its script on.
inline constexpr int32_t kEndResume = 0;
inline constexpr int32_t kEndRunOn = 1;
// The flags of a sub-scene: what it does to its parent's other descendants while it runs
// (and, with kEndResume, undoes when it ends). MSG_START_SUBSCENE carries them in its size.
inline constexpr int32_t kSubScenePause = 1;
inline constexpr int32_t kSubSceneHide = 2;

// Sheets 13 to 15 hold the pictures of the image layer.
inline constexpr int32_t kSceneImageSheet = 13;

// A task that runs one compiled script with the scene opcodes: the system scene, the menu
// sub-scenes and the window buttons. It has an image layer with cross-fades, two colour
// layers and the parts its script creates, starts sub-scenes and ends itself.
class ScriptScene : public Task, public OverlayEntry, public SpriteDrawer {
public:
    // Position (0, 0), phase 2; not attached and its overlay entry not pushed.
    explicit ScriptScene(Task* creator);
    // Leaves the overlay stack wherever it is in it.
    ~ScriptScene() override;

    // The image layer on sheets 13 to 15, then the two colour layers while this scene's
    // overlay entry is the top one.
    void Draw() override;

    // Message handlers; each returns 0.
    virtual int32_t OnPartClicked(void* data, uint16_t size);
    // The data is the scene script's name; the size word carries the flags.
    virtual int32_t OnStartSubScene(void* data, uint16_t size);
    virtual int32_t OnChildEnded(void* data, uint16_t size);
    virtual int32_t OnReopenStory(void* data, uint16_t size);
    virtual int32_t OnRestartScript(void* data, uint16_t size);
    // MSG_PART_COMMAND {target, command, a, b, c, d} to every descendant.
    virtual void SendPartCommand(int32_t target, int32_t command, int32_t a, int32_t b, int32_t c, int32_t d);
    // MSG_STORY_CONTROL {type, a, b, c, d} to the message window; its answer, 0 without one.
    virtual int32_t SendStoryRequest(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d);
    // Pushes the system values into the cursor, choices, line breaker, sound and voice.
    virtual void ApplySystemParams();

    // The phases (run once) and states (run every update), each named after its handler.
    static constexpr uint8_t kPhaseRun = 2;
    static constexpr uint8_t kPhaseWaitParts = 3;
    static constexpr uint8_t kPhaseIdle = 4;
    static constexpr uint8_t kPhaseImageFade = 5;
    static constexpr uint8_t kPhaseColorFade = 6;
    static constexpr uint8_t kPhaseReopenStory = 7;
    static constexpr uint8_t kPhaseWaitClick = 8;
    static constexpr uint8_t kPhaseWaitFrames = 9;
    static constexpr uint8_t kStateRunScript = 2;
    static constexpr uint8_t kStateWaitParts = 3;
    static constexpr uint8_t kStateIdle = 4;
    static constexpr uint8_t kStateImageFade = 5;
    static constexpr uint8_t kStateColorFade = 6;
    static constexpr uint8_t kStateWaitClick = 7;
    static constexpr uint8_t kStateWaitFrames = 8;

    virtual void PhaseRun();
    virtual void PhaseWaitParts();
    virtual void PhaseIdle();
    virtual void PhaseImageFade();
    virtual void PhaseColorFade();
    virtual void PhaseReopenStory();
    virtual void PhaseWaitClick();
    virtual void PhaseWaitFrames();
    virtual void StateRunScript();
    virtual void StateWaitParts();
    virtual void StateIdle() {}
    virtual void StateImageFade();
    virtual void StateColorFade();
    virtual void StateWaitClick();
    virtual void StateWaitFrames();

    // 1 loaded, 0 not (the scene then ends at its first step).
    int LoadScript(const std::string& name);
    void SetEndResult(int32_t code, int32_t flags);
    void SetSystemScene() { systemScene = 1; }
    // Runs the script until it yields; the exit code.
    int32_t RunScript();
    // A system-screen part from the record at a byte offset of the code, as a child.
    void CreatePart(int32_t id, int32_t x, int32_t y, uint32_t recordOffset);
    // Kills the scene, hides it and sends MSG_CHILD_ENDED {end code, end flags} to the parent.
    void EndScene();
    // System scene only: a new message window and the named story on the current context.
    void OpenStory(const std::string& name, int32_t a, int32_t b);
    // Pauses (flags bit 0) and hides (bit 1) the descendants, then starts a child scene on
    // top of the overlay stack. The child's LoadScript result (0 when it could not be made).
    int StartSubScene(const std::string& name, int32_t code, int32_t flags);

    ScriptMachine& Machine() { return machine_; }
    int32_t WaitCount() const { return work_[kWorkWait]; }
    int32_t FadeFrames() const { return work_[kWorkFadeFrames]; }
    Fixed16 FadeTarget() const { return work_[kWorkFadeTarget]; }
    int32_t ColorLayer() const { return work_[kWorkColorLayer]; }

    int32_t systemScene = 0;
    int32_t cancelLabel = -1;  // byte offset, -1 none
    int32_t endCode = 0;
    int32_t endFlags = 0;
    int32_t imageOn = 0;
    int32_t image = 0;  // picture n on sheet n + 13
    Fixed16 imageAlpha = 0;
    Fixed16 imageStep = 0;
    int32_t nextImage = -1;
    Fixed16 colorAlpha[2] = {};
    Fixed16 colorStep[2] = {};
    uint8_t colorRed[2] = {}, colorGreen[2] = {}, colorBlue[2] = {};

protected:
    static constexpr int kWorkWait = 0;
    static constexpr int kWorkFadeFrames = 1;
    static constexpr int kWorkFadeTarget = 2;
    static constexpr int kWorkColorLayer = 3;

    // Executes scene opcode 52 to 125 on the main context through its row; any other
    // number does nothing.
    void ExecSceneOp(uint32_t opcode);
    // Acts on an exit code of the script.
    void OnExitCode(int32_t code);

private:
    // The scene opcodes set the work values of the fades and waits.
    friend struct SceneOpContext;

    // The values of a finished image fade.
    void FinishImageFade();
    ScriptMachine machine_;
};
