/*
 * Forwards each scene service call to the engine part that does the work: the sound controller,
 * the flag and save functions, the script tables, the cursor or the draw manager. The class holds
 * no state of its own, so results depend on what those parts hold at the time of the call. Scene
 * code reaches these methods through GetSceneServices when nothing else is installed. Calls that
 * need an object which may be absent test for it and do nothing without it.
 */
#include "scene/SceneServices.h"

#include "core/AppServices.h"
#include "core/Helpers.h"
#include "gamestate/SaveSet.h"
#include "gamestate/Settings.h"
#include "graphics/CursorTask.h"
#include "graphics/DrawMgr.h"
#include "scene/SysPartFactory.h"
#include "script/NovelFileMgrInfo.h"
#include "script/ScriptTables.h"
#include "script/VarRef.h"
#include "sound/SoundController.h"

// The controller is looked up again on each call and not kept, so it may come and go between
// calls. Without one, this and the other sound calls are dropped silently, and a script runs on
// without sound.
void EngineSceneServices::OpenBGM(const std::string& name) {
    if (SoundController* sound = GetSoundController()) sound->OpenBGM(name);
}
void EngineSceneServices::PlayBGM() {
    if (SoundController* sound = GetSoundController()) sound->PlayBGM();
}
void EngineSceneServices::StopBGM() {
    if (SoundController* sound = GetSoundController()) sound->StopBGM();
}
void EngineSceneServices::RequestSE(int32_t index) {
    if (SoundController* sound = GetSoundController()) sound->RequestSE(index);
}
void EngineSceneServices::ReleaseAllSE() {
    if (SoundController* sound = GetSoundController()) sound->ReleaseAllSE();
}
void EngineSceneServices::LoadSE(const std::string& name) {
    if (SoundController* sound = GetSoundController()) sound->LoadSE(name);
}
void EngineSceneServices::ReloadSE(int32_t index, const std::string& name) {
    if (SoundController* sound = GetSoundController()) sound->ReloadSE(index, name);
}
void EngineSceneServices::SetVolumeScales(int32_t se, int32_t voice, int32_t bgm) {
    if (SoundController* sound = GetSoundController()) sound->SetVolumeScales(se, voice, bgm);
}
// The leading :: is needed here and in the similar forwards below. Without it the name would find
// this member first, and the method would call itself without end.
int32_t EngineSceneServices::RandomInt(int32_t n) { return ::RandomInt(n); }

void EngineSceneServices::SetReaded(int32_t bit, int32_t on) { ::SetReaded(bit, on); }
int EngineSceneServices::IsReaded(int32_t bit) { return ::IsReaded(bit); }
void EngineSceneServices::SetCGShow(int32_t bit, int32_t on) { ::SetCGShow(bit, on); }
int EngineSceneServices::IsCGShow(int32_t bit) { return ::IsCGShow(bit); }
void EngineSceneServices::SetFlagSetSizes(int32_t readBits, int32_t shownBits) {
    ::SetFlagSetSizes(readBits, shownBits);
}

void EngineSceneServices::ClearSaveVarPicks() { ::ClearSaveVarPicks(); }
void EngineSceneServices::AddSaveVarPick(int32_t kind, int32_t index) { ::AddSaveVarPick(kind, index); }
// With no current save set the request is dropped, and the caller gets no sign of it.
void EngineSceneServices::AllocPickedVars() {
    if (SaveSet* set = GetCurSaveSet()) set->AllocPickedVars();
}
// The name travels as a C string, so it ends at its first zero character. The int result is handed
// back untouched, as in the three calls that follow.
int EngineSceneServices::SaveCurContext(const std::string& name) { return ::SaveCurContext(name.c_str()); }
int EngineSceneServices::LoadOtherContext(const std::string& name) { return ::LoadOtherContext(name.c_str()); }
int EngineSceneServices::SaveCurContextToSlot(int32_t slot) { return ::SaveCurContextToSlot(slot); }
int EngineSceneServices::LoadOtherContextFromSlot(int32_t slot) { return ::LoadOtherContextFromSlot(slot); }
void EngineSceneServices::SwapContext() { ::SwapContext(); }
// The first argument is fixed at 1, so a scene can reach only that one group of variables through
// this call. The result is a pointer to be tested before use, since it can be null.
int32_t* EngineSceneServices::GameVar(int32_t v) { return GetVarPtr(1, v); }
// The file is pushed first and then filled. If there is no manager info, or the push yields no
// file, the story name is dropped and nothing is reported to the caller.
void EngineSceneServices::PushStoryScript(const std::string& name) {
    NovelFileMgrInfo* info = GetCurNovelFileMgrInfo();
    if (!info) return;
    if (NovelFileContext* file = info->PushFile()) file->SetFile(name);
}

void EngineSceneServices::SetSysValues(int32_t n, const int32_t* values) { ::SetSysValues(n, values); }
int32_t EngineSceneServices::GetSysValue(int32_t i) { return ::GetSysValue(i); }
void EngineSceneServices::RegisterBgPicture(int32_t id, const std::string& name) {
    BgPictureTable::Register(id, name.c_str());
}
void EngineSceneServices::ClearPairGroups() { PairGroups::Clear(); }
void EngineSceneServices::AppendPair(int32_t a, int32_t b) { PairGroups::Append(a, b); }
void EngineSceneServices::NewPairGroup() { PairGroups::NewGroup(); }
void EngineSceneServices::RegisterVarAlias(int32_t id, const std::string& name, int32_t initial) {
    VarAliasTable::Register(id, name.c_str(), initial);
}
void EngineSceneServices::ClearVarAliases() { VarAliasTable::Clear(); }
// The second argument is fixed at 0. The caller gets a pointer to the setting itself, so one call
// serves both reading and writing.
int32_t* EngineSceneServices::VarAliasCell(int32_t id) { return VarAliasTable::VarOf(id, 0); }

void EngineSceneServices::SetCursorShape(int32_t shape, int32_t sheet, int32_t cut) {
    ::SetCursorShape(shape, sheet, cut);
}
void EngineSceneServices::SelectCursorShape(int32_t shape) { ::SelectCursorShape(shape); }
void EngineSceneServices::ToggleScreenMode() { ::ToggleScreenMode(); }
void EngineSceneServices::LoadSheetPicture(int32_t sheet, const std::string& name) {
    // The draw manager comes as a reference, so there is no null test as there is for sound; it
    // must exist before a script loads pictures, cuts or labels.
    GetDrawMgr().LoadSheetPicture(sheet, name.c_str());
}
void EngineSceneServices::LoadCutFile(int32_t sheet, const std::string& name) {
    GetDrawMgr().LoadCutFile(sheet, name.c_str());
}
void EngineSceneServices::ClearLabels(int32_t set) { GetDrawMgr().ClearLabels(set); }
void EngineSceneServices::AddLabel(int32_t set, int32_t x, int32_t y, int32_t w, int32_t h, int32_t fontHeight) {
    // The font name is converted to Shift-JIS in a temporary string that lives until the end of
    // this statement, so the pointer is good only during the AddLabel call. The script chooses the
    // height but not the typeface.
    GetDrawMgr().AddLabel(set, x, y, w, h, fontHeight, SjisText("ＭＳ ゴシック").c_str());
}
void EngineSceneServices::SetLabelText(int32_t set, int32_t label, const std::string& text, int r, int g, int b,
                                       int italic, int underline, int strikeout) {
    // The loose arguments are grouped by position into a colour and a style, so their order here
    // must match the fields of those two types.
    GetDrawMgr().SetLabelText(set, label, text.c_str(), {r, g, b}, {italic, underline, strikeout});
}

void EngineSceneServices::CreatePart(ScriptScene& scene, int32_t id, int32_t x, int32_t y, uint32_t recordOffset) {
    CreateSysPart(scene, id, x, y, recordOffset);
}
