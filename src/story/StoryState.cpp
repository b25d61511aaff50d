#include "story/StoryState.h"

#include "scene/SceneState.h"

StoryState::StoryState() {
    scene_ = CurrentScope<SceneState>::Get();
    if (scene_) scene_->installed = &services;
}

StoryState::~StoryState() {
    if (scene_ && scene_->installed == &services) scene_->installed = nullptr;
}
