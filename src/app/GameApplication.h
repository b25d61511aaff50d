#pragma once

#include "app/GameSystems.h"
#include "core/AppFrame.h"
#include "core/AppWindow.h"

// The game: its start-up, its frame and its end on top of the application shell.
class GameApplication : public AppFrame {
public:
    // Also clears the held-keys mask.
    GameApplication(platform::Host& host, GameSystems& systems);

    // Every start-up step in order; a failing step records the fatal error and stops here.
    void Init() override;
    // The subsystems' end, then the base Term.
    void Term() override;
    // One frame. 0, or the negative result of BeginFrame (nothing was drawn).
    int Frame() override;

    int MainCamera() const { return mainCamera_; }

private:
    GameSystems& systems_;
    KeyHandler keyHandler_;
    int mainCamera_ = -1;
};
