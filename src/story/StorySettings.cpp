/*
 * Bounds-checks reads and writes of the story screen's settings and gives the rest of the program
 * free functions that forward to the one current StorySettings. Setup calls fill the lists by
 * appending, so call order fixes each index. Messages for the window go through the stored task
 * pointer.
 */
#include "story/StorySettings.h"

#include "core/Task.h"
#include "gamestate/AVGZEMManager.h"
#include "gamestate/SaveSet.h"
#include "script/VarRef.h"

// The pointer goes into the vector, so a later AddMenuName can leave it dangling.
const std::string* StorySettings::MenuName(int32_t i) const {
    // The unsigned cast turns -1 into 4294967295, so one comparison rejects negative and too large
    // indexes.
    return static_cast<uint32_t>(i) < menuNames_.size() ? &menuNames_[static_cast<uint32_t>(i)] : nullptr;
}

int32_t StorySettings::MsgSpeed(int32_t i) const {
    return static_cast<uint32_t>(i) < msgSpeeds_.size() ? msgSpeeds_[static_cast<uint32_t>(i)] : 0;
}

void StorySettings::SetVarIndexEntry(int32_t i, int32_t v) {
    if (i == 0 || i == 1) varIndexTable_[i] = v;
}

int32_t StorySettings::VarIndexEntry(int32_t i) const { return (i == 0 || i == 1) ? varIndexTable_[i] : 0; }

int StorySettings::TakeFontRefreshRequest() {
    // Read before the reset below, so each request is reported once; several requests before a
    // take count as one.
    const int requested = fontRefreshRequest_ == 1 ? 1 : 0;
    fontRefreshRequest_ = 0;
    return requested;
}

void StorySettings::SetChoiceBoxCut(int32_t i, int32_t sheet, int32_t cut) {
    if (i == 0 || i == 1) choiceBoxCuts_[i] = {sheet, cut};
}

void AddWindowButtonDef(const std::string& name, int32_t mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    StorySettings& s = GetStorySettings();
    // The size is read before the append below, so the first button gets slide index 0, the second
    // 1.
    if (AVGZEMManager* state = GetCurAVGZEMManager())
        state->SetButtonSlide(static_cast<int>(s.WindowButtonDefs().size()), x1, y1, x2, y2);
    s.AddWindowButtonDef({name, mask, {x1, y1, x2, y2}});
}

void SetVarIndexEntry(int32_t i, int32_t v) { GetStorySettings().SetVarIndexEntry(i, v); }

void SetVarByIndexEntry(int32_t i, int32_t v) {
    if (i != 0 && i != 1) return;
    // An entry never set is 0, so the lookup then asks for variable 0.
    if (int32_t* cell = GetVarPtr(1, GetStorySettings().VarIndexEntry(i))) *cell = v;
}

void RequestFontRefresh() { GetStorySettings().RequestFontRefresh(); }

void SetVoiceExtension(const std::string& text) { GetStorySettings().SetVoiceExtension(text); }

const std::string& GetVoiceExtension() { return GetStorySettings().VoiceExtension(); }

void AddMenuName(const std::string& text) { GetStorySettings().AddMenuName(text); }

void AddMsgSpeed(int32_t n) { GetStorySettings().AddMsgSpeed(n); }

int32_t GetMsgSpeed(int32_t i) { return GetStorySettings().MsgSpeed(i); }

void SetChoiceBoxCut(int32_t i, int32_t sheet, int32_t cut) { GetStorySettings().SetChoiceBoxCut(i, sheet, cut); }

void SetLiveMessageWindow(Task* window) { GetStorySettings().SetLiveMessageWindow(window); }

int32_t SendToMessageWindow(uint8_t msg, void* data, uint16_t size) {
    Task* window = GetStorySettings().LiveMessageWindow();
    return window ? window->Send(msg, data, size) : 0;
}
