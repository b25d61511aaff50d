/*
 * Runs two game contexts side by side, so that a load can be tried on the idle one. Saving goes
 * through the current context's set, which hands the work to its store; loading goes to the set at
 * index 1 - current, and SwapContext then makes that context current and activates it. Both
 * contexts, the current index and the file name text live in the object behind SaveData(), so it
 * must exist before these are used.
 */
#include "gamestate/SaveSet.h"

#include <string>

#include "core/CoreState.h"
#include "core/EngineConstants.h"
#include "core/Helpers.h"
#include "core/Paths.h"
#include "gamestate/AVGZEMManager.h"
#include "gamestate/SaveDataState.h"
#include "gamestate/SaveSlotStore.h"
#include "gamestate/Settings.h"
#include "platform/ErrorLog.h"
#include "script/NovelFileMgrInfo.h"
#include "script/VarRef.h"

namespace {

SaveDataState& Contexts() { return SaveData(); }

std::string& SaveNameText() { return SaveData().saveNameText; }

}  // namespace

SaveSet::SaveSet() { store_.SetKey(kKeyRecord1, sizeof(kKeyRecord1)); }

void SaveSet::Activate() { store_.ActivateAll(); }

void SaveSet::Register(NamedSavable* component, const char* name) { store_.Register(component, name); }

NamedSavable* SaveSet::Find(const char* name) { return store_.Find(name); }

void SaveSet::Unregister(const char* name) { store_.Unregister(name); }

// The store saves and activates in the order of registration, so the script state comes before the
// presentation state. Binding again replaces the entries of the same names. An index of 2 means
// context 0.
void SaveSet::Bind(int i) {
    index_ = i & 1;
    GetNovelFileMgrInfo(index_)->AllocVars();
    store_.Register(GetNovelFileMgrInfo(index_), "NovelFileMgrInfo");
    store_.Register(GetAVGZEMManager(index_), "AVGZEMManager");
}

// Drops both components too but keeps the key; Bind must run again before a save or load reaches
// the context's state.
void SaveSet::Clear() { store_.Clear(); }

int SaveSet::Write(const char* name) {
    StorePickedVars();
    return store_.SaveToFile(JoinPath(ProgramFolder(), name ? name : ""));
}

int SaveSet::Read(const char* name) {
    const std::string path = JoinPath(ProgramFolder(), name ? name : "");
    const int code = store_.LoadFromFile(path);
    // Every file load is asked for (the save list offers no empty slot to load), so a
    // missing file is told as well.
    if (code != SAVE_OK) ReportSaveLoadFailure("save", path, code, "; the running game goes on");
    return code;
}

int SaveSet::SaveToSlot(int slot) { return store_.SaveToSlot(slot); }

// With 10 slots, an empty slot 3 returns SAVE_NO_FILE silently, while slot 10 is logged as
// missing. The store gives the same code for both, so the range is tested here.
int SaveSet::LoadFromSlot(int slot) {
    const int code = store_.LoadFromSlot(slot);
    if (code == SAVE_OK) return code;
    const SaveSlotStore& slots = GetSaveSlotStore();
    // An empty slot is a state the player meets, not a fault; a slot that does not exist
    // is the script's.
    if (slot < 0 || slot >= slots.SlotCount()) {
        platform::LogErrorOnce(SaidErrors(), std::string("slot") + '\0' + std::to_string(slot),
                               "save slot %d: no such slot (there are %d)", slot, slots.SlotCount());
    } else if (code != SAVE_NO_FILE) {
        platform::LogErrorOnce(SaidErrors(),
                               std::string("slot") + '\0' + std::to_string(slot) + '\0' + std::to_string(code),
                               "save slot %d: %s (code %d)", slot, SaveLoadFailureText(code), code);
    }
    return code;
}

void SaveSet::AllocPickedVars() {
    store_.AllocHeaderBlob(static_cast<uint32_t>(GetSaveVarPicks().size() * 4));
}

// Three picks need 12 bytes, and pick 2 goes to offset 8. A blob of the right size is reused, any
// other is replaced. Without picks the blob stays as it is; if memory runs out, the save goes on
// without one.
void SaveSet::StorePickedVars() {
    const std::vector<VarRef>& picks = GetSaveVarPicks();
    if (picks.empty()) return;
    uint32_t size = static_cast<uint32_t>(picks.size() * 4);
    uint8_t* words = store_.HeaderBlobSize() == size ? store_.HeaderBlob() : store_.AllocHeaderBlob(size);
    if (!words) return;
    for (size_t k = 0; k < picks.size(); ++k) {
        const int32_t* cell = GetVarPtr(picks[k].kind, picks[k].index);
        WriteLe32(words + 4 * k, static_cast<uint32_t>(cell ? *cell : 0));
    }
}

int32_t* SaveSet::GetVariables() { return GetNovelFileMgrInfo(index_)->GetVars(); }

SaveSet* GetSaveSet(int i) { return &Contexts().sets[i & 1]; }

NovelFileMgrInfo* GetNovelFileMgrInfo(int i) { return &Contexts().scripts[i & 1]; }

AVGZEMManager* GetAVGZEMManager(int i) { return &Contexts().presentations[i & 1]; }

int GetCurContextIndex() { return Contexts().current; }

void SetCurContextIndex(int i) { Contexts().current = i & 1; }

SaveSet* GetCurSaveSet() { return GetSaveSet(Contexts().current); }

NovelFileMgrInfo* GetCurNovelFileMgrInfo() { return GetNovelFileMgrInfo(Contexts().current); }

AVGZEMManager* GetCurAVGZEMManager() { return GetAVGZEMManager(Contexts().current); }

// For n = 7 the text is save_007.sav; copy it before asking for another name.
const char* GetSaveFileName(int32_t n) {
    SaveNameText() = "save_" + IntToTextFixed(n, 3) + ".sav";
    return SaveNameText().c_str();
}

const char* GetSaveFilePath(int32_t n) {
    std::string name = "save_" + IntToTextFixed(n, 3) + ".sav";
    SaveNameText() = JoinPath(ProgramFolder(), name);
    return SaveNameText().c_str();
}

int SaveCurContext(const char* name) { return GetCurSaveSet()->Write(name); }

int LoadOtherContext(const char* name) { return GetSaveSet(1 - GetCurContextIndex())->Read(name); }

int SaveCurContextToSlot(int slot) { return GetCurSaveSet()->SaveToSlot(slot); }

int LoadOtherContextFromSlot(int slot) {
    return GetSaveSet(1 - GetCurContextIndex())->LoadFromSlot(slot);
}

// The index flips first because GetCurSaveSet follows it; the other way round, the old context
// would be activated. The result of an earlier load is not looked at here, so a caller has to
// check it before swapping.
void SwapContext() {
    SetCurContextIndex(1 - GetCurContextIndex());
    GetCurSaveSet()->Activate();
}
