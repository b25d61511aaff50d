// The story opcodes 57 to 129 that the message window executes, and their table for the
// data tool.
#include <algorithm>

#include "core/Helpers.h"
#include "gamestate/AVGZEMManager.h"
#include "gamestate/SaveSet.h"
#include "gamestate/Settings.h"
#include "graphics/DrawMgr.h"
#include "core/InputDevices.h"
#include "script/NovelFileMgrInfo.h"
#include "script/ScriptTables.h"
#include "sound/SoundController.h"
#include "story/AVGMessageWindow.h"
#include "story/StorySettings.h"

namespace {

constexpr OpcodeInfo Op(uint32_t n, const char* m, uint8_t words, uint8_t pops = 0) {
    return {n, m, OpcodeForm::kInline, words, pops};
}

constexpr OpcodeInfo kStoryOpcodeTable[] = {
    Op(52, "FILEJUMP", 1),     Op(53, "FILECALL", 1),     Op(54, "FILERET", 0),      Op(55, "FILEJUMPS", 0, 1),
    Op(56, "FILECALLS", 0, 1), Op(57, "USESTR", 1),       Op(58, "DROPNUM", 0, 1),   Op(59, "OPENBGM", 1),
    Op(60, "PLAYBGM", 0),      Op(61, "STOPBGM", 0),      Op(62, "FADEBGM", 1),      Op(63, "SEPLAY", 1),
    Op(64, "RANDOM", 2),       Op(65, "VOICEBASE", 1),    Op(66, "BUTTONON", 1),     Op(67, "BUTTONOFF", 1),
    Op(68, "RMENUON", 0),      Op(69, "RMENUOFF", 0),     Op(70, "MENUNAME", 1),     Op(71, "CLAMP", 2, 1),
    Op(72, "SKIPGUARD", 1),    Op(73, "READNO", 1),       Op(74, "LINE", 2),         Op(75, "VLINE", 3),
    Op(76, "BGPAIR", 2),       Op(77, "BGLOAD", 1),       Op(78, "NAME", 1),         Op(79, "TEXTCLR", 0),
    Op(80, "BUTTONIN", 1),     Op(81, "BUTTONOUT", 1),    Op(82, "BUTTONCMD", 6),    Op(83, "LAYERLOAD", 2),
    Op(84, "LAYER", 1),        Op(85, "LAYEROFF", 0),     Op(86, "LAYERALPHA", 1),   Op(87, "LAYERFADE", 2),
    Op(88, "CROSSFADE", 2),    Op(89, "OFFSET", 2),       Op(90, "SHAKE", 4),        Op(91, "SPARELOAD", 1),
    Op(92, "SPAREFADE", 1),    Op(93, "COLORALPHA", 2),   Op(94, "COLOR", 4),        Op(95, "COLORFADE", 3),
    Op(96, "CHARLOAD", 2),     Op(97, "CHARSHOW", 1),     Op(98, "CHARHIDE", 1),     Op(99, "CHARPOS", 3),
    Op(100, "CHARPRIO", 2),    Op(101, "CHARFADE", 3),    Op(102, "CHOICES", 0),     Op(103, "CHOICEWARP", 1),
    Op(104, "CHOICEPOS", 2),   Op(105, "CHOICECANCEL", 1), Op(106, "CHOICEATMOUSE", 0), Op(107, "CHOICE", 2),
    Op(108, "CHOICEPIC", 11),  Op(109, "NOP109", 0),      Op(110, "AUTOPICK", 0),    Op(111, "AREAMAP", 1),
    Op(112, "AREASET", 1),     Op(113, "AREAS", 0),       Op(114, "AREAMISS", 1),    Op(115, "AREA", 2),
    Op(116, "NOP116", 0),      Op(117, "MENUSCRIPT", 1),  Op(118, "ALLOW", 1),       Op(119, "WAITFRAMES", 1),
    Op(120, "READSET", 1),     Op(121, "READCLR", 1),     Op(122, "JREAD", 2),       Op(123, "JNREAD", 2),
    Op(124, "CGSET", 1),       Op(125, "CGCLR", 1),       Op(126, "JCG", 2),         Op(127, "JNCG", 2),
    Op(128, "ALIASGET", 1),    Op(129, "ALIASSET", 1, 1),
};
static_assert(std::size(kStoryOpcodeTable) == kLastStoryOpcode - 52 + 1);

constexpr Fixed16 kMaxAlpha = 255 << 16;

// Whole alpha units as 16.16; the shift wraps instead of overflowing.
Fixed16 Units(int32_t a) { return static_cast<Fixed16>(static_cast<uint32_t>(a) << 16); }

// (target - alpha) / frames truncated, for frames of 1 or more, held to the int range.
int32_t FadeStep(int64_t target, int64_t alpha, int32_t frames) {
    int64_t step = (target - alpha) / frames;
    return static_cast<int32_t>(std::clamp<int64_t>(step, INT32_MIN, INT32_MAX));
}

float AsUnsignedFloat(int32_t v) { return static_cast<float>(static_cast<uint32_t>(v)); }

// A cross-fade from the layer kind to `kind` over n frames; 0 frames or fewer switch at once.
void CrossFade(AVGStateBlock& s, int32_t kind, int32_t n) {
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
    s.layerAlphaStep = FadeStep(0, s.layerAlpha, n);
}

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

}  // namespace

std::span<const OpcodeInfo> StoryOpcodes() { return kStoryOpcodeTable; }

void RegisterStoryOpcodes() { RegisterHostOpcodes("story", kStoryOpcodeTable); }

int32_t AVGMessageWindow::SpareLayerSlot() {
    AVGZEMManager* z = GetCurAVGZEMManager();
    return (z && z->State().layerKind == 0) ? 1 : 0;
}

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
    NovelFileContext& top = *m.GetTopFile();
    SoundController* sound = GetSoundController();
    AVGStateBlock& s = z.State();
    auto word = [&]() { return static_cast<int32_t>(m.FetchWord()); };
    auto pop = [&]() { return top.PopExpr(); };
    auto push = [&](int32_t v) { top.PushExpr(v); };
    auto jump = [&](int32_t label) { m.Jump(static_cast<uint32_t>(label)); };

    switch (op) {
        case 57: word(); break;
        case 58: IntToText(pop()); break;
        case 59: z.LoadResource(3, 0, word()); break;
        case 60:
            if (sound) sound->PlayBGM();
            z.SetBGMOn(1);
            break;
        case 61:
            if (sound) sound->StopBGM();
            z.SetBGMOn(0);
            break;
        case 62: {
            const int32_t n = word();
            if (sound) sound->FadeOutBGM(n);
            z.SetBGMOn(0);
            break;
        }
        case 63: {
            const int32_t i = word();
            if (sound) sound->RequestSE(i);
            break;
        }
        case 64: {
            const int32_t a = word();
            const int32_t b = word();
            push(static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(RandomInt(b))));
            break;
        }
        case 65:
            z.SetVoiceBase(word());
            z.ClearLogAndChoices();
            break;
        case 66:
        case 67: {
            const int32_t i = word();
            if (i < 0 || i > 31) break;  // no such bit
            const uint32_t bit = 1u << i;
            const uint32_t e = static_cast<uint32_t>(z.GetButtonEnable());
            z.SetButtonEnable(static_cast<int32_t>(op == 66 ? (e | bit) : (e & ~bit)));
            break;
        }
        case 68: z.SetRightMenuOn(1); break;
        case 69: z.SetRightMenuOn(0); break;
        case 70: z.SetMenuName(word()); break;
        case 71: {
            const int32_t lo = word();
            const int32_t hi = word();
            int32_t v = pop();
            if (v < lo) v = lo;
            if (v > hi) v = hi;
            push(v);
            break;
        }
        case 72: z.SetSkipGuard(word()); break;
        case 73: z.SetReadFlagNo(word()); break;
        case 74: {
            const int32_t t = word();
            const int32_t n = word();
            z.AddLogEntry(t, -1, n);
            FetchLogMessage(z.GetLogCount() - 1);
            if (sound) sound->StopVoice();
            voiceStarted = 0;
            break;
        }
        case 75: {
            const int32_t t = word();
            const int32_t n = word();
            const int32_t v = word();
            z.AddLogEntry(t, v, n);
            FetchLogMessage(z.GetLogCount() - 1);
            break;
        }
        case 76: {
            const int32_t g = word();
            const int32_t i = word();
            int32_t a = 0, b = 0;
            if (PairGroups::Get(g, i, a, b)) {
                z.SetBackground(a, b);
                SetVarByIndexEntry(1, b);
            }
            break;
        }
        case 77: z.LoadResource(2, 0, word()); break;
        case 78: nameString = word(); break;
        case 79:
            GetDrawMgr().ClearLabelText(0, textLabel);
            GetDrawMgr().ClearLabelText(0, nameLabel);
            break;
        case 80: SendButtonCommand(word(), 0, 0, 0, 0, 0); break;
        case 81: SendButtonCommand(word(), 1, 0, 0, 0, 0); break;
        case 82: {
            int32_t w[6];
            for (int32_t& v : w) v = word();
            SendButtonCommand(w[0], w[1], w[2], w[3], w[4], w[5]);
            break;
        }
        case 83: {
            const int32_t k = word();
            const int32_t str = word();
            z.LoadResource(0, k, str);
            break;
        }
        case 84:
            s.layerKind = word();
            s.nextLayerKind = -1;
            s.layerFadeFrames = 0;
            break;
        case 85:
            s.layerKind = -1;
            s.nextLayerKind = -1;
            break;
        case 86: s.layerAlpha = Units(word()); break;
        case 87: {
            const Fixed16 target = Units(word());
            const int32_t n = word();
            s.layerTargetAlpha = target;
            if (n <= 0) {  // no frames: the fade is over at once
                s.layerAlpha = target;
                s.layerFadeFrames = 0;
                s.layerAlphaStep = 0;
                break;
            }
            s.layerFadeFrames = n;
            s.layerAlphaStep = FadeStep(target, s.layerAlpha, n);
            break;
        }
        case 88: {
            const int32_t k = word();
            const int32_t n = word();
            CrossFade(s, k, n);
            break;
        }
        case 89: {
            const float x = AsUnsignedFloat(word());
            const float y = AsUnsignedFloat(word());
            z.SetShakeOffset(x, y);
            s.shakeFrames = 0;
            break;
        }
        case 90: {
            const int32_t n = word();
            const int32_t ax = word();
            const int32_t ay = word();
            const int32_t d = word();
            // No frames: no shake, and the offset stays as it was.
            if (n <= 0) break;
            s.shakeFrames = n;
            s.shakeAmpX = AsUnsignedFloat(ax);
            s.shakeAmpY = AsUnsignedFloat(ay);
            s.shakeAmpStepX = -(s.shakeAmpX / static_cast<float>(n));
            s.shakeAmpStepY = -(s.shakeAmpY / static_cast<float>(n));
            s.shakeAngleStep = static_cast<int32_t>(static_cast<int64_t>(d) * (2 * RandomInt(2) - 1));
            s.shakeAngle = RandomInt(360);
            break;
        }
        case 91: z.LoadResource(0, SpareLayerSlot(), word()); break;
        case 92: CrossFade(s, SpareLayerSlot(), word()); break;
        case 93: {
            const int32_t i = word();
            const int32_t a = word();
            if (!ValidOverlay(i)) break;
            s.overlayAlpha[i] = Units(a);
            s.overlayFrames[i] = 0;
            break;
        }
        case 94: {
            const int32_t i = word();
            const int32_t r = word();
            const int32_t g = word();
            const int32_t b = word();
            if (!ValidOverlay(i)) break;
            s.overlayRed[i] = static_cast<uint8_t>(r);
            s.overlayGreen[i] = static_cast<uint8_t>(g);
            s.overlayBlue[i] = static_cast<uint8_t>(b);
            break;
        }
        case 95: {
            const int32_t i = word();
            const Fixed16 target = Units(word());
            const int32_t n = word();
            if (!ValidOverlay(i)) break;
            s.overlayTargetAlpha[i] = target;
            if (n <= 0) {  // no frames: the fade is over at once
                s.overlayAlpha[i] = target;
                s.overlayFrames[i] = 0;
                s.overlayAlphaStep[i] = 0;
                break;
            }
            s.overlayFrames[i] = n;
            s.overlayAlphaStep[i] = FadeStep(target, s.overlayAlpha[i], n);
            break;
        }
        case 96: {
            const int32_t i = word();
            const int32_t str = word();
            z.LoadResource(1, i, str);
            break;
        }
        case 97: z.ShowSprite(word()); break;
        case 98: z.HideSprite(word()); break;
        case 99: {
            const int32_t i = word();
            const int32_t x = word();
            const int32_t y = word();
            z.SetSpritePos(i, x, y);
            break;
        }
        case 100: {
            const int32_t i = word();
            const int32_t p = word();
            z.SetSpritePriority(i, p);
            break;
        }
        case 101: {
            const int32_t i = word();
            const int32_t a = word();
            const int32_t st = word();
            z.SetSpriteFade(i, a, st);
            break;
        }
        case 102:
            z.ClearChoices();
            z.SetChoicePos(GetSysValue(37), GetSysValue(38));
            z.SetChoiceCancelTarget(-1);
            warpToChoices = 1;
            autoPick = 0;
            break;
        case 103: warpToChoices = word() != 0 ? 1 : 0; break;
        case 104: {
            const int32_t x = word();
            const int32_t y = word();
            z.SetChoicePos(x, y);
            break;
        }
        case 105: z.SetChoiceCancelTarget(word()); break;
        case 106: {
            int32_t x = 0, y = 0;
            GetMousePos(x, y);
            z.SetChoicePos(x, y);
            break;
        }
        case 107:
        case 115: {
            const int32_t label = word();
            const int32_t k = word();
            z.AddChoice(label, k);
            break;
        }
        case 108: {
            int32_t w[11];
            for (int32_t& v : w) v = word();
            // label, box x, y, w, h, programs 0-3, draw offset x, y
            z.AddGraphicChoice(w[0], w[1], w[2], w[3], w[4], w[9], w[10], w[5], w[6], w[7], w[8]);
            break;
        }
        case 110: autoPick = 1; break;
        case 111:
            z.LoadResource(4, 0, word());
            z.SetAreaSetting(0);
            break;
        case 112: z.SetAreaSetting(word()); break;
        case 113:
            z.ClearChoices();
            z.SetAreaMissTarget(-1);
            break;
        case 114: z.SetAreaMissTarget(word()); break;
        case 117: menuScriptName = top.GetString(word()); break;
        case 118: allowedBits = static_cast<uint32_t>(word()); break;
        case 119: work_[kWorkFrames] = word(); break;
        case 120: SetReaded(word(), 1); break;
        case 121: SetReaded(word(), 0); break;
        case 122:
        case 123: {
            const int32_t i = word();
            const int32_t label = word();
            if (IsReaded(i) == (op == 122 ? 1 : 0)) jump(label);
            break;
        }
        case 124: SetCGShow(word(), 1); break;
        case 125: SetCGShow(word(), 0); break;
        case 126:
        case 127: {
            const int32_t i = word();
            const int32_t label = word();
            if (IsCGShow(i) == (op == 126 ? 1 : 0)) jump(label);
            break;
        }
        case 128: {
            const int32_t* cell = VarAliasTable::VarOf(word(), 0);
            push(cell ? *cell : 0);
            break;
        }
        case 129: {
            int32_t* cell = VarAliasTable::VarOf(word(), 0);
            const int32_t v = pop();
            if (cell) *cell = v;
            break;
        }
        default: break;  // 109, 116: nothing
    }
}
