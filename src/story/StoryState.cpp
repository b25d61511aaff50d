#include "story/StoryState.h"

#include "scene/SceneState.h"
#include "script/ScriptState.h"
#include "story/AVGMessageWindow.h"

StoryState::StoryState() {
    if (CurrentScope<ScriptState>::Get()) RegisterStoryOpcodes();
    scene_ = CurrentScope<SceneState>::Get();
    if (scene_) scene_->installed = &services;
}

StoryState::~StoryState() {
    if (scene_ && scene_->installed == &services) scene_->installed = nullptr;
}
