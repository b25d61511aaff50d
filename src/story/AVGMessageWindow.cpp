// The message window: construction, the per-frame update and draw, input capture, the
// phases and states, and the actions of the action table.
#include "story/AVGMessageWindow.h"

#include <cmath>
#include <cstring>

#include "core/InputDevices.h"
#include "gamestate/AVGZEMManager.h"
#include "gamestate/SaveSet.h"
#include "gamestate/Settings.h"
#include "graphics/AlphaRamp.h"
#include "graphics/CursorTask.h"
#include "graphics/DrawMgr.h"
#include "scene/ScriptScene.h"
#include "scene/SysValueIndex.h"
#include "script/NovelFileMgrInfo.h"
#include "script/ScriptTables.h"
#include "script/VarRef.h"
#include "sound/SoundController.h"
#include "story/AVGChoiceItem.h"
#include "story/AVGWindowButton.h"
#include "story/ChoiceLayout.h"
#include "story/StoryControl.h"
#include "story/LineMarkLog.h"
#include "story/StoryClock.h"
#include "story/StorySettings.h"

namespace {

// Alphas are 16.16 fixed point, so full alpha is 255 * 65536 = 16711680.
constexpr Fixed16 kMaxAlpha = 255 << 16;
// A reopened story fades in from black over this many frames.
constexpr int32_t kFadeInFrames = 8;
// The menu call's countdown: the sub-scene is asked for at 1, the window goes on at 0.
constexpr int32_t kMenuCountdown = 3;

// The mask keeps the result within 0 to 255 but wraps rather than clamps: an integer part of 256
// would come out as 0.
int AlphaByte(Fixed16 a) { return (a >> 16) & 0xFF; }

// Counts a frame off n; true when the count is over (n is then 0). A count of 0 or less is
// over at once, and it is tested before it goes down, so no count wraps.
bool CountDown(int32_t& n) {
    // A count of 3 returns false, false and then true, so it is over on the third call; a count of
    // 1 is over on the first.
    if (n > 1) {
        --n;
        return false;
    }
    n = 0;
    return true;
}

// The background layer of one kind: sheets 11 and 12, black, white; others draw nothing.
void DrawLayer(SpriteDrawer& drawer, int32_t kind, int alpha, float depth, float x, float y) {
    ScreenFill fill;
    fill.a = alpha;
    fill.z = depth;
    fill.x = x;
    fill.y = y;
    // Kind 0 gives sheet 11 and kind 1 sheet 12. The value -1, used for "no next layer", reaches
    // the default case, so callers may pass it without a test.
    switch (kind) {
        case 0:
        case 1:
            fill.sheet = 11 + kind;
            fill.r = fill.g = fill.b = 255;
            break;
        case 2: fill.sheet = -1; break;
        case 3:
            fill.sheet = -1;
            fill.r = fill.g = fill.b = 255;
            break;
        default: return;
    }
    drawer.DrawScreen(fill);
}

}  // namespace

// Indexed by the request number of a kControlRequest message; OnControl checks the range before it
// reads here, so the order must follow the MSGREQ values.
const int32_t kMsgWinRequestEvents[6] = {MSGEV_HIDE, MSGEV_SKIP, MSGEV_AUTO, MSGEV_LOGBACK, MSGEV_LOGFORWARD,
                                          MSGEV_VOICE};

// A row is the window's mode, a column the pending event, and the entry an index into the handler
// list of OnInputAction; -1 does nothing. In the typing row, for example, the first entry 14 is
// ActFinishTyping, while the text row's 0 is ActNext. A handler inserted in the middle of that
// list shifts the meaning of the later numbers here.
const int8_t kMsgWinActionTable[kMsgWinModeCount][kMsgWinEventCount] = {
    {28, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},  // opening
    {0, 1, 8, -1, 0, 2, 3, 4, 5, 6, 7, 9},               // text
    {28, -1, 24, -1, -1, -1, -1, -1, -1, -1, -1, -1},  // wait
    {26, 1, -1, -1, -1, 2, -1, -1, 5, 6, 7, 9},          // choices
    {27, 1, -1, -1, -1, 2, -1, -1, 5, 6, 7, 9},          // areas
    {10, 11, 13, -1, -1, 12, -1, -1, -1, -1, -1, -1},  // auto/skip
    {14, 15, 22, 14, 14, 16, 17, 18, 19, 20, 21, 23},    // typing
    {25, -1, -1, -1, 25, 25, -1, -1, -1, -1, -1, -1},  // hidden
};

AVGMessageWindow* GetLiveMessageWindow() {
    return static_cast<AVGMessageWindow*>(GetStorySettings().LiveMessageWindow());
}

// The phase and state handlers are registered before the first SetPhase. A new window starts in
// the open phase, which runs the script; Reopen replaces that phase with the fade-in.
AVGMessageWindow::AVGMessageWindow(Task* parentScene) : StoryWindow(parentScene) {
    priority = 0;
    RegisterMouseListener(*this);
    Push();
    SetPhaseHandler(kPhaseOpen, &AVGMessageWindow::PhaseOpen);
    SetPhaseHandler(kPhaseTextDone, &AVGMessageWindow::PhaseTextDone);
    SetPhaseHandler(kPhaseWait, &AVGMessageWindow::PhaseWait);
    SetPhaseHandler(kPhaseChoices, &AVGMessageWindow::PhaseChoices);
    SetPhaseHandler(kPhaseAreas, &AVGMessageWindow::PhaseAreas);
    SetPhaseHandler(kPhaseHidden, &AVGMessageWindow::PhaseHidden);
    SetPhaseHandler(kPhaseFadeIn, &AVGMessageWindow::PhaseFadeIn);
    SetPhaseHandler(kPhaseSkip, &AVGMessageWindow::PhaseSkip);
    SetPhaseHandler(kPhaseAuto, &AVGMessageWindow::PhaseAuto);
    SetPhaseHandler(kPhaseAutoWait, &AVGMessageWindow::PhaseAutoWait);
    SetPhaseHandler(kPhaseMenu, &AVGMessageWindow::PhaseMenu);
    SetPhaseHandler(kPhaseTyping, &AVGMessageWindow::PhaseTyping);
    SetStateHandler(kStateRunScript, &AVGMessageWindow::StateRunScript);
    SetStateHandler(kStateWaitClick, &AVGMessageWindow::StateWaitClick);
    SetStateHandler(kStateWaitFrames, &AVGMessageWindow::StateWaitFrames);
    SetStateHandler(kStateChoiceHover, &AVGMessageWindow::StateChoiceHover);
    SetStateHandler(kStateAreaHover, &AVGMessageWindow::StateAreaHover);
    SetStateHandler(kStateEmpty, &AVGMessageWindow::StateEmpty);
    SetStateHandler(kStateFadeIn, &AVGMessageWindow::StateFadeIn);
    SetStateHandler(kStateSkipNext, &AVGMessageWindow::StateSkipNext);
    SetStateHandler(kStateAutoVoiceWait, &AVGMessageWindow::StateAutoVoiceWait);
    SetStateHandler(kStateAutoWait, &AVGMessageWindow::StateAutoWait);
    SetStateHandler(kStateMenuCall, &AVGMessageWindow::StateMenuCall);
    SetStateHandler(kStateTyping, &AVGMessageWindow::StateTyping);
    SetMsgHandler(MSG_CLOSE, &AVGMessageWindow::OnClose);
    SetMsgHandler(MSG_STORY_CONTROL, &AVGMessageWindow::OnControl);
    SetPhase(kPhaseOpen);
    SetPos(0, 0);
    // Line, back-log line, name and back-log name colours follow each other in the table.
    for (int i = 0; i < 12; ++i) colours[i] = static_cast<uint8_t>(GetSysValue(kSysLineColour + i));
    SetLiveMessageWindow(this);
}

// The live pointer is cleared only when it still names this window, so that a window registered
// later is not unregistered by the end of an older one.
AVGMessageWindow::~AVGMessageWindow() {
    // The overlay entry and the mouse listener leave their lists in their own destructors.
    if (GetStorySettings().LiveMessageWindow() == this) SetLiveMessageWindow(nullptr);
}

// The result is also kept in `hovered`, which CaptureInputEvent needs before it accepts a left
// click. The edges are half open: x runs from 0 to 639 and y from 0 to 479.
int AVGMessageWindow::HitTest(int32_t x, int32_t y) {
    hovered = (x >= 0 && x < 640 && y >= 0 && y < 480) ? 1 : 0;
    return hovered;
}

// Prepares a story started afresh: the manager's flags, button mask and background layer are reset
// and no text is carried over. Without a manager only the window's own fields are set.
void AVGMessageWindow::Start(int32_t startFlags, int32_t buttonMask) {
    CreateLabelsAndButtons();
    if (AVGZEMManager* z = GetCurAVGZEMManager()) {
        z->SetStartFlags(startFlags);
        z->SetButtonMask(buttonMask);
        z->SetBGMOn(0);
        AVGStateBlock& s = z->State();
        s.layerKind = 0;
        s.layerAlpha = 0;
        s.layerAlphaStep = 0;
        s.nextLayerKind = -1;
    }
    mode = MSGWIN_NONE;
    typedText.clear();
    wholeText.clear();
}

void AVGMessageWindow::Reopen() {
    CreateLabelsAndButtons();
    AVGZEMManager* z = GetCurAVGZEMManager();
    // StateFadeIn reads this when the fade ends, to return to the choices, the areas or the line.
    // Without a manager it is 0.
    work_[kWorkResume] = z ? z->GetResumeState() : 0;
    SetPhase(kPhaseFadeIn);
}

void AVGMessageWindow::CreateLabelsAndButtons() {
    const int32_t* style = GetSettingInt("FontStyle", 0);
    const char* face = GetFontFaceName(style ? *style : 0);
    DrawMgr& draw = GetDrawMgr();
    // A label in the box of four system values from `box` (x, y, width, height).
    const auto addLabel = [&](int32_t box, int32_t fontHeight) {
        return draw.AddLabel(0, GetSysValue(box), GetSysValue(box + 1), GetSysValue(box + 2), GetSysValue(box + 3),
                             GetSysValue(fontHeight), face);
    };
    // The old labels of set 0 go first, because this runs for each start or reopening and the
    // stored label numbers below are replaced by the new ones.
    draw.ClearLabels(0);
    textLabel = addLabel(kSysLineLabelBox, kSysLineFontHeight);
    nameLabel = addLabel(kSysNameLabelBox, kSysNameFontHeight);
    const int32_t gridX = GetSysValue(kSysChoiceLabelGrid), gridY = GetSysValue(kSysChoiceLabelGrid + 1);
    const int32_t cellW = GetSysValue(kSysChoiceLabelGrid + 2), cellH = GetSysValue(kSysChoiceLabelGrid + 3);
    // Two columns by four rows, filled row by row: label 5 is at column 1, row 2, that is at gridX
    // + cellW, gridY + 2 * cellH.
    for (int i = 0; i < 8; ++i)
        choiceLabels[i] = draw.AddLabel(0, gridX + (i % 2) * cellW, gridY + (i / 2) * cellH, cellW, cellH,
                                        GetSysValue(kSysChoiceFontHeight), face);
    requestedBits = 0;
    const AVGButtonDefList defs = GetStorySettings().WindowButtonDefs();
    for (size_t i = 0; i < defs.size(); ++i) CreateWindowButton(static_cast<int32_t>(i), defs[i]);
}

// Forwards to the free function of the same name. The leading `::` is needed, since plain lookup
// would stop at this member, which takes other parameters.
void AVGMessageWindow::CreateWindowButton(int32_t index, const AVGButtonDef& def) {
    ::CreateWindowButton(*this, index, def);
}

int32_t AVGMessageWindow::OnClose(void*, uint16_t) {
    Close();
    return 0;
}

// Requests from the buttons only set `pendingEvent`; Update then sends them through the action
// table like a key or click, so the current mode decides what they do. A request already pending
// also keeps CaptureInputEvent from running in that frame.
int32_t AVGMessageWindow::OnControl(void* data, uint16_t size) {
    if (size != kStoryControlSize || !data) return 0;
    int32_t w[5];
    std::memcpy(w, data, sizeof w);
    switch (w[0]) {
        case kControlRequest:
            if (w[1] >= MSGREQ_HIDE && w[1] <= MSGREQ_VOICE) pendingEvent = kMsgWinRequestEvents[w[1]];
            break;
        case kControlMenu: {
            // The name is stored before the event is raised, because the menu call reads
            // `menuScriptName` later. An unknown menu number raises no event and leaves the
            // earlier name as it was.
            if (const std::string* name = GetStorySettings().MenuName(w[1])) {
                menuScriptName = *name;
                pendingEvent = MSGEV_MENU;
            }
            break;
        }
        case kControlDrawCharacters: drawCharacters = (w[1] == 1) ? 1 : 0; break;
        case kControlSkipGuard:
            if (AVGZEMManager* z = GetCurAVGZEMManager()) z->SetSkipGuard(w[1]);
            break;
        default: break;
    }
    return 0;
}

// The parent hears of the end before the window is killed. The sound is stopped last, and only if
// there is a controller.
void AVGMessageWindow::Close() {
    GetLineMarkLog().StoryClosed();
    int32_t ended[2] = {kEndRunOn, 0};
    if (Parent()) Parent()->Send(MSG_CHILD_ENDED, ended, sizeof ended);
    Kill();
    if (SoundController* sound = GetSoundController()) {
        sound->StopBGM();
        sound->StopVoice();
    }
}

void AVGMessageWindow::SendControlToChildren(int32_t type, int32_t a) {
    int32_t w[5] = {type, a, 0, 0, 0};
    SendToChildren(MSG_STORY_CONTROL, w, sizeof w);
}

void AVGMessageWindow::SendButtonCommand(int32_t button, int32_t command, int32_t p1, int32_t p2, int32_t p3,
                                         int32_t p4) {
    // Six words, one more than a story control message; the payload's size must agree with what
    // the buttons' handler expects.
    int32_t w[6] = {button, command, p1, p2, p3, p4};
    SendToChildren(MSG_BUTTON_COMMAND, w, sizeof w);
}

// ---- update and draw ----

int AVGMessageWindow::Update() {
    // Cleared before the states run: StateWaitClick sets it again in each frame it waits, and Draw
    // then publishes the value.
    waitingFlag = 0;
    SelectCursorShape(0);
    if (GetStorySettings().TakeFontRefreshRequest()) {
        const int32_t* style = GetSettingInt("FontStyle", 0);
        if (const char* face = GetFontFaceName(style ? *style : 0)) {
            GetDrawMgr().SetLabelFont(0, face);
            GetDrawMgr().RedrawLabels(0);
        }
    }
    // Input is captured before the states run, so StateRunScript can already see a held skip key.
    // A request that arrived by message takes precedence over mouse and keys.
    if (pendingEvent == MSGEV_NONE) CaptureInputEvent();
    Task::Update();
    // Actions follow the states, so a click uses the target that the hover state found under the
    // pointer in this same frame. The range tests come before the table is indexed, and a mode or
    // event outside the table does nothing.
    if (mode >= 0 && mode < kMsgWinModeCount && pendingEvent >= 0 && pendingEvent < kMsgWinEventCount)
        OnInputAction(kMsgWinActionTable[mode][pendingEvent]);
    if (AVGZEMManager* z = GetCurAVGZEMManager()) {
        StepShake(*z);
        StepOverlays(*z);
        StepLayerFade(*z);
    }
    // Each event is acted on at most once: one that had no action in the current mode is dropped
    // here, not kept for a later frame.
    pendingEvent = MSGEV_NONE;
    return 1;
}

void AVGMessageWindow::StepShake(AVGZEMManager& z) {
    AVGStateBlock& s = z.State();
    if (s.shakeFrames <= 0) return;
    // The last frame puts the offset back to exactly 0, whatever amplitude is left. With
    // shakeFrames at 3, two frames are displaced and the third is at rest.
    if (--s.shakeFrames == 0) {
        z.SetShakeOffset(0, 0);
        return;
    }
    const int32_t a = s.shakeAngle;
    // The sum is made in unsigned arithmetic because signed overflow would be undefined; a long
    // shake may wrap the angle. This frame still uses the angle from before the step, held in `a`.
    s.shakeAngle = static_cast<int32_t>(static_cast<uint32_t>(s.shakeAngle) + static_cast<uint32_t>(s.shakeAngleStep));
    // The factor is pi / 180: the angle is kept in whole degrees.
    const float rad = static_cast<float>(a) * 0.017453292f;
    const float x = std::cos(rad) * s.shakeAmpX;
    const float y = std::sin(rad) * s.shakeAmpY;
    s.shakeAmpX += s.shakeAmpStepX;
    s.shakeAmpY += s.shakeAmpStepY;
    z.SetShakeOffset(x, y);
}

void AVGMessageWindow::StepOverlays(AVGZEMManager& z) {
    AVGStateBlock& s = z.State();
    for (int i = 0; i < 2; ++i) {
        if (s.overlayFrames[i] <= 0) continue;
        s.overlayAlpha[i] = StepAlpha(s.overlayAlpha[i], s.overlayAlphaStep[i]);
        // The target is set outright on the last frame, because a step cut to an integer can miss
        // it. From 0 to 255 in 7 frames the step is 2387382, and seven of them end 6 short of
        // 16711680, which AlphaByte would show as 254.
        if (--s.overlayFrames[i] == 0) s.overlayAlpha[i] = s.overlayTargetAlpha[i];
    }
}

void AVGMessageWindow::StepLayerFade(AVGZEMManager& z) {
    AVGStateBlock& s = z.State();
    if (s.layerFadeFrames <= 0) return;
    s.layerAlpha = StepAlpha(s.layerAlpha, s.layerAlphaStep);
    if (--s.layerFadeFrames != 0) return;
    // With a next layer, the fade uncovers it: Draw puts it at full alpha behind the current one.
    // When the fade ends it becomes the current layer at full alpha, so the exchange does not
    // show. Without one, the current layer stays at its target alpha.
    if (s.nextLayerKind != -1) {
        s.layerKind = s.nextLayerKind;
        s.layerAlpha = kMaxAlpha;
        s.nextLayerKind = -1;
    } else {
        s.layerAlpha = s.layerTargetAlpha;
    }
}

void AVGMessageWindow::CaptureInputEvent() {
    AVGZEMManager* z = GetCurAVGZEMManager();
    // The first match wins, so one event at most comes out of a frame: left click, right click,
    // then the keys in this order. A right click while the right menu is off, or without a
    // manager, falls through to the keys. The quick-text test looks at held keys, so it matches
    // again in each frame the key is down.
    const uint8_t pushed = GetMousePushed();
    if (hovered && (pushed & 1))
        pendingEvent = MSGEV_CLICK;
    else if ((pushed & 2) && z && z->IsRightMenuOn())
        pendingEvent = MSGEV_RCLICK;
    else if (IsKeyPushed(KEY_SPACE))
        pendingEvent = MSGEV_HIDE;
    else if (IsSkipKeyActive())
        pendingEvent = MSGEV_SKIPKEY;
    else if (IsKeyPushed(KEY_RETURN) || IsKeyPushed(KEY_NUMPADENTER))
        pendingEvent = MSGEV_ENTER;
    else if (GetHeldKeys() & kQuickTextKeyMask)
        pendingEvent = MSGEV_QUICKKEY;
}

void AVGMessageWindow::Draw() {
    AVGZEMManager* z = GetCurAVGZEMManager();
    if (z) {
        float x = 0, y = 0;
        // One shake offset is read for both layers and the sprites, so that they move together.
        z->GetShakeOffset(x, y);
        const AVGStateBlock& s = z->State();
        DrawLayer(*this, s.layerKind, AlphaByte(s.layerAlpha), 0.9f, x, y);
        DrawLayer(*this, s.nextLayerKind, 255, 1.0f, x, y);
        // The flag is 0 during the fade-in and the menu call. StateFadeIn drives dimmer 0 itself,
        // and the overlays drawn here use the same two dimmers.
        if (overlaysFlag == 1)
            for (int i = 0; i < 2; ++i)
                DrawDimmer(i, s.overlayRed[i], s.overlayGreen[i], s.overlayBlue[i], AlphaByte(s.overlayAlpha[i]));
        if (drawCharacters == 1) z->DrawSprites(x, y);
    }
    SetWaitingVar(waitingFlag == 1 ? 1 : 0);
}

// ---- phases ----

void AVGMessageWindow::PhaseOpen() {
    overlaysFlag = 1;
    SetState(kStateRunScript);
    mode = MSGWIN_OPENING;
    SetWaitingVar(0);
}

// Skip and auto are entered by direct calls to their phase methods, and bit 1 (skip) is tested
// before bit 2 (auto), so skip wins when both are set. Only with neither set does the window wait
// for a click.
void AVGMessageWindow::PhaseTextDone() {
    GetLineMarkLog().LineDone();
    const int32_t f = GetAutoSkipFlags();
    if (!(allowedBits & 4)) BroadcastButtonMask(-1);
    if (f & 1) {
        PhaseSkip();
    } else if (f & 2) {
        PhaseAuto();
    } else {
        overlaysFlag = 1;
        SetInputMode(kResumeLine);
        mode = MSGWIN_TEXT;
        SetState(kStateWaitClick);
        requestedBits = 0;
        SetWaitingVar(1);
    }
}

// The frame count is not set here: `work_[kWorkFrames]` must already hold it when the phase
// starts. Skip mode passes over the wait, whereas auto mode does not shorten it.
void AVGMessageWindow::PhaseWait() {
    overlaysFlag = 1;
    const int32_t f = GetAutoSkipFlags();
    if (!(allowedBits & 4)) BroadcastButtonMask(-1);
    if (f & 1) {
        PhaseSkip();
        return;
    }
    mode = MSGWIN_WAIT;
    SetInputMode(kResumeLine);
    SetState(kStateWaitFrames);
    SetWaitingVar(0);
}

void AVGMessageWindow::PhaseChoices() {
    SetInputMode(kResumeChoices);
    overlaysFlag = 1;
    // -7 has every bit set except those worth 2 and 4.
    BroadcastButtonMask(-7);
    requestedBits = 0;
    // The previous list's rectangles and target are dropped, so that no click can pick an entry of
    // an earlier choice.
    hitRects.Clear();
    pickedTarget = -1;
    AVGZEMManager* z = GetCurAVGZEMManager();
    NovelFileMgrInfo* m = GetCurNovelFileMgrInfo();
    if (!z) {
        // No presentation state, so no list: the script runs on.
        PhaseOpen();
        return;
    }
    int32_t target = -1;
    // An automatic pick shows no items. A target of -1 means there is nothing to jump to, and the
    // script goes on from where it stands.
    if (autoPick == 1 && GetAutoPickTarget(*z, target)) {
        if (target != -1 && m) m->Jump(static_cast<uint32_t>(target));
        PhaseOpen();
        return;
    }
    const ChoiceLayoutValues v = ReadChoiceLayoutValues();
    int32_t x = 0, y = 0;
    z->GetChoicePos(x, y);
    // The position is clamped before its two uses, so the mouse is moved to the place where the
    // list is really laid out.
    ClampChoicePos(x, y, z->GetChoiceCount(), v);
    if (warpToChoices == 1) SetMousePos(x, y);
    NovelFileContext* top = m ? m->GetTopFile() : nullptr;
    // The top file's machine is handed on for graphic choices, whose programs lie in that file's
    // code image; it is null without a file manager or an open file.
    AttachChoiceItems(*this, LayoutChoices(*z, x, y, choiceLabels, v), top ? &top->GetMachine() : nullptr, v,
                      hitRects);
    mode = MSGWIN_CHOICE;
    SetState(kStateChoiceHover);
    SetWaitingVar(0);
}

void AVGMessageWindow::PhaseAreas() {
    overlaysFlag = 1;
    // -64 clears the six lowest bits and leaves the others set.
    BroadcastButtonMask(-64);
    requestedBits = 0;
    SetInputMode(kResumeAreas);
    mode = MSGWIN_AREA;
    SetState(kStateAreaHover);
    SetWaitingVar(0);
}

void AVGMessageWindow::PhaseHidden() {
    overlaysFlag = 1;
    mode = MSGWIN_HIDDEN;
    SetState(kStateEmpty);
    SetWaitingVar(0);
}

void AVGMessageWindow::PhaseFadeIn() {
    overlaysFlag = 0;
    // The mask is read before the broadcast of 0 below, and StateFadeIn broadcasts it again once
    // the fade is over.
    const int32_t* cell = GetVarPtr(1, GetStorySettings().VarIndexEntry(0));
    savedButtonMask = cell ? *cell : 0;
    BroadcastButtonMask(0);
    work_[kWorkFrames] = kFadeInFrames;
    work_[kWorkFadeAlpha] = kMaxAlpha;
    // -16711680 / 8 is exactly -2088960, so eight steps end at 0 with no remainder. StateFadeIn
    // steps before it draws, so the first alpha shown is 223, not 255.
    work_[kWorkFadeStep] = -kMaxAlpha / kFadeInFrames;
    DrawDimmer(1, 0, 0, 0, 0);
    SetState(kStateFadeIn);
    AVGZEMManager* z = GetCurAVGZEMManager();
    // The newest log entry has the index count - 1. An empty log and a missing manager both give
    // -1. The message is fetched before its text is copied for display below.
    FetchLogMessage(z ? z->GetLogCount() - 1 : -1);
    SendControlToChildren(kControlSlideByMask, z ? z->GetShownButtons() : 0);
    typedText = wholeText;
    typedLength = static_cast<uint32_t>(wholeText.size());
    RenderText();
    if (SoundController* sound = GetSoundController()) {
        if (z && z->IsBGMOn() == 1)
            sound->PlayBGM();
        else
            sound->StopBGM();
    }
    mode = MSGWIN_NONE;
    SetWaitingVar(0);
}

// Skip mode does not wait: StateSkipNext returns to the open phase as soon as it runs. The line is
// fetched but not rendered here.
void AVGMessageWindow::PhaseSkip() {
    SetInputMode(kResumeLine);
    AVGZEMManager* z = GetCurAVGZEMManager();
    FetchLogMessage(z ? z->GetLogCount() - 1 : -1);
    overlaysFlag = 1;
    BroadcastButtonMask(0);
    SetState(kStateSkipNext);
    mode = MSGWIN_AUTOSKIP;
    SetWaitingVar(0);
}

void AVGMessageWindow::PhaseAuto() {
    SetInputMode(kResumeLine);
    // A line without a voice goes straight to the timed wait. With a voice, StateAutoVoiceWait
    // runs first and then leads to the same timed wait, so the pause follows the voice.
    if (voiceStarted == 0) {
        PhaseAutoWait();
        return;
    }
    AVGZEMManager* z = GetCurAVGZEMManager();
    FetchLogMessage(z ? z->GetLogCount() - 1 : -1);
    ShowWholeText();
    overlaysFlag = 1;
    BroadcastButtonMask(0);
    SetState(kStateAutoVoiceWait);
    mode = MSGWIN_AUTOSKIP;
    SetWaitingVar(0);
}

void AVGMessageWindow::PhaseAutoWait() {
    SetInputMode(kResumeLine);
    AVGZEMManager* z = GetCurAVGZEMManager();
    FetchLogMessage(z ? z->GetLogCount() - 1 : -1);
    ShowWholeText();
    overlaysFlag = 1;
    BroadcastButtonMask(0);
    // Reloaded on each entry, since typing, script waits and the fade-in use the same counter.
    work_[kWorkFrames] = GetSysValue(kSysAutoWaitFrames);
    SetState(kStateAutoWait);
    mode = MSGWIN_AUTOSKIP;
    SetWaitingVar(0);
}

void AVGMessageWindow::PhaseMenu() {
    overlaysFlag = 0;
    SendControlToChildren(kControlHide, 0);
    work_[kWorkMenuCount] = kMenuCountdown;
    SetState(kStateMenuCall);
    mode = MSGWIN_NONE;
    SetWaitingVar(0);
    // Kept for StateMenuCall, which broadcasts it when the window goes on.
    const int32_t* cell = GetVarPtr(1, GetStorySettings().VarIndexEntry(0));
    savedButtonMask = cell ? *cell : 0;
}

void AVGMessageWindow::PhaseTyping() {
    SetInputMode(kResumeLine);
    overlaysFlag = 1;
    // 7 sets the three lowest bits; in auto mode 3 leaves out the one worth 4.
    BroadcastButtonMask((GetAutoSkipFlags() & 2) ? 3 : 7);
    SetState(kStateTyping);
    typedLength = 0;
    typedText.clear();
    // A count of 1 is over at the first CountDown, so the first character comes on the state's
    // first run, whatever wait GetCharWait had put there.
    work_[kWorkFrames] = 1;
    mode = MSGWIN_TYPING;
    SetWaitingVar(0);
    // ActFinishThenNext leaves for the open phase with this request still set; left alone, it
    // would end the typing of the next line at once.
    finishTypingRequest = 0;
}

// ---- states ----

void AVGMessageWindow::StateRunScript() {
    // The result of the script run selects the next phase. A result without a case leaves the
    // state as it is.
    switch (RunStoryOps()) {
        case STORY_CLOSE: Close(); break;
        case STORY_CLICKWAIT: SetPhase(kPhaseTextDone); break;
        case STORY_WAITFRAMES: SetPhase(kPhaseWait); break;
        case STORY_CHOICE: SetPhase(kPhaseChoices); break;
        case STORY_AREA: SetPhase(kPhaseAreas); break;
        case STORY_MENU: CallMenu(); break;
        case STORY_LINE: {
            GetLineMarkLog().LineShown();
            const int32_t f = GetAutoSkipFlags();
            // Neither skip mode nor a held skip key starts the line's voice. The key is known here
            // because Update captures input before the states.
            if (!(f & 1) && pendingEvent != MSGEV_SKIPKEY) ReplayVoice();
            // A result of 1 means the line is typed character by character; otherwise it appears
            // whole and the typing phase is left out.
            if (GetCharWait(f, work_[kWorkFrames]) == 1) {
                SetPhase(kPhaseTyping);
            } else {
                ShowWholeText();
                SetPhase(kPhaseTextDone);
            }
            break;
        }
        default: break;  // the script runs again in the next frame
    }
}

void AVGMessageWindow::StateWaitClick() {
    SelectCursorShape(0);
    // Nothing here ends the wait. The mode's row of the action table does, when an input or a
    // request has an action.
    waitingFlag = 1;
}

void AVGMessageWindow::StateWaitFrames() {
    SelectCursorShape(0);
    if (CountDown(work_[kWorkFrames])) SetPhase(kPhaseOpen);
}

void AVGMessageWindow::StateChoiceHover() {
    SelectCursorShape(0);
    int32_t x = 0, y = 0;
    GetMousePos(x, y);
    // The same hit goes to the items and into `pickedTarget`, so the item drawn as hovered is the
    // one a click picks. It is an index into the list, and -1 when no entry is under the pointer.
    const int32_t hit = hitRects.HitTest(x, y);
    int32_t event[2] = {kChoiceHover, hit};
    SendToChildren(MSG_CHOICE_EVENT, event, sizeof event);
    pickedTarget = hit;
}

void AVGMessageWindow::StateAreaHover() {
    // The area under the pointer, or where a click outside every area goes.
    AVGZEMManager* z = GetCurAVGZEMManager();
    int32_t x = 0, y = 0;
    GetMousePos(x, y);
    const AreaHover hover = z ? HoverArea(*z, x, y) : AreaHover{};
    SelectCursorShape(hover.cursorShape);
    pickedTarget = hover.target;
}

void AVGMessageWindow::StateFadeIn() {
    work_[kWorkFadeAlpha] += work_[kWorkFadeStep];
    DrawDimmer(0, 0, 0, 0, AlphaByte(work_[kWorkFadeAlpha]));
    // The count and the alpha reach 0 together on the eighth run. The dimmer is then cleared
    // explicitly before the buttons return.
    if (--work_[kWorkFrames] > 0) return;
    DrawDimmer(0, 0, 0, 0, 0);
    BroadcastButtonMask(savedButtonMask);
    switch (work_[kWorkResume]) {
        case kResumeChoices: SetPhase(kPhaseChoices); break;
        case kResumeAreas: SetPhase(kPhaseAreas); break;
        default:  // kResumeLine, and any other value of a damaged save
            ShowWholeText();
            SetPhase(kPhaseTextDone);
            break;
    }
}

void AVGMessageWindow::StateSkipNext() {
    SelectCursorShape(0);
    SetPhase(kPhaseOpen);
}

void AVGMessageWindow::StateAutoVoiceWait() {
    SelectCursorShape(0);
    // The click latch is consumed here; left set, it would also cut short the wait of a later
    // line. A click skips the timed wait as well, while the end of the voice leads into it.
    if (clickLatch == 1) {
        clickLatch = 0;
        SetPhase(kPhaseOpen);
    } else if (GetStoryClock().NowMs() - voiceStart >= voiceLength) {
        SetPhase(kPhaseAutoWait);
    }
}

void AVGMessageWindow::StateAutoWait() {
    SelectCursorShape(0);
    const bool over = CountDown(work_[kWorkFrames]);
    if (clickLatch == 1) {
        clickLatch = 0;
        SetPhase(kPhaseOpen);
    } else if (over) {
        SetPhase(kPhaseOpen);
    }
}

void AVGMessageWindow::StateMenuCall() {
    // From 3, the runs give 2, 1 and 0: the first does nothing more, the second asks the parent
    // for the sub-scene, and the third brings the window back.
    --work_[kWorkMenuCount];
    if (work_[kWorkMenuCount] == 1) {
        // The message carries a pointer into `menuScriptName`, so the string must not change while
        // the parent handles it. The size argument holds kSubScenePause, not the length of the
        // name.
        if (Parent())
            Parent()->Send(MSG_START_SUBSCENE, const_cast<char*>(menuScriptName.c_str()), kSubScenePause);
    } else if (work_[kWorkMenuCount] == 0) {
        overlaysFlag = 1;
        // The input mode is put back from `savedMode` as well, because PhaseMenu had overwritten
        // `mode`; CallMenu saved it before that.
        RestoreMode();
        mode = savedMode;
        SendControlToChildren(kControlShow, 0);
        BroadcastButtonMask(savedButtonMask);
    }
}

void AVGMessageWindow::StateTyping() {
    // Tested before the countdown, so a finished line does not wait out the current character's
    // delay.
    if (finishTypingRequest == 1) {
        finishTypingRequest = 0;
        SetPhase(kPhaseTextDone);
        return;
    }
    if (!CountDown(work_[kWorkFrames])) return;
    TypeNextChar();
}

// ---- actions ----

void AVGMessageWindow::OnInputAction(int32_t action) {
    using Handler = void (AVGMessageWindow::*)();
    // The position in this list is the action number used in kMsgWinActionTable, so the order must
    // match it. ActNext stands at both 0 and 8.
    static constexpr Handler kHandlers[kMsgWinActionCount] = {
        &AVGMessageWindow::ActNext,
        &AVGMessageWindow::ActMenu,
        &AVGMessageWindow::ActHide,
        &AVGMessageWindow::ActSkipOn,
        &AVGMessageWindow::ActAutoOn,
        &AVGMessageWindow::ActLogBack,
        &AVGMessageWindow::ActLogForward,
        &AVGMessageWindow::ActReplayVoice,
        &AVGMessageWindow::ActNext,
        &AVGMessageWindow::ActNamedMenu,
        &AVGMessageWindow::ActStopAutoSkip,
        &AVGMessageWindow::ActStopThenMenu,
        &AVGMessageWindow::ActStopThenHide,
        &AVGMessageWindow::ActStopThenNext,
        &AVGMessageWindow::ActFinishTyping,
        &AVGMessageWindow::ActFinishThenMenu,
        &AVGMessageWindow::ActFinishThenHide,
        &AVGMessageWindow::ActFinishThenSkip,
        &AVGMessageWindow::ActFinishThenAuto,
        &AVGMessageWindow::ActFinishThenLogBack,
        &AVGMessageWindow::ActFinishThenLogForward,
        &AVGMessageWindow::ActFinishThenVoice,
        &AVGMessageWindow::ActFinishThenNext,
        &AVGMessageWindow::ActFinishThenNamedMenu,
        &AVGMessageWindow::ActNextIfSkipAllowed,
        &AVGMessageWindow::ActUnhide,
        &AVGMessageWindow::ActPickChoice,
        &AVGMessageWindow::ActPickArea,
        &AVGMessageWindow::ActClearAutoSkip,
    };
    // Turns away the table's -1, which stands for no action, before the list is indexed.
    if (action < 0 || action >= kMsgWinActionCount) return;
    (this->*kHandlers[action])();
}

void AVGMessageWindow::ActNext() { SetPhase(kPhaseOpen); }
void AVGMessageWindow::ActMenu() { OpenRightClickMenu(); }
void AVGMessageWindow::ActHide() { HideWindow(); }
void AVGMessageWindow::ActSkipOn() {
    requestedBits = 1;
    // A latch left from an earlier click, as ActStopThenNext can leave one, would otherwise end
    // the first automatic wait at once.
    clickLatch = 0;
    SetPhase(kPhaseSkip);
}
void AVGMessageWindow::ActAutoOn() {
    requestedBits = 2;
    clickLatch = 0;
    SetPhase(kPhaseAuto);
}
void AVGMessageWindow::ActReplayVoice() { ReplayVoice(); }
void AVGMessageWindow::ActNamedMenu() { CallMenu(); }
void AVGMessageWindow::ActStopAutoSkip() { StopAutoSkipWithClick(); }
// Skip or auto is switched off before the menu opens; the combined actions below keep this order
// too.
void AVGMessageWindow::ActStopThenMenu() {
    ActStopAutoSkip();
    ActMenu();
}
void AVGMessageWindow::ActStopThenHide() {
    ActStopAutoSkip();
    ActHide();
}
void AVGMessageWindow::ActStopThenNext() {
    ActStopAutoSkip();
    ActNext();
}
// The phase does not change here. The whole line is shown at once, and StateTyping moves on to the
// text-done phase when it next runs and finds the request.
void AVGMessageWindow::ActFinishTyping() {
    requestedBits = 0;
    ShowWholeText();
    finishTypingRequest = 1;
}
void AVGMessageWindow::ActFinishThenMenu() {
    ActFinishTyping();
    ActMenu();
}
void AVGMessageWindow::ActFinishThenHide() {
    ActFinishTyping();
    ActHide();
}
// No finish request is made, unlike in the neighbouring actions: the skip phase replaces the
// typing phase directly. ActSkipOn sets `requestedBits`, which ActFinishTyping would only have
// cleared.
void AVGMessageWindow::ActFinishThenSkip() {
    ShowWholeText();
    ActSkipOn();
}
void AVGMessageWindow::ActFinishThenAuto() {
    ShowWholeText();
    ActAutoOn();
}
void AVGMessageWindow::ActFinishThenLogBack() {
    ActFinishTyping();
    ActLogBack();
}
void AVGMessageWindow::ActFinishThenLogForward() {
    ActFinishTyping();
    ActLogForward();
}
void AVGMessageWindow::ActFinishThenVoice() {
    ActFinishTyping();
    ActReplayVoice();
}
void AVGMessageWindow::ActFinishThenNext() {
    ActFinishTyping();
    ActNext();
}
void AVGMessageWindow::ActFinishThenNamedMenu() {
    ActFinishTyping();
    ActNamedMenu();
}
void AVGMessageWindow::ActNextIfSkipAllowed() {
    // During a scripted wait this goes on early only when bit 1 of `allowedBits` is set; otherwise
    // the input has no effect.
    if (allowedBits & 1) SetPhase(kPhaseOpen);
}
void AVGMessageWindow::ActUnhide() {
    // Counterpart of HideWindow: the saved mode is restored, the children are shown again, and
    // `mode` returns to the value it had before PhaseHidden changed it.
    RestoreMode();
    SendControlToChildren(kControlShow, 0);
    mode = savedMode;
}
void AVGMessageWindow::ActPickChoice() {
    AVGZEMManager* z = GetCurAVGZEMManager();
    const int32_t target = z ? GetPickedChoiceTarget(*z, pickedTarget) : -1;
    // With no target the choice stays open and waits for another click.
    if (target == -1) return;
    if (NovelFileMgrInfo* m = GetCurNovelFileMgrInfo()) m->Jump(static_cast<uint32_t>(target));
    // Each item ends itself: the hovered one as taken, the others as not taken.
    int32_t event[2] = {kChoiceTaken, 0};
    SendToChildren(MSG_CHOICE_EVENT, event, sizeof event);
    hitRects.Clear();
    SetPhase(kPhaseOpen);
}
void AVGMessageWindow::ActPickArea() {
    // Here `pickedTarget` is already the jump target, given by StateAreaHover, whereas for choices
    // it is an index that must first be looked up.
    if (pickedTarget == -1) return;
    if (NovelFileMgrInfo* m = GetCurNovelFileMgrInfo()) m->Jump(static_cast<uint32_t>(pickedTarget));
    SetPhase(kPhaseOpen);
}
void AVGMessageWindow::ActClearAutoSkip() { requestedBits = 0; }

void AVGMessageWindow::HideWindow() {
    // Saved before the phase changes, since PhaseHidden writes `mode`. CallMenu keeps the same
    // order for PhaseMenu.
    savedMode = mode;
    SaveMode();
    SetPhase(kPhaseHidden);
    SendControlToChildren(kControlHide, 0);
}

void AVGMessageWindow::CallMenu() {
    savedMode = mode;
    SaveMode();
    SetPhase(kPhaseMenu);
}

void AVGMessageWindow::OpenRightClickMenu() {
    AVGZEMManager* z = GetCurAVGZEMManager();
    // Without a manager the name is empty, and the menu call goes ahead with it all the same.
    menuScriptName = z ? TopString(z->GetMenuName()) : std::string();
    CallMenu();
}

void AVGMessageWindow::StopAutoSkipWithClick() {
    requestedBits = 0;
    // The auto states read the latch on their next run and go on at once, so the click that ends
    // auto mode also ends the current wait.
    clickLatch = 1;
}

void AVGMessageWindow::ShowWholeText() {
    // Text and length are set together before rendering, so that they agree with each other, as if
    // the last character had just been typed.
    typedText = wholeText;
    typedLength = static_cast<uint32_t>(wholeText.size());
    RenderText();
}
