/*
 * Fills and reads the id tables, pair groups and system values, all of which live in the current
 * ScriptState, so the static methods hold nothing themselves. A setting is reached in two steps:
 * the alias id gives a name, then the game state link gives the cell for that name. The system
 * values follow their own cycle of one SetSysValues per ClearSysValues.
 */
#include "script/ScriptTables.h"

#include <map>
#include <string>
#include <vector>

#include "script/ScriptState.h"
#include "script/VarRef.h"

namespace {

std::map<int32_t, std::string>& Aliases() { return Scripts().aliases; }
std::map<int32_t, std::string>& BgPictures() { return Scripts().bgPictures; }
std::vector<std::vector<std::pair<int32_t, int32_t>>>& Groups() { return Scripts().pairGroups; }

}  // namespace

int32_t* VarAliasTable::Register(int32_t id, const char* name, int32_t initial) {
    if (!name) return nullptr;
    // emplace leaves a known id alone, and VarOf then looks the name up again. After Register(5,
    // "a", 1), a call Register(5, "b", 2) therefore returns the cell of "a".
    Aliases().emplace(id, name);
    return VarOf(id, initial);
}

const char* VarAliasTable::NameOf(int32_t id) {
    auto it = Aliases().find(id);
    // The pointer belongs to the map entry and ends with Clear.
    return it == Aliases().end() ? nullptr : it->second.c_str();
}

int32_t* VarAliasTable::VarOf(int32_t id, int32_t defaultValue) {
    const char* name = NameOf(id);
    GameStateLink* link = GetGameStateLink();
    if (!name || !link) return nullptr;
    return link->SettingInt(name, defaultValue);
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
    // The group is tested first because groups[g] may be read only when it exists. An argument of
    // -1 becomes 4294967295 and fails the same test.
    if (g >= groups.size() || i >= groups[g].size()) return 0;
    a = groups[g][i].first;
    b = groups[g][i].second;
    return 1;
}

void SetSysValues(int32_t n, const int32_t* values) {
    ScriptState& sys = Scripts();
    // The flag, not the vector's size, tells that a table was made, so even an empty table blocks
    // later calls until ClearSysValues.
    if (sys.sysValuesMade) return;
    sys.sysValuesMade = true;
    if (n > 0 && values) sys.sysValues.assign(values, values + n);
}

int32_t GetSysValue(int32_t i) {
    const int32_t* cell = GetSysValuePtr(i);
    return cell ? *cell : 0;
}

int32_t* GetSysValuePtr(int32_t i) {
    std::vector<int32_t>& values = Scripts().sysValues;
    if (i < 0 || static_cast<size_t>(i) >= values.size()) return nullptr;
    return &values[i];
}

void ClearSysValues() {
    Scripts().sysValuesMade = false;
    Scripts().sysValues.clear();
}

namespace ScriptTables {
// Leaves the system values alone; those go only through ClearSysValues.
void ClearAll() {
    VarAliasTable::Clear();
    BgPictureTable::Clear();
    PairGroups::Clear();
}
}  // namespace ScriptTables
