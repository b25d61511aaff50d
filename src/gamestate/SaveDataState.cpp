/*
 * Ties the game state to the script and sound layers: the constructor stores this object in both,
 * and they then reach settings, variables and the log through the overrides here. The destructor
 * dereferences the same two pointers, so those states must outlive this one.
 */
#include "gamestate/SaveDataState.h"

#include "gamestate/SaveSet.h"
#include "script/ScriptState.h"

SaveDataState::SaveDataState() {
    script_ = CurrentScope<ScriptState>::Get();
    if (script_) script_->gameState = this;
    sound_ = CurrentScope<SoundState>::Get();
    if (sound_) sound_->settings = this;
}

SaveDataState::~SaveDataState() {
    // The link is cut when it still points here; a newer state that has replaced it stays
    // connected.
    if (script_ && script_->gameState == this) script_->gameState = nullptr;
    if (sound_ && sound_->settings == this) sound_->settings = nullptr;
}

int32_t* SaveDataState::SettingInt(const char* name, int32_t defaultValue) {
    return GetSettingInt(name, defaultValue);
}

int32_t* SaveDataState::CurrentVars(uint32_t* count) {
    NovelFileMgrInfo* info = GetCurNovelFileMgrInfo();
    *count = info->GetVarsCount();
    return info->GetVars();
}

void SaveDataState::ClearLogAndChoices() { GetCurAVGZEMManager()->ClearLogAndChoices(); }

int32_t SaveDataState::GetVolumeSetting(const char* name) {
    int32_t* cell = GetSettingInt(name, 0);
    return cell ? *cell : 0;
}
