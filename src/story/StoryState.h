#pragma once

// What the story screen keeps once per engine: the settings the system script fills, the
// line breaker, the clock of the voice waits, the line-mark log and the services the scenes
// reach the story screen through, which it installs over the engine's own while it lives.
// The engine object owns one; Story() is the current one. The lookups of its parts
// (GetStorySettings, GetKinsokuBreaker, GetStoryClock, GetLineMarkLog) are defined with it.

#include "core/CurrentScope.h"
#include "story/KinsokuBreaker.h"
#include "story/LineMarkLog.h"
#include "story/StoryClock.h"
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
    StoryClock clock;
    // The lines' time marks, to the file that TSUZURI_LINE_MARKS names (read once, here).
    LineMarkLog lineMarks;

private:
    SceneState* scene_ = nullptr;
};

inline StoryState& Story() { return CurrentScope<StoryState>::Require("story state"); }
