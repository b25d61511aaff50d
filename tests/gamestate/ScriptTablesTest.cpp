/*
 * Exercises the tables a script fills by number (setting aliases, background pictures, system
 * values and pair groups) and the variable lookup that chooses its source by kind. The tables are
 * shared globals, so the fixture empties them before and after a test and restarts the save data
 * with them. An alias leads to an integer cell in the system store, so a write through a table
 * pointer also shows up in GetSettingInt under the same name.
 */
#include "script/ScriptTables.h"

#include <gtest/gtest.h>

#include "gamestate/SaveSet.h"
#include "gamestate/SaveStore.h"
#include "gamestate/Settings.h"
#include "script/NovelFileMgrInfo.h"
#include "script/VarRef.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"

namespace {

class ScriptTablesTest : public ::testing::Test {
protected:
    // With 512 variables, index 511 is the last one that resolves and 512 the first that gives
    // null; VariableReferencesByKind tests both sides of that edge.
    void SetUp() override {
        NovelFileMgrInfo::SetVarCount(512);
        TermSaveData();
        InitSaveData();
        ScriptTables::ClearAll();
        ClearSysValues();
    }
    void TearDown() override {
        ScriptTables::ClearAll();
        ClearSysValues();
        TermSaveData();
    }

    TempDir dir;
    ScopedProgramFolder folder{dir};
};

TEST_F(ScriptTablesTest, FirstRegistrationWins) {
    int32_t* first = VarAliasTable::Register(3, "AlwaysSkip", 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*first, 1);
    *first = 5;
    EXPECT_EQ(VarAliasTable::Register(3, "Other", 9), first) << "the second name changes nothing";
    EXPECT_STREQ(VarAliasTable::NameOf(3), "AlwaysSkip");
    // The refused registration must not create its setting either, so the store has no blob under
    // the second name.
    EXPECT_EQ(GetSystemStore().FindBlob("Other"), nullptr);

    *GetSettingInt("Stored", 0) = 42;
    EXPECT_EQ(*VarAliasTable::Register(4, "Stored", 7), 42) << "a stored setting keeps its value";
    EXPECT_EQ(VarAliasTable::NameOf(5), nullptr);
    EXPECT_EQ(VarAliasTable::VarOf(5, 0), nullptr);

    BgPictureTable::Register(1, "bg01.png");
    BgPictureTable::Register(1, "bg02.png");
    EXPECT_STREQ(BgPictureTable::NameOf(1), "bg01.png");
    EXPECT_EQ(BgPictureTable::NameOf(2), nullptr);

    // Clearing drops the numbers and names but not the cells: the 5 written through the first
    // pointer is still in the store.
    ScriptTables::ClearAll();
    EXPECT_EQ(VarAliasTable::NameOf(3), nullptr);
    EXPECT_EQ(BgPictureTable::NameOf(1), nullptr);
    EXPECT_EQ(*GetSettingInt("AlwaysSkip", 0), 5) << "the settings stay";
}

TEST_F(ScriptTablesTest, VariableReferencesByKind) {
    VarAliasTable::Register(7, "MsgSpeed", 2);
    const int32_t sys[] = {10, 20, 30};
    SetSysValues(3, sys);
    const int32_t other[] = {99};
    SetSysValues(1, other);

    EXPECT_EQ(*GetVarPtr(0, 7), 2);
    EXPECT_EQ(GetVarPtr(0, 7), GetSettingInt("MsgSpeed", 0));
    SetVarValue(1, 511, 8);
    EXPECT_EQ(GetCurNovelFileMgrInfo()->GetVars()[511], 8);
    // Index 2 lies past the one-entry second table, so getting 30 shows that the first three-entry
    // table is still in use.
    EXPECT_EQ(*GetVarPtr(2, 2), 30) << "a second table changes nothing";
    EXPECT_EQ(GetSysValue(3), 0);
    EXPECT_EQ(GetSysValue(-1), 0);

    struct Case {
        const char* name;
        int32_t kind, index;
    };
    const Case none[] = {
        {"alias not registered", 0, 8}, {"variable past the end", 1, 512}, {"negative variable", 1, -1},
        {"system value past the end", 2, 3}, {"kind 3", 3, 0}, {"kind -1", -1, 0},
    };
    for (const Case& c : none) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetVarPtr(c.kind, c.index), nullptr);
        EXPECT_EQ(SetVarValue(c.kind, c.index, 1), nullptr);
    }
    ClearSysValues();
    EXPECT_EQ(GetSysValue(0), 0) << "no table";
}

TEST_F(ScriptTablesTest, PairGroups) {
    int32_t a = -1, b = -1;
    EXPECT_EQ(PairGroups::Get(0, 0, a, b), 0);
    PairGroups::NewGroup();
    PairGroups::Append(1, 2);
    PairGroups::NewGroup();
    PairGroups::Append(3, 4);
    PairGroups::Append(5, 6);
    ASSERT_EQ(PairGroups::Get(1, 1, a, b), 1);
    // Packing both outputs into one number checks their order too: 5 and 6 give 56, while swapped
    // outputs would give 65.
    EXPECT_EQ(a * 10 + b, 56);
    a = b = -1;
    // Group 0 holds one pair, so pair 1 is past its end; group 2 is past the two groups made
    // above.
    EXPECT_EQ(PairGroups::Get(0, 1, a, b), 0);
    EXPECT_EQ(PairGroups::Get(2, 0, a, b), 0);
    EXPECT_EQ(PairGroups::Get(-1, 0, a, b), 0);
    EXPECT_EQ(a + b, -2) << "outputs untouched";
}

}  // namespace
