#pragma once

// The story screen's configuration that the system script builds at every start: window
// buttons, menu names, typing speeds, the voice extension, the two published variables,
// the font refresh request, the choice box pictures and the open message window. Held in
// memory only.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/InputDevices.h"

class Task;

// Where a window button stands slid in (x1, y1) and slid out (x2, y2).
struct ButtonSlide {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// One window button: its object script, its bit in the shown-buttons mask and its places.
struct AVGButtonDef {
    std::string name;
    int32_t mask = 0;
    ButtonSlide slide;
};
using AVGButtonDefList = std::vector<AVGButtonDef>;
using AVGStringList = std::vector<std::string>;
using AVGIntList = std::vector<int32_t>;

// The box picture of a text choice: entry 0 while hovered, entry 1 otherwise.
struct ChoiceBoxCut {
    int32_t sheet = 0;
    int32_t cut = 0;
};

// The lists and values the system script sets for the story screen, and the open window.
class StorySettings {
public:
    // Appends a definition; its button index is the number of definitions before it.
    void AddWindowButtonDef(AVGButtonDef def) { windowButtonDefs_.push_back(std::move(def)); }
    const AVGButtonDefList& WindowButtonDefs() const { return windowButtonDefs_; }
    void AddMenuName(const std::string& text) { menuNames_.push_back(text); }
    // Menu script name i, or null outside the list.
    const std::string* MenuName(int32_t i) const;
    void AddMsgSpeed(int32_t n) { msgSpeeds_.push_back(n); }
    // Entry i of the speed list; 0 for an index outside it (a negative one included).
    int32_t MsgSpeed(int32_t i) const;
    void SetVoiceExtension(const std::string& text) { voiceExtension_ = text; }
    const std::string& VoiceExtension() const { return voiceExtension_; }
    // Entry i (0 or 1) = v; another i is ignored.
    void SetVarIndexEntry(int32_t i, int32_t v);
    // The game-variable number of entry i: [0] gets the enabled-button mask, [1] the
    // picture value of the story's picture opcode. 0 for another i.
    int32_t VarIndexEntry(int32_t i) const;
    void RequestFontRefresh() { fontRefreshRequest_ = 1; }
    int FontRefreshRequested() const { return fontRefreshRequest_; }
    // 1 when a refresh was requested, which the call then clears; else 0.
    int TakeFontRefreshRequest();
    // Entry i (0 or 1) of the choice box pictures; another i is ignored.
    void SetChoiceBoxCut(int32_t i, int32_t sheet, int32_t cut);
    // Entry 0 (hovered) or 1 (otherwise); any other i reads entry 1.
    const ChoiceBoxCut& ChoiceBox(int32_t i) const { return choiceBoxCuts_[i == 0 ? 0 : 1]; }
    void SetLiveMessageWindow(Task* window) { liveMessageWindow_ = window; }
    Task* LiveMessageWindow() const { return liveMessageWindow_; }

private:
    AVGButtonDefList windowButtonDefs_;
    AVGStringList menuNames_;
    AVGIntList msgSpeeds_;
    std::string voiceExtension_;
    int32_t varIndexTable_[2] = {};
    int32_t fontRefreshRequest_ = 0;
    ChoiceBoxCut choiceBoxCuts_[2];
    Task* liveMessageWindow_ = nullptr;
};

// The program's story-screen settings.
StorySettings& GetStorySettings();

// Left and right Shift show a line whole; left and right Control skip.
inline constexpr uint32_t kQuickTextKeyMask = (1u << KEY_LSHIFT) | (1u << KEY_RSHIFT);
inline constexpr uint32_t kSkipKeyMask = (1u << KEY_LCONTROL) | (1u << KEY_RCONTROL);

// The entry points of the system script's opcodes, the application and the message window,
// each on the program's settings.

// Registers the slide positions of button n (the number of definitions so far) in the
// current presentation state, then appends the definition.
void AddWindowButtonDef(const std::string& name, int32_t mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Entry i (0 or 1) = v; another i is ignored.
void SetVarIndexEntry(int32_t i, int32_t v);
// The game variable named by entry i = v; nothing when that number names no variable or i
// is not 0 or 1.
void SetVarByIndexEntry(int32_t i, int32_t v);
// Asks the message window to re-read the font style at its next update.
void RequestFontRefresh();
void SetVoiceExtension(const std::string& text);
const std::string& GetVoiceExtension();
void AddMenuName(const std::string& text);
void AddMsgSpeed(int32_t n);
// Entry i of the speed list; 0 for an index outside it (a negative one included).
int32_t GetMsgSpeed(int32_t i);
// Entry i (0 or 1) of the choice box pictures; another i is ignored.
void SetChoiceBoxCut(int32_t i, int32_t sheet, int32_t cut);
// The open message window (null when none) and what it answers to a message; 0 when no
// window is open.
void SetLiveMessageWindow(Task* window);
int32_t SendToMessageWindow(uint8_t msg, void* data, uint16_t size);
