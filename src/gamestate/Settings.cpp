#include "gamestate/Settings.h"

#include "core/EngineConstants.h"
#include "core/Helpers.h"
#include "core/Paths.h"
#include "gamestate/AVGZEMManager.h"
#include "gamestate/SaveDataState.h"
#include "gamestate/SaveSet.h"
#include "gamestate/SaveStore.h"
#include "platform/HostPath.h"
#include "script/NovelFileMgrInfo.h"

namespace {

constexpr const char* kSystemFileName = "cfg.cfg";

std::vector<VarRef>& Picks() { return SaveData().picks; }

NamedBlob* FlagBlob(const FlagSet& set) {
    SaveStore& store = GetSystemStore();
    if (NamedBlob* blob = store.FindBlobItem(set.name)) return blob;
    store.CreateBlob(set.name, set.bytes);
    return store.FindBlobItem(set.name);
}

uint8_t* FlagBytes(const FlagSet& set, uint32_t* size) {
    NamedBlob* blob = FlagBlob(set);
    if (size) *size = blob ? blob->DataSize() : 0;
    return blob ? blob->GetData() : nullptr;
}

void SetFlag(const FlagSet& set, int32_t n, int32_t on) {
    NamedBlob* blob = FlagBlob(set);
    if (!blob) return;
    // A set stored before its declared size grew keeps its bits and takes the new size.
    if (blob->DataSize() < set.bytes) blob->Resize(set.bytes);
    if (n < 0 || static_cast<uint32_t>(n) / 8 >= blob->DataSize()) return;
    uint8_t mask = uint8_t(1u << (n % 8));
    uint8_t* bytes = blob->GetData();
    if (on == 1) {
        bytes[n / 8] |= mask;
    } else {
        bytes[n / 8] &= uint8_t(~mask);
    }
    WriteSystemFile(kSystemFileName);
}

int IsFlag(const FlagSet& set, int32_t n) {
    uint32_t size = 0;
    const uint8_t* bytes = FlagBytes(set, &size);
    if (!bytes || n < 0 || static_cast<uint32_t>(n) / 8 >= size) return 0;
    return (bytes[n / 8] >> (n % 8)) & 1;
}

uint32_t BitCount(int32_t bits) {
    if (bits <= 0) return 0;
    // A set past the save body limit would make every later write of "cfg.cfg" fail.
    return static_cast<uint32_t>(bits) < kMaxFlagSetBits ? static_cast<uint32_t>(bits) : kMaxFlagSetBits;
}

}  // namespace

SaveStore& GetSystemStore() { return SaveData().systemStore; }

int32_t* GetSettingInt(const char* name, int32_t defaultValue) {
    if (!name) return nullptr;
    SaveStore& store = GetSystemStore();
    NamedBlob* blob = store.FindBlobItem(name);
    if (blob && blob->DataSize() >= 4 && blob->GetData())
        return reinterpret_cast<int32_t*>(blob->GetData());
    // Absent, or too short to hold a setting: made again with the default.
    uint8_t* cell = store.CreateBlob(name, 4);
    if (!cell) return nullptr;
    WriteLe32(cell, static_cast<uint32_t>(defaultValue));
    return reinterpret_cast<int32_t*>(cell);
}

const char* GetFontFaceName(int32_t style) {
    static const std::string gothic = SjisText("ＭＳ ゴシック");
    static const std::string mincho = SjisText("ＭＳ 明朝");
    if (style == 0) return gothic.c_str();
    if (style == 1) return mincho.c_str();
    return nullptr;
}

void SetFlagSetSizes(int32_t readBits, int32_t shownBits) {
    SaveData().readed.bits = BitCount(readBits);
    SaveData().readed.bytes = (uint64_t(SaveData().readed.bits) + 7) / 8;
    SaveData().cgShow.bits = BitCount(shownBits);
    SaveData().cgShow.bytes = (uint64_t(SaveData().cgShow.bits) + 7) / 8;
}

uint8_t* GetReadedFlags(uint32_t* size) { return FlagBytes(SaveData().readed, size); }

uint8_t* GetCGShowFlags(uint32_t* size) { return FlagBytes(SaveData().cgShow, size); }

void SetReaded(int32_t n, int32_t on) { SetFlag(SaveData().readed, n, on); }

void SetCGShow(int32_t n, int32_t on) { SetFlag(SaveData().cgShow, n, on); }

int IsReaded(int32_t n) { return IsFlag(SaveData().readed, n); }

int IsCGShow(int32_t n) { return IsFlag(SaveData().cgShow, n); }

int WriteSystemFile(const char* name) {
    // Written at every read line, so in skip mode once a frame: a flush to the disk costs
    // tens of milliseconds there. The replacement stays whole against a killed program;
    // a power loss may bring back an earlier "cfg.cfg". Save files are flushed.
    return GetSystemStore().SaveToFile(JoinPath(ProgramFolder(), name ? name : ""), false);
}

int ReadSystemFile(const char* name) {
    const std::string path = JoinPath(ProgramFolder(), name ? name : "");
    const int code = GetSystemStore().LoadFromFile(path);
    // No file yet is the first run of a game, not a fault.
    if (code != SAVE_OK && (code != SAVE_NO_FILE || platform::IsRegularHostFile(path)))
        ReportSaveLoadFailure("settings", path, code,
                              "; the settings start from their defaults and the file is written anew");
    return code;
}

void ClearSaveVarPicks() { Picks().clear(); }

void AddSaveVarPick(int32_t kind, int32_t index) { Picks().push_back(VarRef{kind, index}); }

const std::vector<VarRef>& GetSaveVarPicks() { return Picks(); }

void InitSaveData() {
    GetSystemStore().SetKey(kKeyRecord1, sizeof(kKeyRecord1));
    SetCurContextIndex(0);
    ReadSystemFile(kSystemFileName);
    GetSaveSet(0)->Bind(0);
    GetSaveSet(1)->Bind(1);
    GetNovelFileMgrInfo(0)->BindVars();
}

void TermSaveData() {
    ClearSaveVarPicks();
    GetSystemStore().Clear();
    GetSaveSet(0)->Clear();
    GetSaveSet(1)->Clear();
}
