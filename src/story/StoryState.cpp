/*
 * Ties the story services' installation in the scene state to this object's lifetime, and resolves
 * the part lookups through the current story state.
 */
#include "story/StoryState.h"

#include <cstdlib>

#include "scene/SceneState.h"

StoryState::StoryState() {
    scene_ = CurrentScope<SceneState>::Get();
    if (scene_) scene_->installed = &services;
    lineMarks.Open(std::getenv("TSUZURI_LINE_MARKS"));
}

StoryState::~StoryState() {
    // Services that another object installed since then stay in place.
    if (scene_ && scene_->installed == &services) scene_->installed = nullptr;
}

StorySettings& GetStorySettings() { return Story().settings; }

KinsokuBreaker* GetKinsokuBreaker() { return Story().breaker.GetInstance(); }

StoryClock& GetStoryClock() { return Story().clock; }

LineMarkLog& GetLineMarkLog() { return Story().lineMarks; }
