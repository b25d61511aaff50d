/*
 * Fills and reads the system script's tables, with the static operations reaching their data
 * through Current(). An alias id leads to its value in two steps: id to name in the map here, then
 * name to a cell of the settings behind GameStateLink. System values live in the table's own
 * vector and are handed out as pointers into it, so a pointer must not be kept past Clear.
 * ClearAll leaves the system values alone; ClearSysValues removes those.
 */
#include "script/ScriptTables.h"

#include "script/GameStateLink.h"

namespace {

// The name of id in a table of names, or null.
const char* FindName(const std::map<int32_t, std::string>& names, int32_t id) {
    auto it = names.find(id);
    return it == names.end() ? nullptr : it->second.c_str();
}

}  // namespace

int32_t* VarAliasTable::Register(int32_t id, const char* name, int32_t initial) {
    if (!name) return nullptr;
    // emplace leaves a known id as it is: after (7, "a") a later (7, "b") still means "a", which
    // is why VarOf looks the name up again. The name stays registered even when there is no link
    // and the result is null.
    Current().names_.emplace(id, name);
    return VarOf(id, initial);
}

const char* VarAliasTable::NameOf(int32_t id) { return FindName(Current().names_, id); }

int32_t* VarAliasTable::VarOf(int32_t id, int32_t defaultValue) {
    const char* name = NameOf(id);
    GameStateLink* link = GetGameStateLink();
    if (!name || !link) return nullptr;
    return link->SettingInt(name, defaultValue);
}

void VarAliasTable::Clear() { Current().names_.clear(); }

void BgPictureTable::Register(int32_t id, const char* name) {
    if (name) Current().names_.emplace(id, name);
}

const char* BgPictureTable::NameOf(int32_t id) { return FindName(Current().names_, id); }

void BgPictureTable::Clear() { Current().names_.clear(); }

void PairGroups::Clear() { Current().groups_.clear(); }

void PairGroups::NewGroup() { Current().groups_.emplace_back(); }

void PairGroups::Append(int32_t a, int32_t b) {
    auto& groups = Current().groups_;
    if (groups.empty()) groups.emplace_back();
    groups.back().emplace_back(a, b);
}

int PairGroups::Get(int32_t group, int32_t index, int32_t& a, int32_t& b) {
    const auto& groups = Current().groups_;
    uint32_t g = static_cast<uint32_t>(group);
    uint32_t i = static_cast<uint32_t>(index);
    // The group is tested first because groups[g] may be read only when g is in range.
    if (g >= groups.size() || i >= groups[g].size()) return 0;
    a = groups[g][i].first;
    b = groups[g][i].second;
    return 1;
}

void SysValueTable::Set(int32_t n, const int32_t* values) {
    // The flag, not the vector's size, marks the table as made, so an empty table also blocks
    // later calls until Clear.
    if (made_) return;
    made_ = true;
    if (n > 0 && values) values_.assign(values, values + n);
}

int32_t* SysValueTable::Cell(int32_t i) {
    if (i < 0 || static_cast<size_t>(i) >= values_.size()) return nullptr;
    return &values_[i];
}

void SysValueTable::Clear() {
    made_ = false;
    values_.clear();
}

void SetSysValues(int32_t n, const int32_t* values) { GetSysValueTable().Set(n, values); }

int32_t GetSysValue(int32_t i) {
    const int32_t* cell = GetSysValuePtr(i);
    return cell ? *cell : 0;
}

int32_t* GetSysValuePtr(int32_t i) { return GetSysValueTable().Cell(i); }

void ClearSysValues() { GetSysValueTable().Clear(); }

namespace ScriptTables {
void ClearAll() {
    VarAliasTable::Clear();
    BgPictureTable::Clear();
    PairGroups::Clear();
}
}  // namespace ScriptTables
