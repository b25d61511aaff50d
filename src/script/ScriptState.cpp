/*
 * Routes the script layer's lookups to members of the current engine's ScriptState, so none of the
 * tables needs a global of its own.
 */
#include "script/ScriptState.h"

void SetScriptStringKey(uint8_t key) { Scripts().stringKey.Set(key); }

uint8_t GetScriptStringKey() { return Scripts().stringKey.Get(); }

HostVarTable& GetHostVarTable() { return Scripts().hostVars; }

GameVarBinding& GetGameVarBinding() { return Scripts().gameVars; }

GameVarBinding* FindGameVarBinding() {
    // Tests for a missing scope and returns null then, where the other lookups go through
    // Scripts().
    ScriptState* scripts = CurrentScope<ScriptState>::Get();
    return scripts ? &scripts->gameVars : nullptr;
}

void SetGameStateLink(GameStateLink* link) { Scripts().gameState = link; }

GameStateLink* GetGameStateLink() { return Scripts().gameState; }

VarAliasTable& VarAliasTable::Current() { return Scripts().aliases; }

BgPictureTable& BgPictureTable::Current() { return Scripts().bgPictures; }

PairGroups& PairGroups::Current() { return Scripts().pairGroups; }

SysValueTable& GetSysValueTable() { return Scripts().sysValues; }
