#pragma once

#include <cstdint>
#include <string>

#include "graphics/MouseListener.h"
#include "graphics/OverlayStack.h"
#include "graphics/SpriteDrawer.h"
#include "scene/SceneServices.h"
#include "story/StoryOpcodes.h"

struct AVGButtonDef;
class AVGZEMManager;
class NovelFileMgrInfo;

// The row of the action table: what the window takes input for.
enum MsgWinMode : int32_t {
    MSGWIN_NONE = -1,
    MSGWIN_OPENING = 0,
    MSGWIN_TEXT = 1,
    MSGWIN_WAIT = 2,
    MSGWIN_CHOICE = 3,
    MSGWIN_AREA = 4,
    MSGWIN_AUTOSKIP = 5,
    MSGWIN_TYPING = 6,
    MSGWIN_HIDDEN = 7,
};
inline constexpr int kMsgWinModeCount = 8;

// The column of the action table: one input event per frame.
enum MsgWinEvent : int32_t {
    MSGEV_NONE = -1,
    MSGEV_CLICK = 0,
    MSGEV_RCLICK = 1,
    MSGEV_SKIPKEY = 2,
    MSGEV_QUICKKEY = 3,
    MSGEV_ENTER = 4,
    MSGEV_HIDE = 5,
    MSGEV_SKIP = 6,
    MSGEV_AUTO = 7,
    MSGEV_LOGBACK = 8,
    MSGEV_LOGFORWARD = 9,
    MSGEV_VOICE = 10,
    MSGEV_MENU = 11,
};
inline constexpr int kMsgWinEventCount = 12;

// Requests of the window-button scripts (MSG_STORY_CONTROL type 0); request r is event r + 5.
enum MsgWinRequest : int32_t {
    MSGREQ_HIDE = 0,
    MSGREQ_SKIP = 1,
    MSGREQ_AUTO = 2,
    MSGREQ_LOGBACK = 3,
    MSGREQ_LOGFORWARD = 4,
    MSGREQ_VOICE = 5,
};
extern const int32_t kMsgWinRequestEvents[6];

// The action for (mode, event); -1 none.
extern const int8_t kMsgWinActionTable[kMsgWinModeCount][kMsgWinEventCount];
inline constexpr int kMsgWinActionCount = 29;

// What the story script leaves when it yields.
enum StoryStopCode : int32_t {
    STORY_CLOSE = 1,
    STORY_CLICKWAIT = 2,
    STORY_WAITFRAMES = 3,
    STORY_CHOICE = 4,
    STORY_AREA = 5,
    STORY_MENU = 6,
    STORY_LINE = 7,
};

// 1 when the shown line may be skipped: the always-skip setting is on, or the story did
// not guard the line and its read flag is set.
int IsSkippableText();
// IsSkippableText and a Control key held.
int IsSkipKeyActive();

// The story screen: runs the story script of the current game context, types its lines
// with their voices, waits for the player and hosts auto and skip modes, the back log,
// hiding, menus, choices, clickable areas, the background layers, two colour overlays,
// the screen shake and the character pictures. Everything saved lives in the current
// presentation state and script-file stack, fetched afresh at each use.
class AVGMessageWindow : public StoryWindow, public OverlayEntry, public MouseListener, public SpriteDrawer {
public:
    // Registers the mouse listener at priority 0 and pushes the overlay entry; phase 2.
    // Not attached.
    explicit AVGMessageWindow(Task* parentScene);
    ~AVGMessageWindow() override;

    // Captures the whole 640 x 480 screen, edges at 0 included.
    int HitTest(int32_t x, int32_t y) override;
    void Reset() override { hovered = 0; }

    int Update() override;
    void Draw() override;

    void Start(int32_t startFlags, int32_t buttonMask) override;
    void Reopen() override;
    void CreateLabelsAndButtons();

    virtual int32_t OnControl(void* data, uint16_t size);
    virtual int32_t OnClose(void* data, uint16_t size);
    virtual void PlayVoice(int32_t number);

    // The phases and states, each named after its handler.
    static constexpr uint8_t kPhaseOpen = 2;
    static constexpr uint8_t kPhaseTextDone = 3;
    static constexpr uint8_t kPhaseWait = 4;
    static constexpr uint8_t kPhaseChoices = 5;
    static constexpr uint8_t kPhaseAreas = 6;
    static constexpr uint8_t kPhaseHidden = 7;
    static constexpr uint8_t kPhaseFadeIn = 8;
    static constexpr uint8_t kPhaseSkip = 9;
    static constexpr uint8_t kPhaseAuto = 10;
    static constexpr uint8_t kPhaseAutoWait = 11;
    static constexpr uint8_t kPhaseMenu = 12;
    static constexpr uint8_t kPhaseTyping = 13;
    static constexpr uint8_t kStateRunScript = 2;
    static constexpr uint8_t kStateWaitClick = 3;
    static constexpr uint8_t kStateWaitFrames = 4;
    static constexpr uint8_t kStateChoiceHover = 5;
    static constexpr uint8_t kStateAreaHover = 6;
    static constexpr uint8_t kStateEmpty = 7;  // hidden: nothing runs
    static constexpr uint8_t kStateFadeIn = 8;
    static constexpr uint8_t kStateSkipNext = 9;
    static constexpr uint8_t kStateAutoVoiceWait = 10;
    static constexpr uint8_t kStateAutoWait = 11;
    static constexpr uint8_t kStateMenuCall = 12;
    static constexpr uint8_t kStateTyping = 13;

    virtual void PhaseOpen();
    virtual void PhaseTextDone();
    virtual void PhaseWait();
    virtual void PhaseChoices();
    virtual void PhaseAreas();
    virtual void PhaseHidden();
    virtual void PhaseFadeIn();
    virtual void PhaseSkip();
    virtual void PhaseAuto();
    virtual void PhaseAutoWait();
    virtual void PhaseMenu();
    virtual void PhaseTyping();
    virtual void StateRunScript();
    virtual void StateWaitClick();
    virtual void StateWaitFrames();
    virtual void StateChoiceHover();
    virtual void StateAreaHover();
    virtual void StateEmpty() {}
    virtual void StateFadeIn();
    virtual void StateSkipNext();
    virtual void StateAutoVoiceWait();
    virtual void StateAutoWait();
    virtual void StateMenuCall();
    virtual void StateTyping();
    // The handler of action 0 to 28; other values do nothing.
    virtual void OnInputAction(int32_t action);

    virtual void ActNext();
    virtual void ActMenu();
    virtual void ActHide();
    virtual void ActSkipOn();
    virtual void ActAutoOn();
    virtual void ActLogBack();
    virtual void ActLogForward();
    virtual void ActReplayVoice();
    virtual void ActNamedMenu();
    virtual void ActStopAutoSkip();
    virtual void ActStopThenMenu();
    virtual void ActStopThenHide();
    virtual void ActStopThenNext();
    virtual void ActFinishTyping();
    virtual void ActFinishThenMenu();
    virtual void ActFinishThenHide();
    virtual void ActFinishThenSkip();
    virtual void ActFinishThenAuto();
    virtual void ActFinishThenLogBack();
    virtual void ActFinishThenLogForward();
    virtual void ActFinishThenVoice();
    virtual void ActFinishThenNext();
    virtual void ActFinishThenNamedMenu();
    virtual void ActNextIfSkipAllowed();
    virtual void ActUnhide();
    virtual void ActPickChoice();
    virtual void ActPickArea();
    virtual void ActClearAutoSkip();

    // Steps the story script until it yields; its stop code. A story with nothing to run
    // (an empty file stack, or a top file whose script did not load, which is then popped)
    // closes (STORY_CLOSE), also in the run whose file opcode leaves it so.
    int32_t RunStoryOps();
    void Close();
    void CaptureInputEvent();
    void HideWindow();
    void CallMenu();
    void OpenRightClickMenu();
    void StopAutoSkipWithClick();
    void ShowWholeText();
    // MSG_STORY_CONTROL {type, a, 0, 0, 0} to the direct children.
    void SendControlToChildren(int32_t type, int32_t a);
    // MSG_BUTTON_COMMAND {button, command, p1, p2, p3, p4} to the direct children.
    void SendButtonCommand(int32_t button, int32_t command, int32_t p1, int32_t p2, int32_t p3, int32_t p4);
    // A window button from its definition, attached as a child at its hidden place; a
    // script that does not load makes no button.
    void CreateWindowButton(int32_t index, const AVGButtonDef& def);

    // Line display.
    void FetchLogMessage(int32_t n);
    void RenderText();
    void RenderLogText();
    void ReplayVoice();
    // 1 with the frames per character in `frames` when the line is to be typed, 0 when it
    // shows whole.
    int GetCharWait(int32_t flags, int32_t& frames);
    int32_t GetAutoSkipFlags();
    void BroadcastButtonMask(int32_t mask);
    void SetWaitingVar(int32_t v);
    // What a reopened window goes back to: the input mode kept for resuming.
    static constexpr int32_t kResumeLine = 0;
    static constexpr int32_t kResumeChoices = 1;
    static constexpr int32_t kResumeAreas = 2;
    void SetInputMode(int32_t m);
    // 1 when the layer kind is 0, else 0.
    int32_t SpareLayerSlot();

    // What the tests and the opcodes read.
    int32_t Mode() const { return mode; }
    int32_t Work(int i) const { return work_[i & (kTaskWorkCount - 1)]; }
    void SetWork(int i, int32_t v) { work_[i & (kTaskWorkCount - 1)] = v; }

    int32_t waitingFlag = 0;
    int32_t savedButtonMask = 0;
    uint32_t requestedBits = 0;  // bit 0 skip mode, bit 1 auto mode
    uint32_t allowedBits = 0;    // bit 0 skip, bit 1 auto, bit 2 keep the buttons at a line's end
    int32_t clickLatch = 0;
    int32_t finishTypingRequest = 0;
    int32_t choiceLabels[8] = {};
    int32_t overlaysFlag = 0;
    std::string menuScriptName;
    int32_t textLabel = 0;
    int32_t nameLabel = 0;
    int32_t shownRecord = -1;
    int32_t shownText = -1;
    int32_t shownVoice = -1;
    int32_t nameString = 0;
    std::string wholeText;
    std::string typedText;
    uint32_t typedLength = 0;
    uint8_t colours[12] = {};
    int32_t warpToChoices = 0;
    int32_t autoPick = 0;
    int32_t drawCharacters = 1;
    int32_t mode = MSGWIN_NONE;
    int32_t pendingEvent = MSGEV_NONE;
    int32_t pickedTarget = -1;
    int32_t savedMode = MSGWIN_NONE;
    uint32_t voiceStart = 0;
    uint32_t voiceLength = 0;
    int32_t voiceStarted = 0;
    // The choice boxes of the shown choices, in list order.
    HitRectList hitRects;

    // Work values.
    static constexpr int kWorkFrames = 0;
    static constexpr int kWorkFadeAlpha = 1;
    static constexpr int kWorkFadeStep = 2;
    static constexpr int kWorkResume = 3;
    static constexpr int kWorkMenuCount = 6;

private:
    // Executes story opcode 57 to 129 on the top file through its row; any other number
    // does nothing.
    void ExecStoryOp(uint32_t op, AVGZEMManager& z, NovelFileMgrInfo& m);
    // The string of the top script file (empty without one).
    const std::string& TopString(int32_t i) const;
    // Types the next character and sets the countdown for the one after.
    void TypeNextChar();
    // The first three rules of GetCharWait: skip mode, the skip key on a skippable line, or
    // a held Shift show the line whole.
    bool ShownWholeByModeOrKey(int32_t flags) const;
    // The last rule: the speed setting's entry of the speed list as the frames per
    // character; 1 when it types, 0 for an entry of 0 or less or none.
    int GetSpeedWait(int32_t flags, int32_t& frames) const;
    void StepShake(AVGZEMManager& z);
    void StepOverlays(AVGZEMManager& z);
    void StepLayerFade(AVGZEMManager& z);
};

// The live message window, or null.
AVGMessageWindow* GetLiveMessageWindow();
