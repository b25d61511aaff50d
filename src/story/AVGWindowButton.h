#pragma once

#include <cstdint>
#include <string>

#include "scene/ScriptScene.h"
#include "story/StorySettings.h"

// MSG_BUTTON_COMMAND payload: {button index or -1 for every button, command, p1, p2, p3,
// p4}, six signed 32-bit words.
inline constexpr uint16_t kButtonCommandSize = 24;
enum ButtonCommand : int32_t {
    BUTTON_SLIDE_IN = 0,
    BUTTON_SLIDE_OUT = 1,
    BUTTON_RESTART = 2,
    BUTTON_SET_PART = 3,  // p1 the part, p2 1 show and enable, otherwise hide and disable
    BUTTON_PLACE = 4,     // p1, p2 shown place; p3, p4 hidden place
};

// Slides take this many frames.
inline constexpr int32_t kButtonSlideFrames = 8;

// One button around the story window: a script scene, a child of the message window,
// whose object script builds the clickable parts. It slides between its shown place and
// its hidden place on the window's commands; its requests go to the window. Buttons 0 to
// 15 keep both places in the presentation state, so they survive a load; later buttons
// keep their own.
class AVGWindowButton : public ScriptScene {
public:
    // Phase 2; not attached.
    explicit AVGWindowButton(Task* creator);
    ~AVGWindowButton() override;

    // MSG_STORY_CONTROL {type, a, b, c, d} to the parent (the message window); its answer,
    // 0 without a parent.
    int32_t SendStoryRequest(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d) override;
    // The script runs on; the parts keep their enabling.
    void PhaseRun() override;
    // The button waits for its parts' clicks; the parts keep their enabling.
    void PhaseWaitParts() override;
    // A right click does not cancel anything here.
    void StateWaitParts() override {}
    // The script's step, as the scene runs it; the script has then run.
    void StateRunScript() override;

    // MSG_STORY_CONTROL from the window: kControlHide HideParts, kControlShow ShowParts,
    // kControlSlideByMask (after a load, a = the shown-buttons mask) slide in and run the
    // script once when this button's mask is in a, else run the script on with its parts
    // hidden. Returns 0.
    virtual int32_t OnControl(void* data, uint16_t size);
    // MSG_BUTTON_COMMAND for this button's index or -1; a slide in commanded
    // before the script first ran runs it once at the first slide frame. Returns 0.
    virtual int32_t OnButtonCommand(void* data, uint16_t size);
    // The phases and states it adds to the scene's, each named after its handler.
    static constexpr uint8_t kPhaseSlideIn = 10;
    static constexpr uint8_t kPhaseSlideOut = 11;
    static constexpr uint8_t kStateSlideIn = 9;
    static constexpr uint8_t kStateSlideOut = 10;

    // Phase 10: from the hidden place to the shown one over 8 frames, parts shown but
    // disabled; marks the mask shown.
    virtual void PhaseSlideIn();
    // Phase 11: from the shown place to the hidden one, parts disabled; marks the mask not
    // shown.
    virtual void PhaseSlideOut();
    // States 9 and 10: one slide step; on the last the button stands exactly on the place
    // and waits (phase 3), its parts enabled after a slide in, hidden after a slide out.
    virtual void StateSlideIn();
    virtual void StateSlideOut();

    void SetIndex(int32_t i) { index = i; }
    void SetMask(int32_t m) { mask = m; }
    // Stores both places and puts the button at the hidden one (x2, y2), ready to slide in.
    void Place(const ButtonSlide& places);
    // Every part keeps its visibility and enabling and loses both, until ShowParts.
    void HideParts();
    void ShowParts();
    // The two places: the presentation state's for buttons 0 to 15, the button's own for
    // others and when there is no presentation state.
    ButtonSlide GetPlaces() const;

    int32_t SlideFramesLeft() const { return work_[kWorkSlideFrames]; }
    int32_t RunOnceFlag() const { return work_[kWorkRunOnce]; }

    int32_t index = 0;
    int32_t slideState = 0;  // bit 0 may slide in, bit 1 may slide out; 0 while sliding
    int32_t mask = 0;

private:
    static constexpr int kWorkSlideFrames = 0;
    static constexpr int kWorkTargetX = 1;
    static constexpr int kWorkTargetY = 2;
    static constexpr int kWorkRunOnce = 3;

    // Position at (fromX, fromY), target (toX, toY), velocity an eighth of the way.
    void StartSlide(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, uint8_t state);
    // One step; true on the frame of arrival (the button then stands on the target).
    bool StepSlide();
    // Whether this button's places live in the presentation state.
    bool StoredPlaces() const;
    // Runs the script at once, its exit code dropped.
    void RunScriptNow();

    ButtonSlide own_;
    // The script has run at least once, so its parts exist.
    bool scriptRan_ = false;
};

// A new window button with the message window as its creator: loads the definition's script
// and, when that worked, attaches it to the window with its index, mask and places (it
// stands at the hidden one). The button, or null when the script did not load (nothing is
// kept then) or it could not join the window.
AVGWindowButton* CreateWindowButton(Task& window, int32_t index, const AVGButtonDef& def);
