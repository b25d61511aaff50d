#include "script/ScriptTables.h"

#include <map>
#include <string>
#include <vector>

#include "script/VarRef.h"

namespace {

std::map<int32_t, std::string>& Aliases() {
    static std::map<int32_t, std::string> table;
    return table;
}

std::map<int32_t, std::string>& BgPictures() {
    static std::map<int32_t, std::string> table;
    return table;
}

std::vector<std::vector<std::pair<int32_t, int32_t>>>& Groups() {
    static std::vector<std::vector<std::pair<int32_t, int32_t>>> groups;
    return groups;
}

struct SysValues {
    bool made = false;
    std::vector<int32_t> values;
};

SysValues& Sys() {
    static SysValues sys;
    return sys;
}

}  // namespace

int32_t* VarAliasTable::Register(int32_t id, const char* name, int32_t initial) {
    if (!name) return nullptr;
    Aliases().emplace(id, name);
    return VarOf(id, initial);
}

const char* VarAliasTable::NameOf(int32_t id) {
    auto it = Aliases().find(id);
    return it == Aliases().end() ? nullptr : it->second.c_str();
}

int32_t* VarAliasTable::VarOf(int32_t id, int32_t defaultValue) {
    const char* name = NameOf(id);
    const GameStateLinks& links = GetGameStateLinks();
    if (!name || !links.settingInt) return nullptr;
    return links.settingInt(name, defaultValue);
}

void VarAliasTable::Clear() { Aliases().clear(); }

void BgPictureTable::Register(int32_t id, const char* name) {
    if (name) BgPictures().emplace(id, name);
}

const char* BgPictureTable::NameOf(int32_t id) {
    auto it = BgPictures().find(id);
    return it == BgPictures().end() ? nullptr : it->second.c_str();
}

void BgPictureTable::Clear() { BgPictures().clear(); }

void PairGroups::Clear() { Groups().clear(); }

void PairGroups::NewGroup() { Groups().emplace_back(); }

void PairGroups::Append(int32_t a, int32_t b) {
    if (Groups().empty()) Groups().emplace_back();
    Groups().back().emplace_back(a, b);
}

int PairGroups::Get(int32_t group, int32_t index, int32_t& a, int32_t& b) {
    auto& groups = Groups();
    uint32_t g = static_cast<uint32_t>(group);
    uint32_t i = static_cast<uint32_t>(index);
    if (g >= groups.size() || i >= groups[g].size()) return 0;
    a = groups[g][i].first;
    b = groups[g][i].second;
    return 1;
}

void SetSysValues(int32_t n, const int32_t* values) {
    SysValues& sys = Sys();
    if (sys.made) return;
    sys.made = true;
    if (n > 0 && values) sys.values.assign(values, values + n);
}

int32_t GetSysValue(int32_t i) {
    const int32_t* cell = GetSysValuePtr(i);
    return cell ? *cell : 0;
}

int32_t* GetSysValuePtr(int32_t i) {
    SysValues& sys = Sys();
    if (i < 0 || static_cast<size_t>(i) >= sys.values.size()) return nullptr;
    return &sys.values[i];
}

void ClearSysValues() {
    Sys().made = false;
    Sys().values.clear();
}

namespace ScriptTables {
void ClearAll() {
    VarAliasTable::Clear();
    BgPictureTable::Clear();
    PairGroups::Clear();
}
}  // namespace ScriptTables
