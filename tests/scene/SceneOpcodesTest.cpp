/*
 * Runs small scene scripts and compares the recorded outside calls, the script position, the stack
 * and the scene's fields with what is expected. A table describes single opcodes; its test builds
 * a code file from each row, runs it in a scene of its own, and at the end checks that no opcode
 * lacks a row. A recorder stands in for the outside functions there, with values chosen so that a
 * wrong operand or index shows in the log. Two tests fill the program's own system value table and
 * so clear it before and after. The save tests take the recorder out and use files in the
 * temporary folder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneTestSupport.h"
#include "gamestate/SaveSet.h"
#include "gamestate/Settings.h"
#include "scene/SceneOpcodes.h"
#include "script/NovelFileMgrInfo.h"
#include "script/ScriptTables.h"

namespace {

// Word 40 lies past the operands and the 'K' block, so a jump there meets a word that nothing else
// has written.
constexpr int32_t kLabel = 160;       // byte offset of the word 0 that jumps land on
// Words 30 to 32, clear of the longest operand list, the seven words of 'X'.
constexpr int32_t kBlock = 30 * 4;    // three words 100, 101, 102 for 'K'
// The size decides which 'K' blocks fit: 3 words from word 30 end at 33, but 40 words would end at
// 70, past these 48, and that row expects no SetSysValues.
constexpr uint32_t kCodeWords = 48;

// One run of one opcode: what the script holds, and the state and calls it must leave behind. An
// opcode has several rows where its edge cases differ.
struct Row {
    char op;
    std::vector<int32_t> operands;
    std::vector<int32_t> pushes;  // on the stack before the run, bottom first
    // True where the run must go on at kLabel instead of after the operands; for the save and load
    // opcodes that is the failure branch.
    bool jumps;
    std::vector<int32_t> stack;   // the stack after the run, bottom first
    // The recorded calls in order, joined by "; ", or empty where none is expected.
    const char* log;
    // What the recorder returns from a save or load. With 0 the script goes on; the rows with 2
    // and 6 expect the jump.
    int saveResult = 0;
};

// Strings 0 to 3 are "zero", "one", "two", "three". Bit 7 reads as set; game variable 3
// holds 5, 4 holds 1000, 6 holds -1; 8 and above name nothing; alias 5 holds 42.
const Row kRows[] = {
    {'4', {2}, {}, false, {}, ""},
    {'5', {}, {9}, false, {}, ""},
    {'6', {2}, {}, false, {}, "OpenBGM two"},
    {'7', {}, {}, false, {}, "PlayBGM"},
    {'8', {}, {}, false, {}, "StopBGM"},
    {'9', {4}, {}, false, {}, ""},
    {':', {4}, {}, false, {}, "RequestSE 4"},
    {';', {10, 6}, {}, false, {15}, "RandomInt 6"},
    {'<', {64}, {}, false, {}, ""},
    {'=', {3}, {}, false, {}, "SetReaded 3 1"},
    {'>', {3}, {}, false, {}, "SetReaded 3 0"},
    {'?', {7, kLabel}, {}, true, {}, "IsReaded 7"},
    {'@', {7, kLabel}, {}, false, {}, "IsReaded 7"},
    {'A', {3}, {}, false, {}, "SetCGShow 3 1"},
    {'B', {3}, {}, false, {}, "SetCGShow 3 0"},
    {'C', {8, kLabel}, {}, false, {}, "IsCGShow 8"},
    {'D', {8, kLabel}, {}, true, {}, "IsCGShow 8"},
    {'E', {2, 5, 6}, {}, false, {}, "CreateStoryWindow; Start 5 6; PushStoryScript two"},
    {'F', {5, 6}, {3}, false, {}, "CreateStoryWindow; Start 5 6; PushStoryScript three"},
    {'G', {2, 3}, {}, false, {}, "pause; hide"},
    {'H', {}, {}, false, {}, "ClearSaveVarPicks"},
    {'I', {1, 9}, {}, false, {}, "AddSaveVarPick 1 9"},
    {'J', {}, {}, false, {}, "AllocPickedVars"},
    {'K', {3, kBlock + 1}, {}, false, {},
     "SetSysValues 3 100; SelectCursorShape 0; SetChoiceBoxCut 0 33 34; SetChoiceBoxCut 1 35 36; "
     "SetBreakerWidth 28 29; SetVolumeScales 48 49 50; SetVoiceExtension one"},
    {'K', {40, kBlock}, {}, false, {},
     "SelectCursorShape 0; SetChoiceBoxCut 0 33 34; SetChoiceBoxCut 1 35 36; SetBreakerWidth 28 29; "
     "SetVolumeScales 48 49 50; SetVoiceExtension one"},
    {'K', {0, kBlock}, {}, false, {},
     "SetSysValues 0; SelectCursorShape 0; SetChoiceBoxCut 0 33 34; SetChoiceBoxCut 1 35 36; "
     "SetBreakerWidth 28 29; SetVolumeScales 48 49 50; SetVoiceExtension one"},
    {'K', {-3, 1 << 30}, {}, false, {},
     "SetSysValues -3; SelectCursorShape 0; SetChoiceBoxCut 0 33 34; SetChoiceBoxCut 1 35 36; "
     "SetBreakerWidth 28 29; SetVolumeScales 48 49 50; SetVoiceExtension one"},
    {'L', {2, 1, 2, 3, 4, 5}, {}, false, {}, "AddWindowButtonDef two 1 2 3 4 5"},
    {'M', {1, 9}, {}, false, {}, "SetVarIndexEntry 1 9"},
    {'N', {5}, {}, false, {}, ""},
    {'O', {2}, {}, false, {}, "AddMenuName two"},
    {'P', {1, 14, 3}, {}, false, {}, "SetCursorShape 1 14 3"},
    {'P', {1, 16, 3}, {}, false, {}, "SetCursorShape 1 16 3"},
    {'P', {2, -1, 3}, {}, false, {}, "SetCursorShape 2 -1 3"},
    {'Q', {4}, {}, false, {}, "AddMsgSpeed 4"},
    {'R', {}, {}, false, {}, "ToggleScreenMode"},
    {'S', {1, 2, 3, 4, 5}, {}, false, {}, "SendToMessageWindow 10 20 1 2 3 4 5"},
    {'T', {}, {}, false, {}, "RequestFontRefresh"},
    {'U', {2}, {}, false, {}, "SetVoiceExtension two"},
    {'V', {1}, {}, false, {}, "ClearLabels 1"},
    {'W', {1, 2, 3, 4, 5, 6}, {}, false, {}, "AddLabel 1 2 3 4 5 6"},
    {'X', {1, 2, 2, 0x1FF, 0x102, 3, 5}, {}, false, {}, "SetLabelText 1 2 two 255 2 3 1 0 1"},
    {'Y', {4}, {}, false, {}, ""},
    {'Z', {3, kLabel}, {}, false, {}, "SaveCurContext save_005.sav"},
    {'Z', {3, kLabel}, {}, true, {}, "SaveCurContext save_005.sav", 2},
    {'Z', {4, kLabel}, {}, true, {}, ""},
    {'Z', {6, kLabel}, {}, true, {}, ""},
    {'Z', {9, kLabel}, {}, true, {}, ""},
    {'[', {3, kLabel}, {}, false, {}, "LoadOtherContext save_005.sav"},
    {'[', {3, kLabel}, {}, true, {}, "LoadOtherContext save_005.sav", 6},
    {'[', {9, kLabel}, {}, true, {}, ""},
    {'\\', {3, kLabel}, {}, false, {}, "SaveCurContextToSlot 5"},
    {'\\', {9, kLabel}, {}, true, {}, ""},
    {']', {3, kLabel}, {}, false, {}, "LoadOtherContextFromSlot 5"},
    {']', {3, kLabel}, {}, true, {}, "LoadOtherContextFromSlot 5", 2},
    {'^', {7, 2}, {}, false, {}, "RegisterBgPicture 7 two"},
    {'_', {}, {}, false, {}, "ClearPairGroups"},
    {'`', {1, 2}, {}, false, {}, "AppendPair 1 2"},
    {'a', {}, {}, false, {}, "NewPairGroup"},
    {'b', {}, {}, false, {}, "ReleaseAllSE"},
    {'c', {2}, {}, false, {}, "LoadSE two"},
    {'d', {4, 2}, {}, false, {}, "ReloadSE 4 two"},
    {'e', {2, 7, 9}, {}, false, {}, "RegisterVarAlias 7 two 9"},
    {'f', {}, {}, false, {}, "ClearVarAliases"},
    {'g', {5}, {}, false, {42}, "VarAliasCell 5"},
    {'g', {6}, {}, false, {0}, "VarAliasCell 6"},
    {'h', {5}, {77}, false, {}, "VarAliasCell 5"},
    {'i', {1, 2}, {}, false, {}, "SetFlagSetSizes 1 2"},
    {'j', {}, {}, false, {}, ""},
    {'k', {}, {}, false, {}, ""},
    {'l', {1, 2}, {}, false, {}, "LoadSheetPicture 14 two"},
    {'l', {3, 2}, {}, false, {}, ""},
    {'m', {1}, {}, false, {}, ""},
    {'n', {200}, {}, false, {}, ""},
    {'o', {255, 4}, {}, false, {}, ""},
    {'p', {2, 2}, {}, false, {}, ""},
    {'q', {1, 9}, {}, false, {}, ""},
    {'r', {1, 1, 2, 3}, {}, false, {}, ""},
    {'s', {1, 9, 4}, {}, false, {}, ""},
    {'t', {7, 100, 200, 64}, {}, false, {}, "CreatePart 7 100 200 64"},
    {'u', {}, {7, 100, 200, 64}, false, {}, "CreatePart 7 100 200 64"},
    {'v', {7}, {}, false, {}, "part 7 0 0 0"},
    {'w', {-1}, {}, false, {}, "part -1 1 0 0; part -1 3 0 0"},
    {'x', {-1}, {}, false, {}, "part -1 2 0 0; part -1 4 0 0"},
    {'y', {7}, {}, false, {}, "part 7 3 0 0"},
    {'z', {7}, {}, false, {}, "part 7 4 0 0"},
    {'{', {7, 5, 6}, {}, false, {}, "part 7 7 5 6"},
    {'|', {2, 15}, {}, false, {}, "LoadSheetPicture 15 two"},
    {'|', {2, 16}, {}, false, {}, ""},
    {'}', {2, 4}, {}, false, {}, "LoadCutFile 4 two"},
    {'}', {2, -1}, {}, false, {}, ""},
};

// Gives the recorder values that can be told apart in the log.
class SceneOpcodesTest : public SceneTest {
protected:
    SceneOpcodesTest() {
        // Each value equals its index, so "SetBreakerWidth 28 29" in a row says that values 28 and
        // 29 were read.
        for (int i = 0; i < 64; ++i) services.sysValues[i] = i;
        // Entry 52 departs from that and holds 1, which names one of the four strings; 52 would
        // name none.
        services.sysValues[52] = 1;
        // The save opcodes take the index of a variable, not the save number: operand 3 leads to
        // save_005.sav. The numbers 1000 and -1 are refused with a jump and without a call.
        services.vars[3] = 5;
        services.vars[4] = 1000;
        services.vars[6] = -1;
    }
};

// Builds a code file by hand for each row, without the assembler, so that operands the assembler
// might not write can be tried too. The recorder lives through the whole table, so what one row
// changes in it is there for the next.
TEST_F(SceneOpcodesTest, EveryOpcodeReadsItsOperandsInOrderAndMakesItsCall) {
    // Indexed by the opcode itself, hence one more entry than the last opcode's number.
    std::vector<bool> seen(kLastSceneOpcode + 1);
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::string("opcode ") + row.op + " " + row.log);
        seen[static_cast<unsigned char>(row.op)] = true;
        // The tools lay the operands out as the opcode's row says.
        const OpcodeInfo& info = RowOfCode(kSceneOpcodes, static_cast<unsigned char>(row.op))->info;
        // The row must agree with the opcode table before it is run; a wrong operand count would
        // shift the words that follow and give misleading failures below.
        EXPECT_EQ(row.operands.size(), info.inlineWords);
        EXPECT_EQ(row.pushes.size(), info.stackValues);
        // The words left at zero end the run, both right after the operands and at the jump
        // target.
        std::vector<uint32_t> words(kCodeWords, 0);
        words[0] = static_cast<unsigned char>(row.op);
        for (size_t i = 0; i < row.operands.size(); ++i) words[1 + i] = static_cast<uint32_t>(row.operands[i]);
        words[30] = 100, words[31] = 101, words[32] = 102;
        WriteWords("t.bin", words, {"zero", "one", "two", "three"});
        // Has to be set before the run, since the save call returns it while the script is
        // running.
        services.saveResult = row.saveResult;

        TaskList rowList;
        ScriptScene* scene = new ScriptScene(nullptr);
        ASSERT_EQ(rowList.AddFirst(scene), 1);
        ASSERT_EQ(scene->LoadScript("t.bin"), 1);
        // The story opcodes 'E' and 'F' do nothing in a scene that is not the system scene.
        scene->SetSystemScene();
        // The spy makes messages to parts visible, and is the descendant that 'G' pauses and
        // hides.
        AddSpy(scene);
        for (int32_t v : row.pushes) scene->Machine().PushExpr(scene->Machine().Main(), v);

        // Called directly and not through a frame of the list: a script step in a frame first
        // disables the parts, which would put another message into the log.
        scene->RunScript();
        const ScriptContext& ctx = scene->Machine().Main();
        // The position is one past the word 0 that ended the run. After a jump that is 160 / 4 + 1
        // = 41; otherwise it counts the opcode, its operands and the 0, so ';' with two operands
        // gives 4.
        EXPECT_EQ(ctx.pc, row.jumps ? static_cast<uint32_t>(kLabel / 4 + 1) : row.operands.size() + 2);
        // Compares just the live part of the stack, which also shows that pushed values were taken
        // off.
        EXPECT_EQ(std::vector<int32_t>(ctx.exprStack, ctx.exprStack + ctx.exprCount), row.stack);
        EXPECT_EQ(ctx.status, 0);
        // Taking the log also empties it, so the next row starts with nothing recorded.
        EXPECT_EQ(services.Take(), row.log);
    }
    // Fails for an opcode added to the scene without a row in the table.
    for (uint32_t op = kFirstSceneOpcode; op <= kLastSceneOpcode; ++op) EXPECT_TRUE(seen[op]) << "no row for " << op;
    // The 'h' row stored its popped 77 through the alias cell. It has to stand after the 'g' row,
    // which still expects the 42 there.
    EXPECT_EQ(services.alias, 77);
}

// Covers the opcodes whose effect stays inside the scene and so leaves no log. Later commands
// overwrite earlier ones or name a layer that does not exist, to show which fields are shared and
// which are left alone.
TEST_F(SceneOpcodesTest, SceneFieldsFromTheirOpcodes) {
    WriteScript("t.bin", R"(
        cancel 64
        waitcount 5
        imageon
        image 2
        imagealpha 200
        imagefade 255, 4
        colorfade 1, 9, 3
        coloralpha 1, 9
        color 1, 0x101, 2, 3
        coloralpha 2, 50     ; a third layer does not exist
        color 2, 50, 50, 50
        image 3              ; no sheet 16
        end
    )");
    ScriptScene* scene = AddScene("t.bin");
    // No frame runs afterwards, so the fades are set up but have not yet moved an alpha.
    scene->RunScript();
    EXPECT_EQ(scene->cancelLabel, 64);
    EXPECT_EQ(scene->WaitCount(), 5);
    EXPECT_EQ(scene->imageOn, 1);
    // Still 2: the later "image 3" was refused and did not replace it.
    EXPECT_EQ(scene->image, 2);
    // Alphas are fixed-point numbers with 16 fraction bits: 200 is held as 13107200.
    EXPECT_EQ(scene->imageAlpha, 200 << 16);
    // The image and colour fades share one target and one frame count. The colour fade came last,
    // so its 9 and 3 have replaced the 255 and 4 of the image fade.
    EXPECT_EQ(scene->FadeTarget(), 9 << 16);
    EXPECT_EQ(scene->FadeFrames(), 3);
    EXPECT_EQ(scene->ColorLayer(), 1);
    EXPECT_EQ(scene->colorAlpha[1], 9 << 16);
    // Layer 0 stays at zero, so the commands for layer 2 did not spill into it.
    EXPECT_EQ(scene->colorAlpha[0], 0);
    // The red operand 0x101 keeps its low byte, 1.
    EXPECT_EQ((std::vector<int>{scene->colorRed[1], scene->colorGreen[1], scene->colorBlue[1]}),
              (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(scene->colorRed[0], 0);
}

TEST_F(SceneOpcodesTest, ASecondSysValuesBlockAppliesTheParametersButKeepsTheFirstValues) {
    // The program's system value table, empty for this test and again after it.
    struct Scoped {
        Scoped() { ClearSysValues(); }
        ~Scoped() { ClearSysValues(); }
    } table;
    // The recorder now also fills the program's table, which GetSysValue reads below.
    services.realSysValues = true;
    WriteScript("t.bin", R"(
        sysvalues 2, first
        sysvalues 2, second
        end
    first: .word 11, 12
    second: .word 21, 22
    )");
    ScriptScene* scene = AddScene("t.bin");
    scene->RunScript();
    EXPECT_EQ(GetSysValue(0), 11);
    EXPECT_EQ(GetSysValue(1), 12);
    // Taken once and kept, because taking empties the log and three checks need it.
    const std::string log = services.Take();
    // Position 0 means that the log begins with this call.
    EXPECT_EQ(log.find("SetSysValues 2 11"), 0u) << log;
    EXPECT_NE(log.find("SetSysValues 2 21"), std::string::npos) << log;
    size_t applied = 0;
    // Counts the occurrences: one for each block shows that the second block's parameters were
    // applied although its values were not kept.
    for (size_t at = log.find("SelectCursorShape 0"); at != std::string::npos; at = log.find("SelectCursorShape 0", at + 1))
        ++applied;
    EXPECT_EQ(applied, 2u);
}

// 'K' makes the program's table once: a count of 0 or less makes it empty, so that later
// blocks change nothing; a block that runs past the code makes none.
TEST_F(SceneOpcodesTest, TheFirstSysValuesCountDecidesTheTable) {
    struct Scoped {
        Scoped() { ClearSysValues(); }
        ~Scoped() { ClearSysValues(); }
    } table;
    services.realSysValues = true;
    struct Case {
        const char* name;
        const char* first;  // the operands of the first 'K'
        int32_t value0;     // system value 0 after the second 'K' (values 21, 22)
    };
    // The second block always offers 21 and 22, so value 0 tells which block made the table: 11
    // the first, 21 the second, 0 an empty table that the second could not fill.
    const Case cases[] = {
        {"count 0", "0, first", 0},
        {"count -5", "-5, first", 0},
        {"a block past the code", "1000, first", 21},
        {"a block inside it", "2, first", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table outlives a scene, so without this the next case would find it already made.
        ClearSysValues();
        WriteScript("t.bin", std::string("sysvalues ") + c.first + R"(
            sysvalues 2, second
            end
        first: .word 11, 12
        second: .word 21, 22
        )");
        TaskList caseList;
        ScriptScene* scene = new ScriptScene(nullptr);
        ASSERT_EQ(caseList.AddFirst(scene), 1);
        ASSERT_EQ(scene->LoadScript("t.bin"), 1);
        scene->RunScript();
        EXPECT_EQ(GetSysValue(0), c.value0);
        // An empty table has no address for value 1. Both blocks hold two values, so a table made
        // from either has one.
        EXPECT_EQ(GetSysValuePtr(1) != nullptr, c.value0 != 0);
        services.Take();
    }
}

// The save data of both contexts for one test, through the engine's own save functions.
class EngineSaveScene : public SceneTest {
protected:
    EngineSaveScene() {
        // Takes the recorder out, so that the script's saves and loads reach the engine.
        InstallSceneServices(nullptr);
        for (int i = 0; i < 2; ++i) GetNovelFileMgrInfo(i)->ClearStack();
        NovelFileMgrInfo::SetVarCount(512);
        // Removes save data that an earlier test may have left before new data are set up.
        TermSaveData();
        InitSaveData();
    }
    // The recorder goes back in while it still exists: the members of the base class are destroyed
    // after this body has run.
    ~EngineSaveScene() override {
        TermSaveData();
        InstallSceneServices(&services);
    }
};

// '[' on a save number without a file takes the jump; both contexts stay as they were.
TEST_F(EngineSaveScene, LoadingAMissingSaveJumpsAndLeavesTheContextsAlone) {
    // The operand 0 is a variable's index; variable 0 holds 3, so the script asks for save 3,
    // which the new folder does not have.
    WriteScript("t.bin", R"(
        load 0, failed
        setresult 1
        end
    failed:
        setresult 2
        end
    )");
    const int current = GetCurContextIndex();
    GetNovelFileMgrInfo(current)->GetVars()[0] = 3;
    // A mark in the other context, which a load that had begun before failing could overwrite.
    GetNovelFileMgrInfo(1 - current)->GetVars()[5] = 77;
    ScriptScene* scene = AddScene("t.bin");
    // The exit code tells the branches apart: 2 is set after the label, 1 on the way straight on.
    EXPECT_EQ(scene->RunScript(), 2);
    EXPECT_EQ(GetCurContextIndex(), current);
    EXPECT_EQ(GetNovelFileMgrInfo(1 - current)->GetVars()[5], 77);
    EXPECT_EQ(GetNovelFileMgrInfo(1 - current)->FileCount(), 0u);
    EXPECT_EQ(GetNovelFileMgrInfo(current)->GetVars()[0], 3);
}

// 'Z' writes the numbered file and goes on; a number of four digits fails before any file.
TEST_F(EngineSaveScene, SavesGoOnUnlessTheyFail) {
    // Variable 0 holds 12 and gives a valid number; variable 1 gets 1000 just before the second
    // save, which must then jump.
    WriteScript("t.bin", R"(
        save 0, failed
        mov var[1], 1000
        save 1, failed
        setresult 1
        end
    failed:
        setresult 2
        end
    )");
    const int current = GetCurContextIndex();
    GetNovelFileMgrInfo(current)->GetVars()[0] = 12;
    ScriptScene* scene = AddScene("t.bin");
    EXPECT_EQ(scene->RunScript(), 2);
    EXPECT_TRUE(dir_.Exists("save_012.sav"));
    // This file would appear if the operand itself were taken as the save number.
    EXPECT_FALSE(dir_.Exists("save_000.sav"));
}

// Word 126 is one past '}', the last opcode. If an unknown word took an operand with it, a
// following word would be lost and the position or the log would differ.
TEST_F(SceneOpcodesTest, UnknownWordsAreSkippedWithoutOperands) {
    WriteWords("t.bin", {126, 51 + 0x100, 1000, '7', 0});
    ScriptScene* scene = AddScene("t.bin");
    scene->RunScript();
    // Five words, each passed singly, with the closing 0 counted.
    EXPECT_EQ(scene->Machine().Main().pc, 5u);
    EXPECT_EQ(services.Take(), "PlayBGM");
}

}  // namespace
