#pragma once

// What the script layer keeps once per engine: the string key, the host variables of every
// machine, the game-variable count and binding, the link to the game state above and the
// tables that the system script fills. The engine object owns one; Scripts() is the current
// one, and the script layer's lookups (GetHostVarTable(), GetSysValueTable(), ...) find
// their objects in it.

#include "core/CurrentScope.h"
#include "script/GameStateLink.h"
#include "script/NovelFileMgrInfo.h"
#include "script/ScriptMachine.h"
#include "script/ScriptStringTable.h"
#include "script/ScriptTables.h"

class ScriptState {
public:
    ScriptState() = default;
    ScriptState(const ScriptState&) = delete;
    ScriptState& operator=(const ScriptState&) = delete;

private:
    CurrentScope<ScriptState> scope_{this};

public:
    ScriptStringKey stringKey;
    HostVarTable hostVars;
    GameVarBinding gameVars{hostVars};
    // The game state's settings, variables and log (null until the game state exists).
    GameStateLink* gameState = nullptr;

    VarAliasTable aliases;
    BgPictureTable bgPictures;
    PairGroups pairGroups;
    SysValueTable sysValues;
};

inline ScriptState& Scripts() { return CurrentScope<ScriptState>::Require("script state"); }
