#pragma once

#include <cstdint>

#include "script/GameStateLink.h"

// A variable named by (kind, index): kind 0 the named setting whose name VarAliasTable
// gives for the alias id index, 1 a game variable of the current context, 2 a system value.
struct VarRef {
    int32_t kind = 0;
    int32_t index = 0;
};

// The cell of (kind, index), or null: a kind other than 0 to 2, an alias id that is not
// registered, an index outside the game variables or outside the system values.
int32_t* GetVarPtr(int32_t kind, int32_t index);
// Writes value through GetVarPtr when there is a cell. Returns the cell or null.
int32_t* SetVarValue(int32_t kind, int32_t index, int32_t value);
