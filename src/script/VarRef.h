#pragma once

#include <cstdint>

// A variable named by (kind, index): kind 0 the named setting whose name VarAliasTable
// gives for the alias id index, 1 a game variable of the current context, 2 a system value.
struct VarRef {
    int32_t kind = 0;
    int32_t index = 0;
};

// What the script layer needs from the game state above it. The game state connects
// itself when it is made; without it there is no cell and nothing happens.
class GameStateLink {
public:
    virtual ~GameStateLink() = default;
    // The cell of a named 4-byte setting, created with the default when absent; null when
    // it cannot be made.
    virtual int32_t* SettingInt(const char* name, int32_t defaultValue) = 0;
    // The current context's game variables and their count, or null.
    virtual int32_t* CurrentVars(uint32_t* count) = 0;
    // Empties the back log and the choices of the current context's presentation state.
    virtual void ClearLogAndChoices() = 0;
};
// Connects the game state (null disconnects it).
void SetGameStateLink(GameStateLink* link);
// The connected game state, or null.
GameStateLink* GetGameStateLink();

// The cell of (kind, index), or null: a kind other than 0 to 2, an alias id that is not
// registered, an index outside the game variables or outside the system values.
int32_t* GetVarPtr(int32_t kind, int32_t index);
// Writes value through GetVarPtr when there is a cell. Returns the cell or null.
int32_t* SetVarValue(int32_t kind, int32_t index, int32_t value);
