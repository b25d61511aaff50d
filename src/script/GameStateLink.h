#pragma once

#include <cstdint>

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
