/*
 * Assembles tiny scripts word by word, writes them as code files and runs them on a
 * NovelFileMgrInfo, whose stack of open files grows by calls, shrinks by returns and swaps its top
 * on jumps. RunOnce drives the stack until a code word 0, and the tests then look at names,
 * registers, data areas and the result copy. The save tests take the stack's payload, restore it
 * into a second object, and either compare the two or damage the bytes and expect a refusal.
 * Global save data is set up anew for each test.
 */
#include "script/NovelFileMgrInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "core/EngineConstants.h"
#include "gamestate/AVGZEMManager.h"
#include "gamestate/SaveTestUtil.h"
#include "gamestate/SaveSet.h"
#include "gamestate/Settings.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"
#include "tsuzuri-tool/Assembler.h"

namespace {

using Words = std::vector<uint32_t>;

// An operand kind that means the value itself follows in the code.
constexpr uint32_t kImm = 34;
// The low half of the operand word names the destination, with registers counted from 1, and the
// high half the source: MovReg(0, 11) is {17, 0x220001, 11}.
Words MovReg(uint32_t reg, int32_t v) { return {17, (reg + 1) | (kImm << 16), uint32_t(v)}; }
// The destination's byte offset comes before the source's value. MovData(4, v) therefore sets data
// word 1.
Words MovData(uint32_t byteOffset, int32_t v) { return {17, 36 | (kImm << 16), byteOffset, uint32_t(v)}; }
Words SetResult(int32_t v) { return {2, kImm, uint32_t(v)}; }
Words Push(int32_t v) { return {33, kImm, uint32_t(v)}; }

// Joins the pieces without gaps, so a program counter is an index into the joined words.
Words Code(std::initializer_list<Words> parts) {
    Words all;
    for (const Words& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

class NovelFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The code files written here hold their strings under this key, so it is set before a
        // script is loaded.
        SetScriptStringKey(kScriptStringKey);
        // The payload sizes and offsets in the save tests rest on this count: the variables take 4
        // * 512 = 2048 bytes.
        NovelFileMgrInfo::SetVarCount(512);
        TermSaveData();
        InitSaveData();
    }
    void TearDown() override { TermSaveData(); }

    void WriteScript(const char* name, const Words& code, std::vector<std::string> strings,
                     uint32_t dataWords = 0) {
        CodeImage image;
        image.code = code;
        image.strings = std::move(strings);
        image.dataWords = dataWords;
        dir.Write(name, WriteCodeFile(image));
    }

    // Three files: a calls b, b calls c, c jumps to d; each returns in turn.
    void WriteChain() {
        // Words 0 to 3 set the data word, 4 to 6 the register, and 7 and 8 are the call, so a.bin
        // goes on at word 9. The 0 after SetResult(1) ends a run before the return.
        WriteScript("a.bin",
                    Code({MovData(4, 0x0A0A), MovReg(0, 11), {FILE_CALL, 0}, SetResult(1), {0}, {FILE_RETURN}, {0}}),
                    {"b.bin"}, 2);
        WriteScript("b.bin", Code({MovReg(0, 22), {FILE_CALL, 0}, {FILE_RETURN}}), {"c.bin"}, 1);
        // The 0 stands before the jump, so one run ends with c.bin on top and the next begins with
        // the jump to d.bin.
        WriteScript("c.bin", Code({MovData(0, 0x3C), MovReg(1, 33), Push(5), SetResult(3), {0}, {FILE_JUMP, 0}}),
                    {"d.bin"}, 1);
        WriteScript("d.bin", Code({SetResult(4), {0}, {FILE_RETURN}, {0}}), {}, 1);
    }

    // One frame of the story host: the top file runs until a code word 0.
    static void RunOnce(NovelFileMgrInfo& info) {
        // An empty stack has no top file; its first fetch gives 0 and the run ends at once.
        if (NovelFileContext* top = info.GetTopFile()) top->ResetStatus();
        // Each word is fetched from whichever file is on top by then, so a run goes on across
        // calls, jumps and returns. The limit turns a script that never reaches a 0 into a test
        // failure instead of a hang.
        for (int guard = 0; guard < 1000; ++guard) {
            uint32_t w = info.FetchWord();
            if (w == 0) return;
            info.Step(w);
        }
        ADD_FAILURE() << "the run did not end";
    }

    static std::vector<std::string> Names(const NovelFileMgrInfo& info) {
        std::vector<std::string> names;
        for (size_t i = 0; i < info.FileCount(); ++i) names.push_back(info.GetFile(i)->FileName());
        return names;
    }

    // The variables are allocated before the first file goes on the stack, and the same object is
    // handed back, not a copy.
    static NovelFileMgrInfo& Started(NovelFileMgrInfo& info, const char* name) {
        info.AllocVars();
        info.PushFile()->SetFile(name);
        return info;
    }

    TempDir dir;
    ScopedProgramFolder folder{dir};
};

TEST_F(NovelFileTest, CallJumpAndReturnAcrossFiles) {
    WriteChain();
    NovelFileMgrInfo info;
    Started(info, "a.bin");

    RunOnce(info);
    EXPECT_EQ(Names(info), (std::vector<std::string>{"a.bin", "b.bin", "c.bin"}));
    EXPECT_EQ(info.GetResult(), 3);
    // This reference is read again after later runs, so the machine of file 0 must stay in place
    // while the files above it change.
    const ScriptMachine& a = info.GetFile(0)->GetMachine();
    EXPECT_EQ(a.Main().regs[0], 11);
    EXPECT_EQ(a.Main().pc, 9u) << "the caller waits after its call";
    EXPECT_EQ(info.GetFile(1)->GetMachine().Main().regs[0], 22);
    EXPECT_EQ(info.GetTopFile()->GetMachine().Main().regs[0], 0) << "a callee starts with empty registers";

    RunOnce(info);
    EXPECT_EQ(Names(info), (std::vector<std::string>{"a.bin", "b.bin", "d.bin"})) << "a jump keeps the depth";
    EXPECT_EQ(info.GetResult(), 4);
    {
        SCOPED_TRACE("a jump discards the registers, stacks and data area of the file it leaves");
        ScriptMachine& d = info.GetTopFile()->GetMachine();
        EXPECT_EQ(d.Main().regs[1], 0);
        EXPECT_EQ(d.Main().exprCount, 0u);
        ASSERT_EQ(d.DataWords(), 1u);
        EXPECT_EQ(d.Data()[0], 0);
    }

    // One log entry and one choice go in first, so that the sum of 0 after the returns shows they
    // were cleared.
    GetCurAVGZEMManager()->AddLogEntry(1, -1, 2);
    GetCurAVGZEMManager()->AddChoice(8, 1);
    // d.bin returns to b.bin, which returns at once to a.bin; that sets result 1 and stops at its
    // 0.
    RunOnce(info);
    EXPECT_EQ(Names(info), (std::vector<std::string>{"a.bin"}));
    EXPECT_EQ(info.GetResult(), 1);
    EXPECT_EQ(a.Main().regs[0], 11);
    EXPECT_EQ(const_cast<ScriptMachine&>(a).Data()[1], 0x0A0A) << "the caller's data area stays";
    EXPECT_EQ(GetCurAVGZEMManager()->GetLogCount() + GetCurAVGZEMManager()->GetChoiceCount(), 0);

    // A return from the bottom file leaves an empty stack that stays harmless.
    RunOnce(info);
    EXPECT_EQ(info.FileCount(), 0u);
    EXPECT_EQ(info.GetTopFile(), nullptr);
    EXPECT_EQ(info.FetchWord(), 0u);
    info.Jump(8);
    EXPECT_EQ(info.Step(FILE_RETURN), 1);
    // Passes only the opcode word, 2, without operands: with no file to run it, the step is still
    // taken as handled.
    EXPECT_EQ(info.Step(SetResult(9)[0]), 1);
    EXPECT_EQ(info.GetResult(), 1) << "only core opcodes on a file change the result copy";
    RunOnce(info);
}

TEST_F(NovelFileTest, PopVariantsTakeTheNameFromTheStack) {
    // The call pops 1 and so takes string 1, "q.bin", leaving 7 on the caller's stack. q.bin then
    // pops 0 and jumps to its own string 0, "r.bin".
    WriteScript("p.bin", Code({Push(7), Push(1), {FILE_CALL_POP}, {0}}), {"x.bin", "q.bin"});
    WriteScript("q.bin", Code({Push(0), {FILE_JUMP_POP}}), {"r.bin"});
    WriteScript("r.bin", Code({SetResult(5), {0}}), {});
    NovelFileMgrInfo info;
    Started(info, "p.bin");
    RunOnce(info);
    EXPECT_EQ(Names(info), (std::vector<std::string>{"p.bin", "r.bin"}));
    EXPECT_EQ(info.GetResult(), 5);
    const ScriptContext& caller = info.GetFile(0)->GetMachine().Main();
    ASSERT_EQ(caller.exprCount, 1u) << "the name was popped from the caller before the push";
    EXPECT_EQ(caller.exprStack[0], 7);
    EXPECT_EQ(info.GetTopFile()->GetMachine().Main().exprCount, 0u);
}

TEST_F(NovelFileTest, TheResultCopyChangesOnlyWithCoreOpcodes) {
    WriteScript("e.bin", Code({SetResult(7), {FILE_CALL, 0}, {0}}), {"f.bin"});
    WriteScript("f.bin", Code({{FILE_RETURN}}), {});
    NovelFileMgrInfo info;
    Started(info, "e.bin");
    // Steps one opcode at a time instead of using RunOnce, so the result can be checked between
    // the call and the return. Step gives 1 for an opcode it handled and 0 for one it leaves to
    // others.
    EXPECT_EQ(info.Step(info.FetchWord()), 1);
    ASSERT_EQ(info.GetResult(), 7);
    EXPECT_EQ(info.Step(info.FetchWord()), 1);
    ASSERT_EQ(info.FileCount(), 2u);
    EXPECT_EQ(info.GetResult(), 7) << "after a file call";
    EXPECT_EQ(info.Step(57), 0) << "a story opcode is left to the window";
    EXPECT_EQ(info.GetResult(), 7);
    EXPECT_EQ(info.Step(info.FetchWord()), 1);
    ASSERT_EQ(info.FileCount(), 1u);
    EXPECT_EQ(info.GetResult(), 7) << "after a file return";
}

TEST_F(NovelFileTest, AThreeFileStackRestoresByteEqual) {
    WriteChain();
    NovelFileMgrInfo info;
    Started(info, "a.bin");
    info.GetVars()[3] = -5;
    RunOnce(info);
    ASSERT_EQ(info.FileCount(), 3u);
    // A record is 1140 fixed bytes, then the name without a terminator, then the data area at 4
    // bytes a word. With 2, 1 and 1 data words the whole payload comes to 5507 bytes.
    const Bytes saved = PayloadOf(info);
    // 8 + 4 x 512 + (1140 + 5 + 8) + (1140 + 5 + 4) + (1140 + 5 + 4)
    EXPECT_EQ(saved.size(), 8u + 2048 + 1153 + 1149 + 1149);

    NovelFileMgrInfo back;
    back.AllocVars();
    ASSERT_EQ(back.Restore(*BlobOf(saved)), 0);
    EXPECT_EQ(PayloadOf(back), saved);
    EXPECT_EQ(Names(back), Names(info));
    EXPECT_EQ(back.GetVars()[3], -5);
    EXPECT_EQ(back.GetFile(0)->GetMachine().DataWords(), 2u);
    EXPECT_EQ(const_cast<ScriptMachine&>(back.GetFile(0)->GetMachine()).Data()[1], 0x0A0A);
    // The restored c.bin continues with its jump to d.bin, which sets 4; starting over would have
    // set 3.
    RunOnce(back);
    EXPECT_EQ(back.GetResult(), 4) << "each machine goes on from its saved pc";
}

TEST_F(NovelFileTest, OlderSavesWithDByteDataAreasAreRead) {
    WriteScript("a.bin", Code({{0}}), {}, 2);
    NovelFileMgrInfo info;
    Started(info, "a.bin");
    int32_t* data = info.GetTopFile()->GetMachine().Data();
    data[0] = 0x44332211;
    data[1] = 0x0A0A;
    Bytes saved = PayloadOf(info);
    // Of the 8 data bytes only the first two, 0x11 and 0x22, remain. Read as little-endian they
    // give 0x2211 in word 0, and the rest of the area must come out as zero.
    saved.resize(saved.size() - 6);  // the old form kept D = 2 bytes of the area

    NovelFileMgrInfo back;
    ASSERT_EQ(back.Restore(*BlobOf(saved)), 0);
    const int32_t* restored = const_cast<ScriptMachine&>(back.GetFile(0)->GetMachine()).Data();
    EXPECT_EQ(restored[0], 0x2211);
    EXPECT_EQ(restored[1], 0);
}

TEST_F(NovelFileTest, StoredVariableCountsCopyWhatFits) {
    for (uint32_t stored : {3u, 600u}) {
        SCOPED_TRACE(stored);
        // The first word, the number of file records, stays 0; the second is the number of
        // variables.
        Bytes p(8 + 4 * stored, 0);
        WriteLe32(p.data() + 4, stored);
        for (uint32_t i = 0; i < stored; ++i) WriteLe32(p.data() + 8 + 4 * i, i + 1);
        NovelFileMgrInfo info;
        info.AllocVars();
        // With 3 stored variables this 9 must turn into 0, so a restore clears what the save does
        // not cover. With 600 stored, the first 512 are taken and the last 88 dropped.
        info.GetVars()[100] = 9;
        ASSERT_EQ(info.Restore(*BlobOf(p)), 0);
        ASSERT_EQ(info.GetVarsCount(), 512u);
        EXPECT_EQ(info.GetVars()[2], 3);
        EXPECT_EQ(info.GetVars()[100], stored > 100 ? 101 : 0);
        EXPECT_EQ(info.GetVars()[511], stored > 511 ? 512 : 0);
    }
}

TEST_F(NovelFileTest, MalformedPayloadsAreRefusedWithoutChange) {
    WriteScript("a.bin", Code({SetResult(1), {0}}), {}, 1);
    WriteScript("c.bin", Code({{0}}), {});
    NovelFileMgrInfo source;
    Started(source, "a.bin");
    const Bytes good = PayloadOf(source);
    // Offsets from here: 1100 and 1104 hold the depths of the expression and call stacks, 1108 the
    // data words, 1136 the name's length, and 1140 starts the name.
    const size_t r = 8 + 4 * 512;  // the first record

    struct Case {
        const char* name;
        size_t at;  // a word to overwrite, or SIZE_MAX
        uint32_t value;
        long resize;  // bytes to add (or cut, negative) at the end
    };
    // The first case leaves 5 bytes, fewer than the two counts need. The last one leaves 3 bytes
    // for one data word, which fits neither the full 4 bytes nor the older form's single byte. The
    // name case overwrites "a.bi" with "x.bi" and keeps the final "n".
    const Case cases[] = {
        {"shorter than its counts", SIZE_MAX, 0, -long(good.size() - 5)},
        {"variables past the end", 4, 0x10000000, 0},
        {"one record missing", 0, 2, 0},
        {"name past the end", r + 1136, 0xFFFFFF00u, 0},
        {"expression stack past 128", r + 1100, 129, 0},
        {"call stack past 128", r + 1104, 129, 0},
        {"data area past the record", r + 1108, 1000, 0},
        {"a file that does not load", r + 1140, 0x69622E78, 0},  // "a.bin" becomes "x.bin"
        {"a stray byte at the end", SIZE_MAX, 0, 1},
        {"a record cut short", SIZE_MAX, 0, -1},
    };
    NovelFileMgrInfo info;
    Started(info, "c.bin");
    // A different file and a marked variable make a partly applied restore visible in the payload
    // compared after each refusal.
    info.GetVars()[3] = 77;
    const Bytes before = PayloadOf(info);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bad = good;
        if (c.at != SIZE_MAX) WriteLe32(bad.data() + c.at, c.value);
        bad.resize(size_t(long(bad.size()) + c.resize), 0);
        EXPECT_NE(info.Restore(*BlobOf(bad)), 0);
        EXPECT_EQ(PayloadOf(info), before);
        EXPECT_EQ(Names(info), std::vector<std::string>{"c.bin"});
    }
    NamedBlob empty;
    EXPECT_EQ(info.Restore(empty), 0);
    EXPECT_EQ(PayloadOf(info), before) << "a blob without data restores nothing";
}

// A jump past the code ends the run as a fetch past the end does; the state it leaves,
// with its counter past the code, saves and loads like any other.
TEST_F(NovelFileTest, AJumpPastTheCodeSavesAndLoads) {
    // Opcode 3 jumps to a byte offset, so the counter becomes 0x88000 / 4 = 0x22000 words, far
    // past the code's end.
    WriteScript("far.bin", Code({SetResult(2), {3, kImm, 0x88000}, SetResult(9)}), {});
    NovelFileMgrInfo info;
    Started(info, "far.bin");
    RunOnce(info);
    EXPECT_EQ(info.GetResult(), 2);
    EXPECT_EQ(info.GetTopFile()->GetMachine().Main().pc, 0x88000u / 4);
    RunOnce(info);
    EXPECT_EQ(info.GetResult(), 2) << "nothing after the jump runs";

    const Bytes saved = PayloadOf(info);
    NovelFileMgrInfo back;
    back.AllocVars();
    ASSERT_EQ(back.Restore(*BlobOf(saved)), 0);
    EXPECT_EQ(PayloadOf(back), saved);
    RunOnce(back);
    // The result copy is not part of the payload: the new object still shows its initial 0, not
    // the 2 of the saved one.
    EXPECT_EQ(back.GetResult(), 0) << "the restored file runs nothing either";
}

// A script that calls itself: the stack stops growing at its bound, the refused call
// leaving an empty file on top as a file that does not load would.
TEST_F(NovelFileTest, FileCallsStopAtTheStackBound) {
    WriteScript("self.bin", Code({{FILE_CALL, 0}, {0}}), {"self.bin"}, 1);
    NovelFileMgrInfo info;
    Started(info, "self.bin");
    // Every call costs one of the 1000 steps RunOnce allows, so the depth bound has to stay below
    // 1000 for this run to end.
    RunOnce(info);
    ASSERT_EQ(info.FileCount(), kMaxNovelFileDepth + 1);
    for (size_t i = 0; i < kMaxNovelFileDepth; ++i) EXPECT_EQ(info.GetFile(i)->FileName(), "self.bin");
    EXPECT_EQ(info.GetTopFile()->GetMachine().CodeWords(), 0u);
    EXPECT_EQ(info.GetTopFile()->FileName(), "");
    RunOnce(info);
    EXPECT_EQ(info.FileCount(), kMaxNovelFileDepth + 1) << "the empty file calls no further";

    // Its empty top file holds no script, so a save of it does not load; the stack below
    // it does.
    NovelFileMgrInfo back;
    back.AllocVars();
    // PrepareRestore checks and loads without making the state current. A success stays pending,
    // which is why the second one is dropped with DiscardRestore.
    EXPECT_EQ(back.PrepareRestore(*BlobOf(PayloadOf(info))), 4);
    info.PopFile();
    ASSERT_EQ(back.PrepareRestore(*BlobOf(PayloadOf(info))), 0);
    back.DiscardRestore();
}

// Each file has its own data area; together they stay within the stack's data bound.
TEST_F(NovelFileTest, DataAreasOfOneStackAreBoundedTogether) {
    const uint32_t words = 12u * 1024 * 1024;  // 48 MiB: two fit, a third does not
    WriteScript("big.bin", Code({{FILE_CALL, 0}, {0}}), {"big.bin"}, words);
    NovelFileMgrInfo info;
    Started(info, "big.bin");
    RunOnce(info);
    ASSERT_EQ(info.FileCount(), 3u);
    EXPECT_EQ(info.GetFile(0)->GetMachine().DataWords(), words);
    EXPECT_EQ(info.GetFile(1)->GetMachine().DataWords(), words);
    EXPECT_EQ(info.GetFile(2)->GetMachine().DataWords(), 0u);
    EXPECT_EQ(info.GetFile(2)->GetMachine().CodeWords(), 0u) << "the third load fails";


    // A jump on top may take what the file it replaces held.
    WriteScript("a.bin", Code({{FILE_CALL, 0}, {0}}), {"b.bin"}, words);
    WriteScript("b.bin", Code({{FILE_JUMP, 0}}), {"c.bin"}, words);
    WriteScript("c.bin", Code({SetResult(6), {0}}), {}, words);
    NovelFileMgrInfo jumped;
    Started(jumped, "a.bin");
    RunOnce(jumped);
    ASSERT_EQ(jumped.FileCount(), 2u);
    EXPECT_EQ(jumped.GetTopFile()->FileName(), "c.bin");
    EXPECT_EQ(jumped.GetTopFile()->GetMachine().DataWords(), words);
    EXPECT_EQ(jumped.GetResult(), 6);
}

// A file jump or call whose inline string number lies past the code's end names no file.
TEST_F(NovelFileTest, AMissingInlineStringNumberNamesNoFile) {
    WriteScript("t.bin", Code({SetResult(1)}), {});
    for (uint32_t op : {FILE_CALL, FILE_JUMP}) {
        SCOPED_TRACE(op);
        // The code ends right after the opcode. If the absent number were read as 0, "t.bin" would
        // load with its 3 code words; instead the call leaves an empty second file and the jump an
        // empty only file.
        WriteScript("end.bin", Code({{op}}), {"t.bin"});
        NovelFileMgrInfo info;
        Started(info, "end.bin");
        RunOnce(info);
        EXPECT_EQ(info.FileCount(), op == FILE_CALL ? 2u : 1u);
        EXPECT_EQ(info.GetTopFile()->GetMachine().CodeWords(), 0u) << "string 0 was taken";
    }
}

}  // namespace
