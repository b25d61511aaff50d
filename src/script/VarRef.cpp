#include "script/VarRef.h"

#include "script/ScriptTables.h"

namespace {
GameStateLinks g_links;
}

void SetGameStateLinks(const GameStateLinks& links) { g_links = links; }

const GameStateLinks& GetGameStateLinks() { return g_links; }

int32_t* GetVarPtr(int32_t kind, int32_t index) {
    switch (kind) {
    case 0:
        return VarAliasTable::VarOf(index, 0);
    case 1: {
        if (!g_links.currentVars || index < 0) return nullptr;
        uint32_t count = 0;
        int32_t* vars = g_links.currentVars(&count);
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
