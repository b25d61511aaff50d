#pragma once

// What the story screen keeps once per engine: the settings the system script fills, the
// line breaker and the services the scenes reach the story screen through, which it
// installs over the engine's own while it lives. The engine object owns one; Story() is the
// current one.

#include <cstdint>
#include <functional>

#include "core/CurrentScope.h"
#include "story/KinsokuBreaker.h"
#include "story/LineMarkLog.h"
#include "story/StorySceneServices.h"
#include "story/StorySettings.h"

class SceneState;

class StoryState {
public:
    StoryState();
    ~StoryState();
    StoryState(const StoryState&) = delete;
    StoryState& operator=(const StoryState&) = delete;

private:
    CurrentScope<StoryState> scope_{this};

public:
    StorySettings settings;
    KinsokuBreakerHolder breaker;
    StorySceneServices services;
    // The millisecond clock of voice waits; the system clock when empty (a test sets its own).
    std::function<uint32_t()> clock;
    // The lines' time marks, to the file that TSUZURI_LINE_MARKS names (read once, here).
    LineMarkLog lineMarks;

private:
    SceneState* scene_ = nullptr;
};

inline StoryState& Story() { return CurrentScope<StoryState>::Require("story state"); }
