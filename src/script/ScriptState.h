#pragma once

// What the script layer keeps once per engine: the string key, the host variable table of
// every machine, the game-variable count, the tables that the system script fills and the
// link to the game state above. The engine object owns one; Scripts() is the current one.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/CurrentScope.h"
#include "core/EngineConstants.h"
#include "script/VarRef.h"

class ScriptState {
public:
    ScriptState() = default;
    ScriptState(const ScriptState&) = delete;
    ScriptState& operator=(const ScriptState&) = delete;

private:
    CurrentScope<ScriptState> scope_{this};

public:
    uint8_t stringKey = kScriptStringKey;
    int32_t* hostVars = nullptr;
    uint32_t hostVarBytes = 0;
    uint32_t varCount = 0;
    const void* boundVarsOwner = nullptr;  // the file stack whose variables are bound
    // The game state's settings, variables and log (null until the game state exists).
    GameStateLink* gameState = nullptr;

    std::map<int32_t, std::string> aliases;
    std::map<int32_t, std::string> bgPictures;
    std::vector<std::vector<std::pair<int32_t, int32_t>>> pairGroups;
    bool sysValuesMade = false;
    std::vector<int32_t> sysValues;
};

inline ScriptState& Scripts() { return CurrentScope<ScriptState>::Require("script state"); }
