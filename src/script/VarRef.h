#pragma once

#include <cstdint>

// A variable named by (kind, index): kind 0 the named setting whose name VarAliasTable
// gives for the alias id index, 1 a game variable of the current context, 2 a system value.
struct VarRef {
    int32_t kind = 0;
    int32_t index = 0;
};

// What the script layer needs from the game state above it. The game state fills these in
// when it starts (InitSaveData); an unset entry gives no cell and does nothing.
struct GameStateLinks {
    // The cell of a named 4-byte setting, created with the default when absent; null when
    // it cannot be made.
    int32_t* (*settingInt)(const char* name, int32_t defaultValue) = nullptr;
    // The current context's game variables and their count, or null.
    int32_t* (*currentVars)(uint32_t* count) = nullptr;
    // Empties the back log and the choices of the current context's presentation state.
    void (*clearLogAndChoices)() = nullptr;
};
void SetGameStateLinks(const GameStateLinks& links);
const GameStateLinks& GetGameStateLinks();

// The cell of (kind, index), or null: a kind other than 0 to 2, an alias id that is not
// registered, an index outside the game variables or outside the system values.
int32_t* GetVarPtr(int32_t kind, int32_t index);
// Writes value through GetVarPtr when there is a cell. Returns the cell or null.
int32_t* SetVarValue(int32_t kind, int32_t index, int32_t value);
