#include "gamestate/SaveSet.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "core/Paths.h"
#include "gamestate/AVGZEMManager.h"
#include "gamestate/SaveSlotStore.h"
#include "gamestate/Settings.h"
#include "script/NovelFileMgrInfo.h"
#include "script/ScriptTables.h"
#include "script/VarRef.h"
#include "support/RecordingPresentationSinks.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"
#include "tsuzuri-tool/Assembler.h"
#include "writers/MapFileWriter.h"
#include "SaveTestUtil.h"

namespace {

class SaveSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetContexts();
        NovelFileMgrInfo::SetVarCount(512);
        TermSaveData();
        InitSaveData();
        // Ten slots make 0 to 9 valid, and the slot test uses 10 as the first index out of range.
        InitSaveSlots(10);
    }
    void TearDown() override {
        TermSaveData();
        InitSaveSlots(0);
        // The contexts are the program's: later tests find them as a fresh start leaves them.
        ResetContexts();
    }
    static void ResetContexts() {
        for (int i = 0; i < 2; ++i) {
            GetNovelFileMgrInfo(i)->ClearStack();
            *GetAVGZEMManager(i) = AVGZEMManager();
        }
        SetCurContextIndex(0);
    }
    // Picks the context by index, whichever one is current. GetVarPtr goes by the current context
    // instead, and its first argument does not select one, so Var(1, 5) and *GetVarPtr(1, 5) can
    // differ.
    static int32_t& Var(int context, int i) { return GetNovelFileMgrInfo(context)->GetVars()[i]; }
    // The picked words of a save file, read as the save list does.
    Bytes HeaderOf(const char* name) {
        SaveStore list;
        // This is not the key the saves are written with. The header can be read whatever the key
        // is, but a store with no key at all refuses with code 1.
        list.SetKey(kKeyRecord2, sizeof(kKeyRecord2));
        EXPECT_EQ(list.ReadHeaderFromFile(JoinPath(ProgramFolder(), name)), 0);
        return Bytes(list.HeaderBlob(), list.HeaderBlob() + list.HeaderBlobSize());
    }

    TempDir dir;
    ScopedProgramFolder folder{dir};
};

TEST_F(SaveSetTest, SaveFileNames) {
    EXPECT_STREQ(GetSaveFileName(7), "save_007.sav");
    EXPECT_STREQ(GetSaveFileName(0), "save_000.sav");
    EXPECT_EQ(std::string(GetSaveFilePath(12)), ProgramFolder() + "save_012.sav");
}

TEST_F(SaveSetTest, LoadFillsTheOtherContextAndSwapMakesItCurrent) {
    ASSERT_EQ(GetCurContextIndex(), 0);
    Var(0, 5) = 123;
    GetAVGZEMManager(0)->SetVoiceBase(9);
    GetAVGZEMManager(0)->AddLogEntry(1, 2, 3);
    ASSERT_EQ(SaveCurContext(GetSaveFileName(7)), 0);
    EXPECT_TRUE(dir.Exists("save_007.sav"));

    Var(0, 5) = 1;
    ASSERT_EQ(LoadOtherContext("save_007.sav"), 0);
    EXPECT_EQ(Var(0, 5), 1) << "the running game is untouched";
    EXPECT_EQ(Var(1, 5), 123);
    EXPECT_EQ(GetAVGZEMManager(1)->GetVoiceBase(), 9);
    EXPECT_EQ(GetAVGZEMManager(1)->GetLogCount(), 1);
    EXPECT_EQ(*GetVarPtr(1, 5), 1);

    SwapContext();
    EXPECT_EQ(GetCurContextIndex(), 1);
    EXPECT_EQ(GetCurAVGZEMManager(), GetAVGZEMManager(1));
    EXPECT_EQ(*GetVarPtr(1, 5), 123);
    SwapContext();
    EXPECT_EQ(*GetVarPtr(1, 5), 1);
}

// Saves and "cfg.cfg" hold names inside the game, never its folder: the same game written
// from a plain folder and from one whose name Shift-JIS cannot write gives the same bytes,
// and each folder loads back what it wrote.
TEST_F(SaveSetTest, SavesAndSettingsAreTheSameBytesInAnyFolder) {
    Var(0, 5) = 123;
    AddSaveVarPick(1, 5);
    GetCurSaveSet()->AllocPickedVars();
    GetAVGZEMManager(0)->AddLogEntry(1, 2, 3);
    GetAVGZEMManager(0)->RecordLoad(3, 0, "bgm\\\x8B\xC8.ogg");  // "bgm\曲.ogg"
    *GetSettingInt("BGMVolume", 0) = 70;
    SetFlagSetSizes(16, 16);
    TempDir plain;
    NonShiftJisTempDir other;
    for (const std::string& folder : {plain.HostPath(), other.HostPath()}) {
        SCOPED_TRACE(folder);
        ScopedProgramFolder scope(folder);
        ASSERT_EQ(SaveCurContext(GetSaveFileName(7)), 0);
        SetReaded(9, 1);  // writes "cfg.cfg" at once
        Var(1, 5) = 0;
        ASSERT_EQ(LoadOtherContext(GetSaveFileName(7)), 0);
        EXPECT_EQ(Var(1, 5), 123);
        EXPECT_EQ(HeaderOf(GetSaveFileName(7)), (Bytes{123, 0, 0, 0}));
    }
    for (const char* name : {"save_007.sav", "cfg.cfg"}) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(plain.Read(name).empty());
        EXPECT_EQ(other.Dir().Read(name), plain.Read(name));
    }
}

TEST_F(SaveSetTest, PickedVariablesGoIntoFileHeadersOnly) {
    Var(0, 5) = 123;
    AddSaveVarPick(1, 5);
    AddSaveVarPick(9, 0);   // names no variable
    AddSaveVarPick(1, 512); // past the variables
    GetCurSaveSet()->AllocPickedVars();
    ASSERT_EQ(SaveCurContext("save_001.sav"), 0);
    // Three picks give three 4-byte words in the order they were added. The two that match no
    // variable keep their place as zero, so the header reads 123, 0, 0.
    Bytes want(12, 0);
    PutU32At(want, 0, 123);
    EXPECT_EQ(HeaderOf("save_001.sav"), want);

    // A slot carries the header of the last file save, not the new value.
    Var(0, 5) = 456;
    ASSERT_EQ(SaveCurContextToSlot(2), 0);
    ASSERT_EQ(LoadOtherContextFromSlot(2), 0);
    SaveStore& other = GetSaveSet(1)->Store();
    EXPECT_EQ(Bytes(other.HeaderBlob(), other.HeaderBlob() + other.HeaderBlobSize()), want);
    EXPECT_EQ(Var(1, 5), 456);
}

TEST_F(SaveSetTest, RefusedLoadsChangeNeitherContext) {
    Var(0, 5) = 7;
    GetAVGZEMManager(0)->SetMenuName(3);
    ASSERT_EQ(SaveCurContext("good.sav"), 0);
    Var(1, 5) = 99;
    GetAVGZEMManager(1)->SetMenuName(44);

    // Saved with another key.
    SaveStore foreign;
    foreign.SetKey(kKeyRecord2, sizeof(kKeyRecord2));
    foreign.Register(GetNovelFileMgrInfo(0), "NovelFileMgrInfo");
    ASSERT_EQ(foreign.SaveToFile(JoinPath(ProgramFolder(), "foreign.sav")), 0);
    // A good presentation state next to a script state that does not add up.
    SaveStore half;
    half.SetKey(kKeyRecord1, sizeof(kKeyRecord1));
    half.CreateBlob("NovelFileMgrInfo", 3);
    half.Register(GetAVGZEMManager(0), "AVGZEMManager");
    ASSERT_EQ(half.SaveToFile(JoinPath(ProgramFolder(), "half.sav")), 0);
    dir.Write("garbage.sav", std::string("not a save at all, not even close to one"));
    // A story file that this game does not have, as in a save of another game.
    CodeImage story;
    story.code = {0};
    dir.Write("other.bin", WriteCodeFile(story));
    ASSERT_EQ(GetNovelFileMgrInfo(0)->PushFile()->SetFile("other.bin"), 1);
    ASSERT_EQ(SaveCurContext("other.sav"), 0);
    GetNovelFileMgrInfo(0)->PopFile();
    std::remove((dir.HostPath() + "other.bin").c_str());

    // Each says on stderr once which file and why.
    struct Case {
        const char* file;
        int want;
        const char* why;
        const char* before = "";  // what the loaders below the save said first
    };
    const Case cases[] = {
        {"missing.sav", 2, "not found (code 2)"},
        {"foreign.sav", 6, "the stored key does not match (a save of another game or build) (code 6)"},
        {"half.sav", 9, "the packed body does not unpack, or does not hold a whole save (code 9)"},
        {"garbage.sav", 4, "not a save image (wrong magic, or a header that does not fit the file) (code 4)"},
        {"other.sav", 9, "the packed body does not unpack, or does not hold a whole save (code 9)",
         "tsuzuri: script other.bin: not found (in no archive and no loose file)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadOtherContext(c.file), c.want);
        EXPECT_EQ(LoadOtherContext(c.file), c.want);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(c.before) + "tsuzuri: save " + dir.HostPath() +
                                                              c.file + ": " + c.why + "; the running game goes on\n");
        EXPECT_EQ(Var(1, 5), 99);
        EXPECT_EQ(GetAVGZEMManager(1)->GetMenuName(), 44);
        EXPECT_EQ(Var(0, 5), 7);
        EXPECT_EQ(GetAVGZEMManager(0)->GetMenuName(), 3);
    }
}

TEST_F(SaveSetTest, Slots) {
    // An empty slot is no fault; one that does not exist is the script's, told once.
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadOtherContextFromSlot(4), 2) << "never saved";
    EXPECT_EQ(SaveCurContextToSlot(10), 4);
    EXPECT_EQ(LoadOtherContextFromSlot(10), 2);
    EXPECT_EQ(LoadOtherContextFromSlot(10), 2);
    EXPECT_EQ(LoadOtherContextFromSlot(-1), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tsuzuri: save slot 10: no such slot (there are 10)\n"
              "tsuzuri: save slot -1: no such slot (there are 10)\n");

    Var(0, 1) = 10;
    ASSERT_EQ(SaveCurContextToSlot(4), 0);
    Var(0, 1) = 20;
    ASSERT_EQ(SaveCurContextToSlot(5), 0);
    const uint8_t* image4 = GetSaveSlotStore().GetData(4);
    ASSERT_NE(image4, nullptr);

    // Two loads before a swap: the second replaces the first; a slot reads any number of times.
    ASSERT_EQ(LoadOtherContextFromSlot(4), 0);
    ASSERT_EQ(LoadOtherContextFromSlot(5), 0);
    EXPECT_EQ(Var(1, 1), 20);
    ASSERT_EQ(LoadOtherContextFromSlot(4), 0);
    EXPECT_EQ(Var(1, 1), 10);

    // Saving over a slot replaces its image.
    Var(0, 1) = 30;
    ASSERT_EQ(SaveCurContextToSlot(4), 0);
    ASSERT_EQ(LoadOtherContextFromSlot(4), 0);
    EXPECT_EQ(Var(1, 1), 30);
}

struct ScopedBgTable {
    // Clears the program-wide table on each way out of the test, including the early return of a
    // failed ASSERT.
    ~ScopedBgTable() { BgPictureTable::Clear(); }
};

TEST_F(SaveSetTest, SwapReplaysTheSavedPresentationOnly) {
    using Load = RecordingPresentationSinks::Load;
    ScopedBgTable bgTable;
    RecordingPresentationSinks draw0, draw1;
    ScopedPresentationSinks use0(*GetAVGZEMManager(0), draw0);
    ScopedPresentationSinks use1(*GetAVGZEMManager(1), draw1);
    dir.Write("saved.atb", writers::MapFile(1, 1, {{5}}));
    dir.Write("stale.atb", writers::MapFile(1, 1, {{9}}));
    BgPictureTable::Register(2, "bg02.png");
    BgPictureTable::Register(4, "bg04.png");

    // The running game at the time of the save.
    AVGZEMManager& running = *GetAVGZEMManager(0);
    ASSERT_EQ(running.LoadByKind(1, 0, "saved_c0.png"), 1);
    running.RecordLoad(1, 0, "saved_c0.png");
    running.RecordLoad(3, 0, "saved.ogg");
    running.RecordLoad(4, 0, "saved.atb");
    ASSERT_EQ(running.LoadBackground(2), 1);
    ASSERT_EQ(SaveCurContext("save_003.sav"), 0);
    // It plays on after the save.
    running.RecordLoad(1, 1, "later.png");
    running.SetBackground(4, 0);

    // What the other context held before the load.
    AVGZEMManager& other = *GetAVGZEMManager(1);
    ASSERT_EQ(other.LoadByKind(4, 0, "stale.atb"), 1);
    other.RecordLoad(1, 3, "stale.png");
    other.RecordLoad(2, 0, "stale_bg.png");
    other.RecordLoad(4, 0, "stale.atb");

    draw0.loads.clear();
    draw1.loads.clear();
    ASSERT_EQ(LoadOtherContext("save_003.sav"), 0);
    EXPECT_TRUE(draw1.loads.empty()) << "a load draws nothing";
    EXPECT_EQ(other.GetMapAttr(0, 0), 9) << "a load keeps the grid";

    SwapContext();
    ASSERT_EQ(GetCurAVGZEMManager(), &other);
    const std::vector<Load> want = {{7, "saved_c0.png"}, {-1, ProgramFolder() + "saved.ogg"}, {6, "bg02.png"}};
    EXPECT_EQ(draw1.loads, want);
    EXPECT_EQ(other.GetMapAttr(0, 0), 5);
    EXPECT_EQ(other.State().bgPictureId, 2);
    EXPECT_TRUE(draw0.loads.empty()) << "the context left behind is not touched";

    // Swapping back replays the game that ran on.
    SwapContext();
    EXPECT_EQ(draw0.loads, (std::vector<Load>{{7, "saved_c0.png"},
                                              {8, "later.png"},
                                              {-1, ProgramFolder() + "saved.ogg"},
                                              {6, "bg04.png"}}));
}

}  // namespace
