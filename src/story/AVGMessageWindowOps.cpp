// The story opcodes 57 to 129 that the message window executes, and the window's run of the
// story script.
#include <algorithm>

#include "core/Helpers.h"
#include "gamestate/AVGZEMManager.h"
#include "gamestate/SaveSet.h"
#include "gamestate/Settings.h"
#include "graphics/DrawMgr.h"
#include "core/InputDevices.h"
#include "scene/SysValueIndex.h"
#include "script/NovelFileMgrInfo.h"
#include "script/ScriptTables.h"
#include "sound/SoundController.h"
#include "story/AVGMessageWindow.h"
#include "story/AVGWindowButton.h"
#include "story/StoryOpcodes.h"
#include "story/StorySettings.h"

// The window, the current presentation state with its state block, the file stack with its
// top file, and the sound controller (null without one). Operands come in the order the
// handlers ask for them.
struct StoryOpContext {
    AVGMessageWindow& window;
    AVGZEMManager& zem;
    AVGStateBlock& state;
    NovelFileMgrInfo& files;
    NovelFileContext& top;
    SoundController* sound;

    // The next inline operand, from the top file.
    int32_t Word() { return static_cast<int32_t>(files.FetchWord()); }
    // A popped operand, from the top file's expression stack.
    int32_t Pop() { return top.PopExpr(); }
    void Push(int32_t v) { top.PushExpr(v); }
    // The top file goes on at a byte offset.
    void Jump(int32_t label) { files.Jump(static_cast<uint32_t>(label)); }
};

namespace {

constexpr Fixed16 kMaxAlpha = 255 << 16;

// Whole alpha units as 16.16; the shift wraps instead of overflowing.
Fixed16 Units(int32_t a) { return static_cast<Fixed16>(static_cast<uint32_t>(a) << 16); }

// (target - alpha) / frames truncated, for frames of 1 or more, held to the int range.
int32_t FadeStep(int64_t target, int64_t alpha, int32_t frames) {
    // The subtraction is done in 64 bits because two 32-bit values can differ by more than an int
    // holds. From 255 to 0 over 10 frames the step is -16711680 / 10 = -1671168, or -25.5 alpha
    // units a frame. Over 7 frames it truncates to -2387382, which adds up to 6 raw units short of
    // the target.
    int64_t step = (target - alpha) / frames;
    return static_cast<int32_t>(std::clamp<int64_t>(step, INT32_MIN, INT32_MAX));
}

// The operand's bits are read as unsigned, so a word of -1 becomes about 4294967296 and not -1.
float AsUnsignedFloat(int32_t v) { return static_cast<float>(static_cast<uint32_t>(v)); }

// A cross-fade from the layer kind to `kind` over n frames; 0 frames or fewer switch at once.
void CrossFade(AVGStateBlock& s, int32_t kind, int32_t n) {
    // Besides switching the layer, this clears the pending layer, the frame count and the step, so
    // nothing of an earlier fade is left. It also keeps zero away from the division in FadeStep.
    if (n <= 0) {
        s.layerKind = kind;
        s.layerAlpha = kMaxAlpha;
        s.nextLayerKind = -1;
        s.layerFadeFrames = 0;
        s.layerAlphaStep = 0;
        s.layerTargetAlpha = 0;
        return;
    }
    s.nextLayerKind = kind;
    s.layerFadeFrames = n;
    s.layerTargetAlpha = 0;
    // The step starts from the present alpha, not from full: a layer at 128 crossed over 8 frames
    // loses 16 units a frame.
    s.layerAlphaStep = FadeStep(0, s.layerAlpha, n);
}

// Guards the two-entry overlay arrays. Cases call it after reading their operands, so a bad index
// changes nothing but still uses up its words.
bool ValidOverlay(int32_t i) { return i == 0 || i == 1; }

// Whether the story has something to run: a top file that holds a script.
bool HasScript(const NovelFileMgrInfo& m) {
    const NovelFileContext* top = m.GetTopFile();
    return top && top->GetMachine().CodeWords() > 0;
}

// The stop code of a story with nothing left to run. A top file that holds no script (its
// file did not load) goes, so that the stack keeps only files that loaded and a game saved
// later still loads.
int32_t EndOfStory(NovelFileMgrInfo& m) {
    if (m.GetTopFile()) m.PopFile();
    return STORY_CLOSE;
}

// Reads a button-part bit and sets it in (or clears it from) the enabled-button mask; a bit
// outside 0 to 31 names no part.
void SetButtonBit(StoryOpContext& c, bool on) {
    const int32_t i = c.Word();
    if (i < 0 || i > 31) return;
    const uint32_t bit = 1u << i;
    const uint32_t e = static_cast<uint32_t>(c.zem.GetButtonEnable());
    c.zem.SetButtonEnable(static_cast<int32_t>(on ? (e | bit) : (e & ~bit)));
}

// Reads a label and a text or area code: a choice or a clickable area that jumps there.
void AddChoice(StoryOpContext& c) {
    const int32_t label = c.Word();
    const int32_t k = c.Word();
    c.zem.AddChoice(label, k);
}

// Reads a flag bit and a label, then jumps when the flag (read or shown) is `want`.
void JumpByFlag(StoryOpContext& c, bool readFlag, int want) {
    const int32_t i = c.Word();
    const int32_t label = c.Word();
    if ((readFlag ? IsReaded(i) : IsCGShow(i)) == want) c.Jump(label);
}

}  // namespace

void StoryOp_USESTR(StoryOpContext& c) { c.Word(); }
void StoryOp_DROPNUM(StoryOpContext& c) { IntToText(c.Pop()); }
void StoryOp_OPENBGM(StoryOpContext& c) { c.zem.LoadResource(3, 0, c.Word()); }

void StoryOp_PLAYBGM(StoryOpContext& c) {
    if (c.sound) c.sound->PlayBGM();
    c.zem.SetBGMOn(1);
}

void StoryOp_STOPBGM(StoryOpContext& c) {
    if (c.sound) c.sound->StopBGM();
    c.zem.SetBGMOn(0);
}

void StoryOp_FADEBGM(StoryOpContext& c) {
    const int32_t n = c.Word();
    if (c.sound) c.sound->FadeOutBGM(n);
    c.zem.SetBGMOn(0);
}

void StoryOp_SEPLAY(StoryOpContext& c) {
    const int32_t i = c.Word();
    if (c.sound) c.sound->RequestSE(i);
}

void StoryOp_RANDOM(StoryOpContext& c) {
    const int32_t a = c.Word();
    const int32_t b = c.Word();
    c.Push(static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(RandomInt(b))));
}

void StoryOp_VOICEBASE(StoryOpContext& c) {
    c.zem.SetVoiceBase(c.Word());
    c.zem.ClearLogAndChoices();
}

void StoryOp_BUTTONON(StoryOpContext& c) { SetButtonBit(c, true); }
void StoryOp_BUTTONOFF(StoryOpContext& c) { SetButtonBit(c, false); }
void StoryOp_RMENUON(StoryOpContext& c) { c.zem.SetRightMenuOn(1); }
void StoryOp_RMENUOFF(StoryOpContext& c) { c.zem.SetRightMenuOn(0); }
void StoryOp_MENUNAME(StoryOpContext& c) { c.zem.SetMenuName(c.Word()); }

void StoryOp_CLAMP(StoryOpContext& c) {
    const int32_t lo = c.Word();
    const int32_t hi = c.Word();
    int32_t v = c.Pop();
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    c.Push(v);
}

void StoryOp_SKIPGUARD(StoryOpContext& c) { c.zem.SetSkipGuard(c.Word()); }
void StoryOp_READNO(StoryOpContext& c) { c.zem.SetReadFlagNo(c.Word()); }

void StoryOp_LINE(StoryOpContext& c) {
    const int32_t t = c.Word();
    const int32_t n = c.Word();
    c.zem.AddLogEntry(t, -1, n);
    c.window.FetchLogMessage(c.zem.GetLogCount() - 1);
    if (c.sound) c.sound->StopVoice();
    c.window.voiceStarted = 0;
}

void StoryOp_VLINE(StoryOpContext& c) {
    const int32_t t = c.Word();
    const int32_t n = c.Word();
    const int32_t v = c.Word();
    c.zem.AddLogEntry(t, v, n);
    c.window.FetchLogMessage(c.zem.GetLogCount() - 1);
}

void StoryOp_BGPAIR(StoryOpContext& c) {
    const int32_t g = c.Word();
    const int32_t i = c.Word();
    int32_t a = 0, b = 0;
    if (PairGroups::Get(g, i, a, b)) {
        c.zem.SetBackground(a, b);
        SetVarByIndexEntry(1, b);
    }
}

void StoryOp_BGLOAD(StoryOpContext& c) { c.zem.LoadResource(2, 0, c.Word()); }
void StoryOp_NAME(StoryOpContext& c) { c.window.nameString = c.Word(); }

void StoryOp_TEXTCLR(StoryOpContext& c) {
    GetDrawMgr().ClearLabelText(0, c.window.textLabel);
    GetDrawMgr().ClearLabelText(0, c.window.nameLabel);
}

void StoryOp_BUTTONIN(StoryOpContext& c) { c.window.SendButtonCommand(c.Word(), BUTTON_SLIDE_IN, 0, 0, 0, 0); }
void StoryOp_BUTTONOUT(StoryOpContext& c) { c.window.SendButtonCommand(c.Word(), BUTTON_SLIDE_OUT, 0, 0, 0, 0); }

void StoryOp_BUTTONCMD(StoryOpContext& c) {
    int32_t w[6];
    for (int32_t& v : w) v = c.Word();
    c.window.SendButtonCommand(w[0], w[1], w[2], w[3], w[4], w[5]);
}

void StoryOp_LAYERLOAD(StoryOpContext& c) {
    const int32_t k = c.Word();
    const int32_t str = c.Word();
    c.zem.LoadResource(0, k, str);
}

void StoryOp_LAYER(StoryOpContext& c) {
    c.state.layerKind = c.Word();
    c.state.nextLayerKind = -1;
    c.state.layerFadeFrames = 0;
}

void StoryOp_LAYEROFF(StoryOpContext& c) {
    c.state.layerKind = -1;
    c.state.nextLayerKind = -1;
}

void StoryOp_LAYERALPHA(StoryOpContext& c) { c.state.layerAlpha = Units(c.Word()); }

void StoryOp_LAYERFADE(StoryOpContext& c) {
    AVGStateBlock& s = c.state;
    const Fixed16 target = Units(c.Word());
    const int32_t n = c.Word();
    s.layerTargetAlpha = target;
    if (n <= 0) {  // no frames: the fade is over at once
        s.layerAlpha = target;
        s.layerFadeFrames = 0;
        s.layerAlphaStep = 0;
        return;
    }
    s.layerFadeFrames = n;
    s.layerAlphaStep = FadeStep(target, s.layerAlpha, n);
}

void StoryOp_CROSSFADE(StoryOpContext& c) {
    const int32_t k = c.Word();
    const int32_t n = c.Word();
    CrossFade(c.state, k, n);
}

void StoryOp_OFFSET(StoryOpContext& c) {
    const float x = AsUnsignedFloat(c.Word());
    const float y = AsUnsignedFloat(c.Word());
    c.zem.SetShakeOffset(x, y);
    c.state.shakeFrames = 0;
}

void StoryOp_SHAKE(StoryOpContext& c) {
    AVGStateBlock& s = c.state;
    const int32_t n = c.Word();
    const int32_t ax = c.Word();
    const int32_t ay = c.Word();
    const int32_t d = c.Word();
    // No frames: no shake, and the offset stays as it was.
    if (n <= 0) return;
    s.shakeFrames = n;
    s.shakeAmpX = AsUnsignedFloat(ax);
    s.shakeAmpY = AsUnsignedFloat(ay);
    s.shakeAmpStepX = -(s.shakeAmpX / static_cast<float>(n));
    s.shakeAmpStepY = -(s.shakeAmpY / static_cast<float>(n));
    s.shakeAngleStep = static_cast<int32_t>(static_cast<int64_t>(d) * (2 * RandomInt(2) - 1));
    s.shakeAngle = RandomInt(360);
}

void StoryOp_SPARELOAD(StoryOpContext& c) { c.zem.LoadResource(0, c.window.SpareLayerSlot(), c.Word()); }
void StoryOp_SPAREFADE(StoryOpContext& c) { CrossFade(c.state, c.window.SpareLayerSlot(), c.Word()); }

void StoryOp_COLORALPHA(StoryOpContext& c) {
    const int32_t i = c.Word();
    const int32_t a = c.Word();
    if (!ValidOverlay(i)) return;
    c.state.overlayAlpha[i] = Units(a);
    c.state.overlayFrames[i] = 0;
}

void StoryOp_COLOR(StoryOpContext& c) {
    const int32_t i = c.Word();
    const int32_t r = c.Word();
    const int32_t g = c.Word();
    const int32_t b = c.Word();
    if (!ValidOverlay(i)) return;
    c.state.overlayRed[i] = static_cast<uint8_t>(r);
    c.state.overlayGreen[i] = static_cast<uint8_t>(g);
    c.state.overlayBlue[i] = static_cast<uint8_t>(b);
}

void StoryOp_COLORFADE(StoryOpContext& c) {
    AVGStateBlock& s = c.state;
    const int32_t i = c.Word();
    const Fixed16 target = Units(c.Word());
    const int32_t n = c.Word();
    if (!ValidOverlay(i)) return;
    s.overlayTargetAlpha[i] = target;
    if (n <= 0) {  // no frames: the fade is over at once
        s.overlayAlpha[i] = target;
        s.overlayFrames[i] = 0;
        s.overlayAlphaStep[i] = 0;
        return;
    }
    s.overlayFrames[i] = n;
    s.overlayAlphaStep[i] = FadeStep(target, s.overlayAlpha[i], n);
}

void StoryOp_CHARLOAD(StoryOpContext& c) {
    const int32_t i = c.Word();
    const int32_t str = c.Word();
    c.zem.LoadResource(1, i, str);
}

void StoryOp_CHARSHOW(StoryOpContext& c) { c.zem.ShowSprite(c.Word()); }
void StoryOp_CHARHIDE(StoryOpContext& c) { c.zem.HideSprite(c.Word()); }

void StoryOp_CHARPOS(StoryOpContext& c) {
    const int32_t i = c.Word();
    const int32_t x = c.Word();
    const int32_t y = c.Word();
    c.zem.SetSpritePos(i, x, y);
}

void StoryOp_CHARPRIO(StoryOpContext& c) {
    const int32_t i = c.Word();
    const int32_t p = c.Word();
    c.zem.SetSpritePriority(i, p);
}

void StoryOp_CHARFADE(StoryOpContext& c) {
    const int32_t i = c.Word();
    const int32_t a = c.Word();
    const int32_t st = c.Word();
    c.zem.SetSpriteFade(i, a, st);
}

void StoryOp_CHOICES(StoryOpContext& c) {
    c.zem.ClearChoices();
    c.zem.SetChoicePos(GetSysValue(kSysChoicePosX), GetSysValue(kSysChoicePosY));
    c.zem.SetChoiceCancelTarget(-1);
    c.window.warpToChoices = 1;
    c.window.autoPick = 0;
}

void StoryOp_CHOICEWARP(StoryOpContext& c) { c.window.warpToChoices = c.Word() != 0 ? 1 : 0; }

void StoryOp_CHOICEPOS(StoryOpContext& c) {
    const int32_t x = c.Word();
    const int32_t y = c.Word();
    c.zem.SetChoicePos(x, y);
}

void StoryOp_CHOICECANCEL(StoryOpContext& c) { c.zem.SetChoiceCancelTarget(c.Word()); }

void StoryOp_CHOICEATMOUSE(StoryOpContext& c) {
    int32_t x = 0, y = 0;
    GetMousePos(x, y);
    c.zem.SetChoicePos(x, y);
}

void StoryOp_CHOICE(StoryOpContext& c) { AddChoice(c); }

void StoryOp_CHOICEPIC(StoryOpContext& c) {
    int32_t w[11];
    for (int32_t& v : w) v = c.Word();
    // label, box x, y, w, h, programs 0-3, draw offset x, y
    c.zem.AddGraphicChoice(w[0], w[1], w[2], w[3], w[4], w[9], w[10], w[5], w[6], w[7], w[8]);
}

void StoryOp_NOP109(StoryOpContext&) {}
void StoryOp_AUTOPICK(StoryOpContext& c) { c.window.autoPick = 1; }

void StoryOp_AREAMAP(StoryOpContext& c) {
    c.zem.LoadResource(4, 0, c.Word());
    c.zem.SetAreaSetting(0);
}

void StoryOp_AREASET(StoryOpContext& c) { c.zem.SetAreaSetting(c.Word()); }

void StoryOp_AREAS(StoryOpContext& c) {
    c.zem.ClearChoices();
    c.zem.SetAreaMissTarget(-1);
}

void StoryOp_AREAMISS(StoryOpContext& c) { c.zem.SetAreaMissTarget(c.Word()); }
void StoryOp_AREA(StoryOpContext& c) { AddChoice(c); }
void StoryOp_NOP116(StoryOpContext&) {}
void StoryOp_MENUSCRIPT(StoryOpContext& c) { c.window.menuScriptName = c.top.GetString(c.Word()); }
void StoryOp_ALLOW(StoryOpContext& c) { c.window.allowedBits = static_cast<uint32_t>(c.Word()); }
void StoryOp_WAITFRAMES(StoryOpContext& c) { c.window.SetWork(AVGMessageWindow::kWorkFrames, c.Word()); }
void StoryOp_READSET(StoryOpContext& c) { SetReaded(c.Word(), 1); }
void StoryOp_READCLR(StoryOpContext& c) { SetReaded(c.Word(), 0); }
void StoryOp_JREAD(StoryOpContext& c) { JumpByFlag(c, true, 1); }
void StoryOp_JNREAD(StoryOpContext& c) { JumpByFlag(c, true, 0); }
void StoryOp_CGSET(StoryOpContext& c) { SetCGShow(c.Word(), 1); }
void StoryOp_CGCLR(StoryOpContext& c) { SetCGShow(c.Word(), 0); }
void StoryOp_JCG(StoryOpContext& c) { JumpByFlag(c, false, 1); }
void StoryOp_JNCG(StoryOpContext& c) { JumpByFlag(c, false, 0); }

void StoryOp_ALIASGET(StoryOpContext& c) {
    const int32_t* cell = VarAliasTable::VarOf(c.Word(), 0);
    c.Push(cell ? *cell : 0);
}

void StoryOp_ALIASSET(StoryOpContext& c) {
    int32_t* cell = VarAliasTable::VarOf(c.Word(), 0);
    const int32_t v = c.Pop();
    if (cell) *cell = v;
}

// Picks the slot of 0 and 1 that is not on show; with no layer, or any kind but 0, that is slot 0.
// Opcodes 91 and 92 each ask anew, so the load and the following fade agree only while layerKind
// stays the same between them.
int32_t AVGMessageWindow::SpareLayerSlot() {
    AVGZEMManager* z = GetCurAVGZEMManager();
    return (z && z->State().layerKind == 0) ? 1 : 0;
}

// The index counts within the file now on top, so the same number can name another string once a
// different file runs. The empty string is static because a reference to it is returned.
const std::string& AVGMessageWindow::TopString(int32_t i) const {
    static const std::string kEmpty;
    NovelFileMgrInfo* m = GetCurNovelFileMgrInfo();
    NovelFileContext* top = m ? m->GetTopFile() : nullptr;
    return top ? top->GetString(i) : kEmpty;
}

int32_t AVGMessageWindow::RunStoryOps() {
    AVGZEMManager* z = GetCurAVGZEMManager();
    NovelFileMgrInfo* m = GetCurNovelFileMgrInfo();
    if (!z || !m) return STORY_CLOSE;
    // No file left to run (the bottom file returned), or one whose script did not load.
    if (!HasScript(*m)) return EndOfStory(*m);
    m->GetTopFile()->ResetStatus();
    for (uint32_t op = m->FetchWord(); op != 0; op = m->FetchWord()) {
        if (m->Step(op) == 1) {
            // A file opcode that leaves nothing to run ends the story in this run: the
            // stop code of the run before must not show its line again.
            if (op >= FILE_JUMP && op <= FILE_CALL_POP && !HasScript(*m)) return EndOfStory(*m);
            continue;
        }
        if (op >= kFirstStoryOpcode && op <= kLastStoryOpcode)
            ExecStoryOp(op, *z, *m);
        else
            m->GetTopFile()->GetMachine().ReportUnknownWord(m->GetTopFile()->GetMachine().Main(), op, "story");
    }
    return m->GetResult();
}

void AVGMessageWindow::ExecStoryOp(uint32_t op, AVGZEMManager& z, NovelFileMgrInfo& m) {
    const StoryOpcodeRow* row = RowOfCode(kStoryOpcodes, op);
    if (!row) return;
    StoryOpContext c{*this, z, z.State(), m, *m.GetTopFile(), GetSoundController()};
    row->handler(c);
}
