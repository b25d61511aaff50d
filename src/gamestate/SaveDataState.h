#pragma once

// What the game state keeps once per engine: the settings store of "cfg.cfg" with its flag
// sets, the variables picked for save headers, the two game contexts with their save sets,
// the in-memory save slots and the shared buffer counts. It is also what the script and
// sound layers below read settings and variables through. The engine object owns one;
// SaveData() is the current one.

#include <cstdint>
#include <string>
#include <vector>

#include "core/CurrentScope.h"
#include "gamestate/AVGZEMManager.h"
#include "gamestate/SaveSet.h"
#include "gamestate/SaveSlotStore.h"
#include "gamestate/SaveStore.h"
#include "gamestate/Settings.h"
#include "script/NovelFileMgrInfo.h"
#include "script/VarRef.h"
#include "sound/SoundState.h"

class ScriptState;

struct FlagSet {
    const char* name;
    uint32_t bits;
    uint32_t bytes;
};

struct BufferCountEntry {
    int id;
    int count;
    const void* buffer;
};

class SaveDataState final : public GameStateLink, public SoundSettings {
public:
    // Connects itself to the current script and sound states.
    SaveDataState();
    ~SaveDataState() override;
    SaveDataState(const SaveDataState&) = delete;
    SaveDataState& operator=(const SaveDataState&) = delete;

    int32_t* SettingInt(const char* name, int32_t defaultValue) override;
    int32_t* CurrentVars(uint32_t* count) override;
    void ClearLogAndChoices() override;
    int32_t GetVolumeSetting(const char* name) override;

private:
    CurrentScope<SaveDataState> scope_{this};

public:
    SaveStore systemStore;
    FlagSet readed{kReadedFlagsName, 0, 0};
    FlagSet cgShow{kCGShowFlagsName, 0, 0};
    std::vector<VarRef> picks;
    NovelFileMgrInfo scripts[2];
    AVGZEMManager presentations[2];
    // After the components, so the stores go first.
    SaveSet sets[2];
    int current = 0;
    std::string saveNameText;
    SaveSlotStore slots;
    std::vector<BufferCountEntry> buffers;
    int nextBufferId = 1;

private:
    ScriptState* script_ = nullptr;
    SoundState* sound_ = nullptr;
};

inline SaveDataState& SaveData() { return CurrentScope<SaveDataState>::Require("game state"); }
