/*
 * Turns a (kind, index) pair into a pointer to the live value, which a caller can read or write in
 * place.
 */
#include "script/VarRef.h"

#include "script/GameStateLink.h"
#include "script/ScriptTables.h"

int32_t* GetVarPtr(int32_t kind, int32_t index) {
    switch (kind) {
    case 0:
        return VarAliasTable::VarOf(index, 0);
    case 1: {
        GameStateLink* link = GetGameStateLink();
        if (!link || index < 0) return nullptr;
        uint32_t count = 0;
        int32_t* vars = link->CurrentVars(&count);
        // The range is checked against the count fetched in this same call; with 100 variables,
        // index 99 is the last one accepted.
        if (!vars || static_cast<uint32_t>(index) >= count) return nullptr;
        return vars + index;
    }
    case 2:
        return GetSysValuePtr(index);
    default:
        return nullptr;
    }
}

int32_t* SetVarValue(int32_t kind, int32_t index, int32_t value) {
    int32_t* cell = GetVarPtr(kind, index);
    if (cell) *cell = value;
    return cell;
}
