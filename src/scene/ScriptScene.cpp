/*
 * Runs a script scene as a task that alternates between executing script words and waiting.
 * RunScript executes until a zero word is fetched, and OnExitCode turns the result into the next
 * phase. A phase handler prepares the wait and selects a state, whose handler then counts frames
 * or watches input until it sets kPhaseRun again. The script resumes where its main context
 * stopped, unless a click, a cancel or a restart has moved the PC. Fades and waits take their
 * parameters from work_, which must be filled before the phase begins.
 */
#include "scene/ScriptScene.h"

#include <cstring>
#include <new>

#include "core/InputDevices.h"
#include "graphics/AlphaRamp.h"
#include "scene/PartCommand.h"
#include "scene/SceneServices.h"
#include "scene/SysValueIndex.h"

namespace {

constexpr Fixed16 kMaxAlpha = 255 << 16;

// (target - alpha) / frames, truncated toward zero, for frames of 1 or more.
Fixed16 FadeStep(Fixed16 target, Fixed16 alpha, int32_t frames) {
    // The difference is taken in 64 bits because two 32-bit values can lie further apart than 32
    // bits hold. From 0 to 255 << 16 (16711680) in 60 frames the step is 278528, which is 4.25
    // alpha levels per frame.
    int64_t step = (static_cast<int64_t>(target) - alpha) / frames;
    // With few frames the quotient can still exceed 32 bits, so it is clamped before the narrowing
    // cast.
    if (step > INT32_MAX) step = INT32_MAX;
    if (step < INT32_MIN) step = INT32_MIN;
    return static_cast<Fixed16>(step);
}

// Guards the two-element colour arrays, since the layer number is read from work_ and may be any
// value.
bool ValidLayer(int32_t i) { return i == 0 || i == 1; }

}  // namespace

ScriptScene::ScriptScene(Task* creator) : Task(creator) {
    // Handlers are registered before the first SetPhase at the end. kPhaseReopenStory has no state
    // of its own, because its handler finishes in the idle state.
    SetPhaseHandler(kPhaseRun, &ScriptScene::PhaseRun);
    SetPhaseHandler(kPhaseWaitParts, &ScriptScene::PhaseWaitParts);
    SetPhaseHandler(kPhaseIdle, &ScriptScene::PhaseIdle);
    SetPhaseHandler(kPhaseImageFade, &ScriptScene::PhaseImageFade);
    SetPhaseHandler(kPhaseColorFade, &ScriptScene::PhaseColorFade);
    SetPhaseHandler(kPhaseReopenStory, &ScriptScene::PhaseReopenStory);
    SetPhaseHandler(kPhaseWaitClick, &ScriptScene::PhaseWaitClick);
    SetPhaseHandler(kPhaseWaitFrames, &ScriptScene::PhaseWaitFrames);
    SetStateHandler(kStateRunScript, &ScriptScene::StateRunScript);
    SetStateHandler(kStateWaitParts, &ScriptScene::StateWaitParts);
    SetStateHandler(kStateIdle, &ScriptScene::StateIdle);
    SetStateHandler(kStateImageFade, &ScriptScene::StateImageFade);
    SetStateHandler(kStateColorFade, &ScriptScene::StateColorFade);
    SetStateHandler(kStateWaitClick, &ScriptScene::StateWaitClick);
    SetStateHandler(kStateWaitFrames, &ScriptScene::StateWaitFrames);
    SetMsgHandler(MSG_PART_CLICKED, &ScriptScene::OnPartClicked);
    SetMsgHandler(MSG_START_SUBSCENE, &ScriptScene::OnStartSubScene);
    SetMsgHandler(MSG_CHILD_ENDED, &ScriptScene::OnChildEnded);
    SetMsgHandler(MSG_REOPEN_STORY, &ScriptScene::OnReopenStory);
    SetMsgHandler(MSG_RESTART_SCRIPT, &ScriptScene::OnRestartScript);
    SetPos(0, 0);
    SetPhase(kPhaseRun);
}

ScriptScene::~ScriptScene() = default;

int ScriptScene::LoadScript(const std::string& name) { return machine_.Load(name); }

// Only stored here; EndScene sends the pair to the parent, whose OnChildEnded interprets it.
void ScriptScene::SetEndResult(int32_t code, int32_t flags) {
    endCode = code;
    endFlags = flags;
}

int32_t ScriptScene::RunScript() {
    ScriptContext& ctx = machine_.Main();
    // The previous run's outcome is cleared, but not the PC, so execution continues after the last
    // stop.
    ctx.status = 0;
    ctx.result = 0;
    ctx.halt = 0;
    for (;;) {
        const uint32_t word = machine_.FetchWord(ctx);
        if (word == 0) return ctx.result;
        // The machine gets the first try at each word, and scene opcodes are considered only when
        // it declines. A word that neither side knows is reported.
        if (machine_.ExecOp(ctx, word)) continue;
        if (word >= kFirstSceneOpcode && word <= kLastSceneOpcode)
            ExecSceneOp(word);
        else
            machine_.ReportUnknownWord(ctx, word, "scene");
    }
}

void ScriptScene::OnExitCode(int32_t code) {
    switch (code) {
        case EXIT_END: EndScene(); break;
        case EXIT_CLOSE_STORY:
            RequestCloseStory();
            EndScene();
            break;
        case EXIT_QUIT:
            RequestQuit();
            // The quit is only a request, so the scene idles meanwhile instead of running its
            // script on.
            SetPhase(kPhaseIdle);
            break;
        case EXIT_WAIT_PARTS: SetPhase(kPhaseWaitParts); break;
        case EXIT_IDLE: SetPhase(kPhaseIdle); break;
        case EXIT_IMAGE_FADE: SetPhase(kPhaseImageFade); break;
        case EXIT_COLOR_FADE: SetPhase(kPhaseColorFade); break;
        case EXIT_REOPEN_STORY:
            // Idle first: in the system scene the request comes back as MSG_REOPEN_STORY,
            // whose phase must not be overwritten.
            SetPhase(kPhaseIdle);
            RequestReopenStory();
            break;
        case EXIT_WAIT_CLICK: SetPhase(kPhaseWaitClick); break;
        case EXIT_WAIT_FRAMES: SetPhase(kPhaseWaitFrames); break;
        default: break;  // EXIT_CONTINUE and unknown codes: run on in the next frame
    }
}

void ScriptScene::StateRunScript() {
    // A scene whose script did not load ends as if its script had ended it.
    if (machine_.CodeWords() == 0) {
        EndScene();
        return;
    }
    OnExitCode(RunScript());
}

void ScriptScene::PhaseRun() {
    // Parts are disabled while the script runs. Among the phases only PhaseWaitParts enables them
    // again, so fades and timed waits do not enable them either.
    SendPartCommand(-1, PART_DISABLE, 0, 0, 0, 0);
    SetState(kStateRunScript);
}

void ScriptScene::PhaseWaitParts() {
    SendPartCommand(-1, PART_ENABLE, 0, 0, 0, 0);
    SetState(kStateWaitParts);
}

void ScriptScene::PhaseIdle() { SetState(kStateIdle); }

// A nextImage of -1 marks a plain fade, which ends on the exact target. Otherwise this ends a
// crossfade: the incoming image becomes the current one at full alpha, and nextImage returns to -1
// so that Draw stops drawing a second picture.
void ScriptScene::FinishImageFade() {
    if (nextImage == -1) {
        imageAlpha = work_[kWorkFadeTarget];
    } else {
        image = nextImage;
        nextImage = -1;
        imageAlpha = kMaxAlpha;
    }
}

void ScriptScene::PhaseImageFade() {
    const int32_t frames = work_[kWorkFadeFrames];
    // This test also keeps FadeStep from dividing by zero.
    if (frames <= 0) {
        // A fade of no frames is over at once; the script runs on in this update.
        FinishImageFade();
        PhaseRun();
        return;
    }
    imageStep = FadeStep(work_[kWorkFadeTarget], imageAlpha, frames);
    SetState(kStateImageFade);
}

void ScriptScene::StateImageFade() {
    // The stepped value is stored only while frames remain. A fade of 3 frames stores it in two
    // updates, and the third lets FinishImageFade set the end value. That hides the truncation:
    // 16711680 over 7 frames gives steps of 2387382, which add up to 6 less than the target.
    const Fixed16 a = StepAlpha(imageAlpha, imageStep);
    if (--work_[kWorkFadeFrames] > 0) {
        imageAlpha = a;
        return;
    }
    SetPhase(kPhaseRun);
    FinishImageFade();
}

void ScriptScene::PhaseColorFade() {
    const int32_t i = work_[kWorkColorLayer];
    const int32_t frames = work_[kWorkFadeFrames];
    if (frames <= 0) {
        if (ValidLayer(i)) colorAlpha[i] = work_[kWorkFadeTarget];
        PhaseRun();
        return;
    }
    // Another layer number only waits out its frames.
    if (ValidLayer(i)) colorStep[i] = FadeStep(work_[kWorkFadeTarget], colorAlpha[i], frames);
    SetState(kStateColorFade);
}

void ScriptScene::StateColorFade() {
    const int32_t i = work_[kWorkColorLayer];
    const bool valid = ValidLayer(i);
    Fixed16 a = 0;
    if (valid) a = StepAlpha(colorAlpha[i], colorStep[i]);
    if (--work_[kWorkFadeFrames] > 0) {
        if (valid) colorAlpha[i] = a;
        return;
    }
    // The last frame writes the target itself, so the rounding of the steps leaves no remainder.
    if (valid) colorAlpha[i] = work_[kWorkFadeTarget];
    SetPhase(kPhaseRun);
}

void ScriptScene::PhaseReopenStory() {
    if (!systemScene) return;
    SceneServices& services = GetSceneServices();
    // The swap comes before the window is created, so Reopen works on the context that was swapped
    // in.
    services.SwapContext();
    if (StoryWindow* window = services.CreateStoryWindow(this)) {
        // Until Attach succeeds the window still belongs to this method, which must delete it on
        // failure. The scene goes idle in either case.
        if (window->Attach())
            window->Reopen();
        else
            delete window;
    }
    PhaseIdle();
}

void ScriptScene::PhaseWaitClick() { SetState(kStateWaitClick); }

void ScriptScene::PhaseWaitFrames() {
    // A wait of no frames is over at once.
    if (work_[kWorkWait] <= 0) {
        PhaseRun();
        return;
    }
    SetState(kStateWaitFrames);
}

void ScriptScene::StateWaitParts() {
    // A cancelLabel of -1 means that cancelling is off. Otherwise the script continues at that
    // position. The other way out of this wait is OnPartClicked, which arrives as a message.
    if ((GetMousePushed() & 2) && cancelLabel != -1) {
        machine_.SetMainPC(static_cast<uint32_t>(cancelLabel));
        SetPhase(kPhaseRun);
    }
}

void ScriptScene::StateWaitClick() {
    if (GetMousePushed() & 1) SetPhase(kPhaseRun);
}

void ScriptScene::StateWaitFrames() {
    // The count drops before the test, so a wait of 3 ends in the third update.
    if (--work_[kWorkWait] <= 0) SetPhase(kPhaseRun);
}

void ScriptScene::Draw() {
    // The whole part of the 16.16 alpha, 0 to 255.
    const int imageByte = (imageAlpha >> 16) & 0xFF;
    if (imageOn) {
        ScreenFill fill;
        fill.sheet = image + kSceneImageSheet;
        fill.r = fill.g = fill.b = 255;
        fill.a = imageByte;
        fill.z = 1.0f;
        DrawScreen(fill);
    }
    // During a crossfade the incoming image gets the complement: when the current image is at 64,
    // the next one is drawn at 191. This does not depend on imageOn.
    if (nextImage != -1) {
        ScreenFill fill;
        fill.sheet = nextImage + kSceneImageSheet;
        fill.r = fill.g = fill.b = 255;
        fill.a = 255 - imageByte;
        fill.z = 1.0f;
        DrawScreen(fill);
    }
    // The colour layers are drawn last, after both images.
    for (int i = 0; i < 2; ++i)
        DrawDimmer(i, colorRed[i], colorGreen[i], colorBlue[i], (colorAlpha[i] >> 16) & 0xFF);
}

int32_t ScriptScene::OnPartClicked(void* data, uint16_t size) {
    // The message must be exactly six 32-bit words. They are copied out because the data pointer
    // carries no promise of alignment.
    if (size != 24 || !data) return 0;
    int32_t words[6];
    std::memcpy(words, data, sizeof words);
    // Only a second word of 0 moves the script, to the position in the third word; other values
    // are ignored.
    if (words[1] == 0) {
        machine_.SetMainPC(static_cast<uint32_t>(words[2]));
        SetPhase(kPhaseRun);
    }
    return 0;
}

int32_t ScriptScene::OnStartSubScene(void* data, uint16_t size) {
    // Here size carries the sub-scene flags and not a byte count, so the name has to be
    // zero-terminated. The code kEndResume makes OnChildEnded undo the pause or hide when the
    // child ends.
    StartSubScene(data ? static_cast<const char*>(data) : "", kEndResume, size);
    return 0;
}

int32_t ScriptScene::OnChildEnded(void* data, uint16_t size) {
    if (size != 8 || !data) return 0;
    int32_t words[2];
    std::memcpy(words, data, sizeof words);
    // The flags are the ones StartSubScene acted on, returned by the child, so only what was
    // paused or hidden is resumed or shown. For kEndRunOn the flags are not looked at and the
    // script simply continues.
    if (words[0] == kEndResume) {
        if (words[1] & kSubScenePause) Broadcast(MSG_RESUME, nullptr, 0);
        if (words[1] & kSubSceneHide) Broadcast(MSG_SHOW, nullptr, 0);
    } else if (words[0] == kEndRunOn) {
        SetPhase(kPhaseRun);
    }
    return 0;
}

int32_t ScriptScene::OnReopenStory(void*, uint16_t) {
    if (systemScene) RequestPhaseAfterChildren(kPhaseReopenStory);
    return 0;
}

int32_t ScriptScene::OnRestartScript(void*, uint16_t) {
    // Old parts go first, because the script creates its parts anew from position 0. The result of
    // RunScript is not passed to OnExitCode, so it selects no new phase.
    SendPartCommand(-1, PART_DESTROY, 0, 0, 0, 0);
    machine_.SetMainPC(0);
    RunScript();
    return 0;
}

void ScriptScene::SendPartCommand(int32_t target, int32_t command, int32_t a, int32_t b, int32_t c, int32_t d) {
    // The payload lives on the stack, so a receiver must read it during the broadcast.
    int32_t payload[6] = {target, command, a, b, c, d};
    Broadcast(MSG_PART_COMMAND, payload, sizeof payload);
}

int32_t ScriptScene::SendStoryRequest(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d) {
    int32_t payload[5] = {type, a, b, c, d};
    // The answer is 0 when no message window is open, so a caller cannot tell that from a window
    // answering 0.
    return GetSceneServices().SendToMessageWindow(MSG_STORY_CONTROL, payload, sizeof payload);
}

void ScriptScene::ApplySystemParams() {
    SceneServices& s = GetSceneServices();
    s.SelectCursorShape(0);
    // Entry 0 is the hovered look of the choice box and entry 1 the normal one. The system values
    // have to be set before this runs, as they are read once here and passed on.
    s.SetChoiceBoxCut(0, s.GetSysValue(kSysChoiceBoxHoverSheet), s.GetSysValue(kSysChoiceBoxHoverCut));
    s.SetChoiceBoxCut(1, s.GetSysValue(kSysChoiceBoxSheet), s.GetSysValue(kSysChoiceBoxCut));
    s.SetBreakerWidth(s.GetSysValue(kSysBreakerWidth), s.GetSysValue(kSysBreakerHang));
    s.SetVolumeScales(s.GetSysValue(kSysSeVolumeScale), s.GetSysValue(kSysVoiceVolumeScale),
                      s.GetSysValue(kSysBgmVolumeScale));
    // This value is a string number in this scene's own script, so that script must be loaded.
    s.SetVoiceExtension(machine_.GetString(s.GetSysValue(kSysVoiceExtString)));
}

void ScriptScene::CreatePart(int32_t id, int32_t x, int32_t y, uint32_t recordOffset) {
    GetSceneServices().CreatePart(*this, id, x, y, recordOffset);
}

void ScriptScene::EndScene() {
    // Members are still read after Kill, so this relies on Kill not deleting the object at once. A
    // scene without a parent ends without reporting.
    Kill();
    PushHide();
    int32_t payload[2] = {endCode, endFlags};
    if (Task* parent = Parent()) parent->Send(MSG_CHILD_ENDED, payload, sizeof payload);
}

void ScriptScene::OpenStory(const std::string& name, int32_t a, int32_t b) {
    if (!systemScene) return;
    SceneServices& services = GetSceneServices();
    if (StoryWindow* window = services.CreateStoryWindow(this)) {
        if (window->Attach())
            window->Start(a, b);
        else
            delete window;
    }
    // The story script is pushed even when no window could be made or attached, and after Start
    // when there is one.
    services.PushStoryScript(name);
}

int ScriptScene::StartSubScene(const std::string& name, int32_t code, int32_t flags) {
    // Before the child exists, so that it is neither paused nor hidden.
    if (flags & kSubScenePause) Broadcast(MSG_PAUSE, nullptr, 0);
    if (flags & kSubSceneHide) Broadcast(MSG_HIDE, nullptr, 0);
    ScriptScene* child = new (std::nothrow) ScriptScene(this);
    if (!child) return 0;
    if (!child->Attach()) {
        delete child;
        return 0;
    }
    child->Push();
    // Set before loading, so that a child whose script fails to load can still report.
    // StateRunScript then finds no code and ends the scene, and the parent receives this code and
    // these flags.
    child->SetEndResult(code, flags);
    return child->LoadScript(name);
}
