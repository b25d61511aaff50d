/*
 * Reads and changes the one StorySettings object held in the story state. The setters only store
 * values; AddWindowButtonDef also writes to the current presentation state, and SetVarByIndexEntry
 * writes to a game variable.
 */
#include "story/StorySettings.h"

#include "core/Task.h"
#include "gamestate/AVGZEMManager.h"
#include "gamestate/SaveSet.h"
#include "script/VarRef.h"
#include "story/StoryState.h"

StorySettings& GetStorySettings() { return Story().settings; }

void AddWindowButtonDef(const std::string& name, int32_t mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    StorySettings& s = GetStorySettings();
    // The size before push_back is the new button's number: the third definition registers its
    // slide as 2. This must therefore stay ahead of the append.
    if (AVGZEMManager* state = GetCurAVGZEMManager())
        state->SetButtonSlide(static_cast<int>(s.windowButtonDefs.size()), x1, y1, x2, y2);
    s.windowButtonDefs.push_back({name, mask, x1, y1, x2, y2});
}

void SetVarIndexEntry(int32_t i, int32_t v) {
    if (i == 0 || i == 1) GetStorySettings().varIndexTable[i] = v;
}

void SetVarByIndexEntry(int32_t i, int32_t v) {
    if (i != 0 && i != 1) return;
    // The table holds a variable's number, not its value: with entry 0 at 120, a call with (0, 5)
    // sets variable 120 to 5.
    if (int32_t* cell = GetVarPtr(1, GetStorySettings().varIndexTable[i])) *cell = v;
}

void RequestFontRefresh() { GetStorySettings().fontRefreshRequest = 1; }

void SetVoiceExtension(const std::string& text) { GetStorySettings().voiceExtension = text; }

const std::string& GetVoiceExtension() { return GetStorySettings().voiceExtension; }

void AddMenuName(const std::string& text) { GetStorySettings().menuNames.push_back(text); }

void AddMsgSpeed(int32_t n) { GetStorySettings().msgSpeeds.push_back(n); }

int32_t GetMsgSpeed(int32_t i) {
    const AVGIntList& list = GetStorySettings().msgSpeeds;
    // The cast turns -1 into 4294967295, so one comparison rejects negative and too large indexes.
    return static_cast<uint32_t>(i) < list.size() ? list[static_cast<uint32_t>(i)] : 0;
}

void SetChoiceBoxCut(int32_t i, int32_t sheet, int32_t cut) {
    if (i == 0 || i == 1) GetStorySettings().choiceBoxCuts[i] = {sheet, cut};
}

// Only the raw pointer is stored, so it must be set to null before the window is destroyed;
// SendToMessageWindow calls through it whenever it is not null.
void SetLiveMessageWindow(Task* window) { GetStorySettings().liveMessageWindow = window; }

int32_t SendToMessageWindow(uint8_t msg, void* data, uint16_t size) {
    Task* window = GetStorySettings().liveMessageWindow;
    return window ? window->Send(msg, data, size) : 0;
}
