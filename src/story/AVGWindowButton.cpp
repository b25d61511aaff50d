#include "story/AVGWindowButton.h"

#include <cstring>
#include <new>

#include "gamestate/AVGZEMManager.h"
#include "gamestate/SaveSet.h"
#include "scene/PartCommand.h"
#include "story/StoryControl.h"

namespace {

constexpr int32_t kMaySlideIn = 1;
constexpr int32_t kMaySlideOut = 2;

// Whole pixels from the low 16 bits, as Task::SetPos takes them.
Fixed16 PixelsToFixed(int32_t v) { return static_cast<int32_t>(static_cast<int16_t>(v)) * 65536; }

// An eighth of the way, truncated toward zero.
Fixed16 SlideVelocity(Fixed16 from, Fixed16 to) {
    // The difference is taken in 64 bits so that it can't overflow. A way of 100 pixels is
    // 6553600, which gives 819200, or 12.5 pixels a frame.
    return static_cast<Fixed16>((static_cast<int64_t>(to) - from) / kButtonSlideFrames);
}

}  // namespace

AVGWindowButton::AVGWindowButton(Task* creator) : ScriptScene(creator) {
    SetMsgHandler(MSG_STORY_CONTROL, &AVGWindowButton::OnControl);
    SetMsgHandler(MSG_BUTTON_COMMAND, &AVGWindowButton::OnButtonCommand);
    SetPhaseHandler(kPhaseSlideIn, &AVGWindowButton::PhaseSlideIn);
    SetPhaseHandler(kPhaseSlideOut, &AVGWindowButton::PhaseSlideOut);
    SetStateHandler(kStateSlideIn, &AVGWindowButton::StateSlideIn);
    SetStateHandler(kStateSlideOut, &AVGWindowButton::StateSlideOut);
    SetPhase(kPhaseRun);
}

AVGWindowButton::~AVGWindowButton() = default;

// The payload is five ints, the same 20-byte layout that OnControl expects. Without a parent the
// answer is 0.
int32_t AVGWindowButton::SendStoryRequest(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d) {
    int32_t payload[5] = {type, a, b, c, d};
    Task* window = Parent();
    return window ? window->Send(MSG_STORY_CONTROL, payload, sizeof payload) : 0;
}

void AVGWindowButton::PhaseRun() { SetState(kStateRunScript); }

void AVGWindowButton::PhaseWaitParts() { SetState(kStateWaitParts); }

void AVGWindowButton::StateRunScript() {
    scriptRan_ = true;
    ScriptScene::StateRunScript();
}

void AVGWindowButton::RunScriptNow() {
    scriptRan_ = true;
    RunScript();
}

// Hiding pushes the parts' state and ShowParts pops it, so parts come back as they were and are
// not all switched on.
void AVGWindowButton::HideParts() { SendPartCommand(-1, PART_PUSH_STATE, 0, 0, 0, 0); }

void AVGWindowButton::ShowParts() { SendPartCommand(-1, PART_POP_STATE, 0, 0, 0, 0); }

bool AVGWindowButton::StoredPlaces() const { return index >= 0 && index < AVGZEMManager::kButtonCount; }

void AVGWindowButton::Place(const ButtonSlide& places) {
    // The presentation state keeps buttons 0 to 15 only; a later button must not lose its
    // places, so it keeps them itself.
    own_ = places;
    if (AVGZEMManager* state = GetCurAVGZEMManager())
        state->SetButtonSlide(index, places.x1, places.y1, places.x2, places.y2);
    SetPos(places.x2, places.y2);
    slideState = kMaySlideIn;
}

ButtonSlide AVGWindowButton::GetPlaces() const {
    ButtonSlide p = own_;
    if (!StoredPlaces()) return p;
    if (const AVGZEMManager* state = GetCurAVGZEMManager()) state->GetButtonSlide(index, p.x1, p.y1, p.x2, p.y2);
    return p;
}

int32_t AVGWindowButton::OnControl(void* data, uint16_t size) {
    if (size != kStoryControlSize || !data) return 0;
    int32_t words[5];
    std::memcpy(words, data, sizeof words);
    switch (words[0]) {
        case kControlHide: HideParts(); break;
        case kControlShow: ShowParts(); break;
        case kControlSlideByMask:
            if ((mask & words[1]) != 0) {
                work_[kWorkRunOnce] = 1;
                SetPhase(kPhaseSlideIn);
            } else {
                SetPhase(kPhaseRun);
                HideParts();
            }
            break;
        default: break;
    }
    return 0;
}

int32_t AVGWindowButton::OnButtonCommand(void* data, uint16_t size) {
    if (size != kButtonCommandSize || !data) return 0;
    int32_t w[6];
    std::memcpy(w, data, sizeof w);
    if (w[0] != -1 && w[0] != index) return 0;
    switch (w[1]) {
        case BUTTON_SLIDE_IN:
            if (!(slideState & kMaySlideIn)) break;
            // Commanded before its start phase ran the script (the story's first step runs
            // before the buttons' first update): the slide replaces that phase, so the
            // script runs once as the button starts moving, as after a load, and the
            // button does not slide in without its parts.
            if (!scriptRan_) work_[kWorkRunOnce] = 1;
            SetPhase(kPhaseSlideIn);
            break;
        case BUTTON_SLIDE_OUT:
            if (slideState & kMaySlideOut) SetPhase(kPhaseSlideOut);
            break;
        case BUTTON_RESTART:
            SendPartCommand(-1, PART_DESTROY, 0, 0, 0, 0);
            Machine().SetMainPC(0);
            RunScriptNow();
            break;
        case BUTTON_SET_PART:
            if (w[3] == 1) {
                SendPartCommand(w[2], PART_SHOW, 0, 0, 0, 0);
                SendPartCommand(w[2], PART_ENABLE, 0, 0, 0, 0);
            } else {
                SendPartCommand(w[2], PART_HIDE, 0, 0, 0, 0);
                SendPartCommand(w[2], PART_DISABLE, 0, 0, 0, 0);
            }
            break;
        case BUTTON_PLACE: Place({w[2], w[3], w[4], w[5]}); break;
        default: break;
    }
    return 0;
}

void AVGWindowButton::StartSlide(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, uint8_t state) {
    SetPos(fromX, fromY);
    work_[kWorkTargetX] = PixelsToFixed(toX);
    work_[kWorkTargetY] = PixelsToFixed(toY);
    work_[kWorkSlideFrames] = kButtonSlideFrames;
    // SetPos has to come first, because the velocity is worked out from x_ and y_.
    vx_ = SlideVelocity(x_, work_[kWorkTargetX]);
    vy_ = SlideVelocity(y_, work_[kWorkTargetY]);
    SetState(state);
}

bool AVGWindowButton::StepSlide() {
    // With a count of 8, the first seven calls return false and the eighth finishes the slide.
    if (--work_[kWorkSlideFrames] > 0) return false;
    SetVel(0, 0);
    // The truncated velocity may fall short: the last frame lands on the place itself.
    x_ = work_[kWorkTargetX];
    y_ = work_[kWorkTargetY];
    SetPhase(kPhaseWaitParts);
    return true;
}

void AVGWindowButton::PhaseSlideIn() {
    slideState = 0;
    ShowParts();
    // The parts show but take no clicks while they move.
    SendPartCommand(-1, PART_DISABLE, 0, 0, 0, 0);
    if (AVGZEMManager* state = GetCurAVGZEMManager()) state->SetShownButtons(mask, 1);
    const ButtonSlide p = GetPlaces();
    StartSlide(p.x2, p.y2, p.x1, p.y1, kStateSlideIn);
}

void AVGWindowButton::PhaseSlideOut() {
    slideState = 0;
    // As when sliding in, the parts take no clicks while they move.
    SendPartCommand(-1, PART_DISABLE, 0, 0, 0, 0);
    if (AVGZEMManager* state = GetCurAVGZEMManager()) state->SetShownButtons(mask, 0);
    const ButtonSlide p = GetPlaces();
    StartSlide(p.x1, p.y1, p.x2, p.y2, kStateSlideOut);
}

void AVGWindowButton::StateSlideIn() {
    Move(0);
    // After a load, or on a slide commanded before the script ran, it has not run yet: it
    // runs once as the button starts moving.
    if (work_[kWorkRunOnce] > 0) {
        work_[kWorkRunOnce] = 0;
        RunScriptNow();
    }
    if (!StepSlide()) return;
    SendPartCommand(-1, PART_ENABLE, 0, 0, 0, 0);
    slideState = kMaySlideOut;
}

void AVGWindowButton::StateSlideOut() {
    Move(0);
    if (!StepSlide()) return;
    HideParts();
    slideState = kMaySlideIn;
}

AVGWindowButton* CreateWindowButton(Task& window, int32_t index, const AVGButtonDef& def) {
    AVGWindowButton* button = new (std::nothrow) AVGWindowButton(&window);
    if (!button) return nullptr;
    if (button->LoadScript(def.name) != 1 || !button->Attach()) {
        delete button;
        return nullptr;
    }
    button->SetIndex(index);
    button->Place(def.slide);
    button->SetMask(def.mask);
    return button;
}
