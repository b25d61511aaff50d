// The line display of the message window: the shown back-log record, its layout, typing,
// the voice, the skip and auto rules and the enabled window-button parts.
#include "core/Helpers.h"
#include "core/InputDevices.h"
#include "core/Paths.h"
#include "gamestate/AVGZEMManager.h"
#include "gamestate/SaveSet.h"
#include "gamestate/Settings.h"
#include "graphics/DrawMgr.h"
#include "scene/SysValueIndex.h"
#include "script/NovelFileMgrInfo.h"
#include "script/ScriptTables.h"
#include "script/VarRef.h"
#include "sound/SoundController.h"
#include "story/AVGMessageWindow.h"
#include "story/AVGWindowButton.h"
#include "story/KinsokuBreaker.h"
#include "story/LineMarkLog.h"
#include "story/StoryClock.h"
#include "story/StorySettings.h"

// Keeps the shown record, its laid-out text and the typed part of it in step with the labels, the
// voice and the window buttons. A fetched record fills the shared fields, typing then copies the
// text across piece by piece, and the two render methods draw either the typed part or the whole
// line in separate colours. Moving through the log reuses the same fields, so a fetch has to come
// before the rendering and the button update that read them. The skip test feeds the typing speed,
// the auto and skip flags and the button mask.
int IsSkippableText() {
    const int32_t* always = VarAliasTable::VarOf(GetSysValue(kSysAlwaysSkipAlias), 0);
    if (always && *always == 1) return 1;
    AVGZEMManager* z = GetCurAVGZEMManager();
    if (!z) return 0;
    if (z->GetSkipGuard() & 1) return 0;
    return IsReaded(z->GetReadFlagNo()) == 1 ? 1 : 0;
}

int IsSkipKeyActive() { return (IsSkippableText() && (GetHeldKeys() & kSkipKeyMask)) ? 1 : 0; }

// A negative index empties only the text; the shown record, voice and name keep their previous
// values. The typed text and its length are untouched for every index, so a caller that wants the
// fetched line drawn by RenderText must fill them itself.
void AVGMessageWindow::FetchLogMessage(int32_t n) {
    if (n < 0) {
        wholeText.clear();
        return;
    }
    AVGZEMManager* z = GetCurAVGZEMManager();
    int32_t text = -1, voice = -1, name = 0;
    if (z) z->GetLogEntry(n, text, voice, name);
    shownText = text;
    shownVoice = voice;
    shownRecord = n;
    nameString = name;
    const std::string& raw = TopString(text);
    KinsokuBreaker* breaker = GetKinsokuBreaker();
    // Typing and its end test count bytes of this laid-out text, not of the raw string.
    wholeText = breaker ? breaker->Layout(raw) : raw;
}

void AVGMessageWindow::RenderText() {
    DrawMgr& draw = GetDrawMgr();
    draw.SetLabelText(0, textLabel, typedText.c_str(), {colours[0], colours[1], colours[2]});
    draw.SetLabelText(0, nameLabel, TopString(nameString).c_str(), {colours[6], colours[7], colours[8]});
}

void AVGMessageWindow::RenderLogText() {
    DrawMgr& draw = GetDrawMgr();
    draw.SetLabelText(0, textLabel, wholeText.c_str(), {colours[3], colours[4], colours[5]});
    draw.SetLabelText(0, nameLabel, TopString(nameString).c_str(), {colours[9], colours[10], colours[11]});
}

void AVGMessageWindow::PlayVoice(int32_t number) {
    AVGZEMManager* z = GetCurAVGZEMManager();
    SoundController* sound = GetSoundController();
    if (!z || !sound) {
        voiceStarted = 0;
        return;
    }
    const std::string name = TopString(z->GetVoiceBase()) + "_" + IntToTextFixed(number, 3) + GetVoiceExtension();
    if (sound->LoadVoice(name) == 1) {
        sound->PlayVoice();
        // The start time and length are written only after a successful load, so after a failure
        // they still describe an earlier voice and mean nothing while voiceStarted is 0.
        voiceStart = GetStoryClock().NowMs();
        voiceLength = static_cast<uint32_t>(sound->GetVoiceLength());
        voiceStarted = 1;
    } else {
        voiceStarted = 0;
    }
}

void AVGMessageWindow::ReplayVoice() {
    AVGZEMManager* z = GetCurAVGZEMManager();
    if (!z) return;
    int32_t text = -1, voice = -1, name = 0;
    z->GetLogEntry(shownRecord, text, voice, name);
    if (text != -1 && voice != -1) PlayVoice(voice);
}

int AVGMessageWindow::GetCharWait(int32_t flags, int32_t& frames) {
    if (ShownWholeByModeOrKey(flags)) return 0;
    return GetSpeedWait(flags, frames);
}

bool AVGMessageWindow::ShownWholeByModeOrKey(int32_t flags) const {
    return (flags & 1) || IsSkipKeyActive() || (GetHeldKeys() & kQuickTextKeyMask);
}

// The entry is stored in frames even when the result is 0, so the caller must go by the return
// value and not by the stored number.
int AVGMessageWindow::GetSpeedWait(int32_t flags, int32_t& frames) const {
    const int32_t* index = GetSettingInt((flags & 2) ? "AutoMsgSpeed" : "MsgSpeed", 0);
    const int32_t w = GetMsgSpeed(index ? *index : 0);
    frames = w;
    // A negative speed would never type the next character: such a line shows whole.
    return w > 0 ? 1 : 0;
}

// With both modes requested and allowed (3 & 3), a line that may not be skipped gives 2: auto
// stays and skip drops out for that line, while requestedBits keeps the request.
int32_t AVGMessageWindow::GetAutoSkipFlags() {
    uint32_t f = requestedBits & allowedBits;
    if (!IsSkippableText()) f &= ~1u;
    return static_cast<int32_t>(f);
}

// The mask is only ever narrowed, so a bit missing from the argument cannot come back. With a
// single log record, index 0 is both oldest and newest, and both log parts go off.
void AVGMessageWindow::BroadcastButtonMask(int32_t mask) {
    uint32_t m = static_cast<uint32_t>(mask);
    AVGZEMManager* z = GetCurAVGZEMManager();
    const int32_t count = z ? z->GetLogCount() : 0;
    // Part i of button 0 sends request i.
    if (shownRecord == 0) m &= ~(1u << MSGREQ_LOGBACK);
    if (shownRecord == count - 1) m &= ~(1u << MSGREQ_LOGFORWARD);
    if (!IsSkippableText()) m &= ~(1u << MSGREQ_SKIP);
    int32_t text = -1, voice = -1, name = 0;
    if (z) z->GetLogEntry(shownRecord, text, voice, name);
    if (text == -1 || voice == -1) m &= ~(1u << MSGREQ_VOICE);
    if (z) m &= static_cast<uint32_t>(z->GetButtonMask()) & static_cast<uint32_t>(z->GetButtonEnable());
    // Stored after all the narrowing, so the variable and the 32 part commands below carry the
    // same bits.
    SetVarByIndexEntry(0, static_cast<int32_t>(m));
    for (int i = 0; i < 32; ++i) SendButtonCommand(0, BUTTON_SET_PART, i, static_cast<int32_t>((m >> i) & 1), 0, 0);
}

void AVGMessageWindow::SetWaitingVar(int32_t v) { SetVarValue(1, GetSysValue(kSysWaitingVar), v); }

void AVGMessageWindow::SetInputMode(int32_t m) {
    if (AVGZEMManager* z = GetCurAVGZEMManager()) z->SetResumeState(m);
}

void AVGMessageWindow::TypeNextChar() {
    // An empty line, or one typed to its end, ends at once and never types past its end.
    if (typedLength < wholeText.size()) {
        const uint8_t b = static_cast<uint8_t>(wholeText[typedLength]);
        typedText += static_cast<char>(b);
        ++typedLength;
        // A two-byte character must go in as one step, or the label would be drawn with half of
        // it. For a one-byte character followed by a two-byte one, typedLength goes 0, 1, 3. The
        // length test keeps a lead byte at the very end from reading past the text.
        if (IsSjisLead(b) && typedLength < wholeText.size()) {
            typedText += wholeText[typedLength];
            ++typedLength;
        }
        // Skip mode and the held keys leave the countdown as it is: the finish request
        // that their input event makes ends the line in the next frame. A speed that came
        // to show lines whole shows the rest of this one at once.
        const int32_t flags = GetAutoSkipFlags();
        if (!ShownWholeByModeOrKey(flags) && GetSpeedWait(flags, work_[kWorkFrames]) != 1) {
            typedText = wholeText;
            typedLength = static_cast<uint32_t>(wholeText.size());
        }
    }
    // Tested after the append, so the call that types the last character also ends the line, and
    // an empty line ends on its first call.
    if (typedLength >= wholeText.size()) {
        GetLineMarkLog().LineDone();
        SetPhase(kPhaseTextDone);
    }
    RenderText();
}

void AVGMessageWindow::ActLogBack() {
    // Covers the oldest record, 0, as well as -1, when no record has been shown.
    if (shownRecord <= 0) return;
    FetchLogMessage(shownRecord - 1);
    RenderLogText();
    // Has to follow the fetch, because the log and voice parts are worked out from the new
    // shownRecord.
    if (AVGZEMManager* z = GetCurAVGZEMManager()) BroadcastButtonMask(z->GetButtonMask() & z->GetButtonEnable());
    if (SoundController* sound = GetSoundController()) sound->StopVoice();
}

void AVGMessageWindow::ActLogForward() {
    AVGZEMManager* z = GetCurAVGZEMManager();
    if (!z) return;
    const int32_t newest = z->GetLogCount() - 1;
    if (shownRecord >= newest) return;
    FetchLogMessage(shownRecord + 1);
    // Back at the newest record the line returns to its normal colours, drawn from typedText,
    // which is therefore filled whole first. With 5 records, a step from 3 to 4 lands here, while
    // one from 2 to 3 stays in the log colours.
    if (shownRecord == newest) {
        typedText = wholeText;
        typedLength = static_cast<uint32_t>(wholeText.size());
        RenderText();
    } else {
        RenderLogText();
    }
    BroadcastButtonMask(z->GetButtonMask() & z->GetButtonEnable());
    if (SoundController* sound = GetSoundController()) sound->StopVoice();
}
