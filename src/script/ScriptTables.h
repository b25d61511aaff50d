#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The tables that the system script fills: setting names by alias id, background pictures
// by id, groups of number pairs and the system values. The engine keeps one of each; the
// static operations and the free functions act on the current engine's.

// Alias id -> name of a 4-byte setting of the settings store. The first name of an id stays.
class VarAliasTable {
public:
    // Enters id -> name unless the id is known, then returns VarOf(id, initial): the
    // setting exists from then on, keeping a stored value. Null for a null name.
    static int32_t* Register(int32_t id, const char* name, int32_t initial);
    // The name of id, or null when it is not registered.
    static const char* NameOf(int32_t id);
    // The cell of the setting NameOf(id), created with the default when absent; null for
    // an id that is not registered.
    static int32_t* VarOf(int32_t id, int32_t defaultValue);
    // Empties the map; the settings stay.
    static void Clear();

private:
    static VarAliasTable& Current();

    std::map<int32_t, std::string> names_;
};

// Id -> picture file name; the first registration of an id stays.
class BgPictureTable {
public:
    static void Register(int32_t id, const char* name);
    // The file name, or null.
    static const char* NameOf(int32_t id);
    static void Clear();

private:
    static BgPictureTable& Current();

    std::map<int32_t, std::string> names_;
};

// Groups of (a, b) pairs in order.
class PairGroups {
public:
    // Deletes every group.
    static void Clear();
    // Appends an empty group.
    static void NewGroup();
    // Appends (a, b) to the last group; with no group yet, one is made first.
    static void Append(int32_t a, int32_t b);
    // 1 with the pair when group and index (taken as unsigned) name one, else 0 with the
    // outputs untouched.
    static int Get(int32_t group, int32_t index, int32_t& a, int32_t& b);

private:
    static PairGroups& Current();

    std::vector<std::vector<std::pair<int32_t, int32_t>>> groups_;
};

// The system values: made once by Set, kept until Clear.
class SysValueTable {
public:
    // When no table exists, makes one of n values copied from values (n <= 0 or a null
    // array give an empty table); otherwise does nothing.
    void Set(int32_t n, const int32_t* values);
    // The cell of value i, or null when i is not in 0 to count - 1 (also while no table exists).
    int32_t* Cell(int32_t i);
    // Removes the table; the next Set makes a new one.
    void Clear();

private:
    bool made_ = false;
    std::vector<int32_t> values_;
};

// The current engine's system values.
SysValueTable& GetSysValueTable();

// SysValueTable::Set on the current engine's values.
void SetSysValues(int32_t n, const int32_t* values);
// System value i, or 0 when i is not in 0 to count - 1 (also while no table exists).
int32_t GetSysValue(int32_t i);
// The cell of system value i, or null.
int32_t* GetSysValuePtr(int32_t i);
// Removes the table (the root task's end); the next SetSysValues makes a new one.
void ClearSysValues();

namespace ScriptTables {
// Empties the alias table, the background picture table and the pair groups.
void ClearAll();
}  // namespace ScriptTables
