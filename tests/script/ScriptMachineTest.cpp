/*
 * Tests the script machine from loading a code file to storing a context. Scripts are assembled or
 * written as code files, loaded into a ScriptMachine and run on its main context or, through Call
 * and CallWithArgs, on a fresh one; the tests then read registers, stacks, status and pc from the
 * ScriptContext. Operations that hosts use for their own opcodes are called directly on a context.
 * Code addresses passed to the machine are byte offsets, while pc counts words. The host variable
 * table is shared, so a test that sets one takes it away again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/CoreOpcodes.h"
#include "script/ScriptMachine.h"
#include "script/ScriptStringTable.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"
#include "tsuzuri-tool/Assembler.h"
#include "writers/CodeFileWriter.h"
#include "ScriptTestUtil.h"

namespace {

// A code file header with the given sizes, followed by `payload` bytes of 0x01.
std::vector<uint8_t> CodeFile(uint32_t code, uint32_t strings, uint32_t data, size_t payload) {
    std::vector<uint8_t> out = writers::CodeFileHeader(code, strings, data);
    out.resize(out.size() + payload, 0x01);
    return out;
}

TEST(ScriptMachineLoad, BadFilesFailAndLeaveTheMachineEmpty) {
    std::vector<uint8_t> shortHeader = CodeFile(0, 0, 0, 0);
    shortHeader.pop_back();
    std::vector<uint8_t> wrongMagic = CodeFile(4, 0, 0, 4);
    wrongMagic[3] = 'X';
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;  // empty: no file at all
    };
    // Several cases sit right at a limit. Strings past the end: 4 + 9 is 13 bytes against a
    // payload of 12. The wrapping sizes: 0xFFFFFFFC + 8 is 4 in 32 bits, exactly the payload, so a
    // 32-bit sum would accept them. The data area is one word too large.
    const Case cases[] = {
        {"missing file", {}},
        {"shorter than the header", shortHeader},
        {"wrong magic", wrongMagic},
        {"code size not a multiple of 4", CodeFile(6, 0, 0, 8)},
        {"code past the end of the file", CodeFile(8, 0, 0, 4)},
        {"strings past the end of the file", CodeFile(4, 9, 0, 12)},
        {"sizes that wrap 32 bits", CodeFile(0xFFFFFFFC, 8, 0, 4)},
        {"data area over 16M words", CodeFile(4, 0, kMaxScriptDataWords + 1, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a machine that has code, data and a string, so the checks below
        // show that a failed load empties it instead of keeping the old script.
        LoadedScript s(".data 2\nmov r0, 1\nend\n.string \"old\"");
        if (!c.bytes.empty()) {
            TempDir dir;
            dir.Write("bad.bin", c.bytes);
            ScopedProgramFolder folder(dir);
            EXPECT_EQ(s.machine.Load("bad.bin"), 0);
        } else {
            EXPECT_EQ(s.machine.Load("nowhere.bin"), 0);
        }
        EXPECT_EQ(s.machine.CodeWords(), 0u);
        EXPECT_EQ(s.machine.Main().limit, 0u);
        EXPECT_EQ(s.machine.Data(), nullptr);
        EXPECT_EQ(s.machine.GetString(0), "");
        EXPECT_EQ(s.machine.RunMain(nullptr), 0);
        EXPECT_EQ(s.machine.FetchWord(s.machine.Main()), 0u);
    }
}

// A code file that does not load is told once on stderr: its name, where it was found and
// why, in words that say what is wrong with the header.
TEST(ScriptMachineLoad, AFileThatDoesNotLoadIsToldOnceWithItsSourceAndReason) {
    TempDir dir;
    std::vector<uint8_t> wrongMagic = CodeFile(4, 0, 0, 4);
    wrongMagic[3] = 'X';
    dir.Write("magic.bin", wrongMagic);
    dir.Write("tiny.bin", std::vector<uint8_t>(27, 0));
    dir.Write("odd.bin", CodeFile(6, 0, 0, 8));
    dir.Write("past.bin", CodeFile(4, 9, 0, 12));
    dir.Write("data.bin", CodeFile(4, 0, kMaxScriptDataWords + 1, 4));
    ScopedProgramFolder folder(dir);
    const std::string at = " (loose file " + dir.HostPath();
    struct Case {
        const char* file;
        std::string line;
    };
    const Case cases[] = {
        {"nowhere.bin", "tsuzuri: script nowhere.bin: not found (in no archive and no loose file)\n"},
        {"magic.bin", "tsuzuri: script magic.bin" + at +
                          "magic.bin): damaged: not a code file (no QZ_ZEM_CODE_FILE at its start)\n"},
        {"tiny.bin", "tsuzuri: script tiny.bin" + at +
                         "tiny.bin): damaged: 27 bytes, shorter than the 28-byte code file header\n"},
        {"odd.bin",
         "tsuzuri: script odd.bin" + at + "odd.bin): damaged: a code size of 6 bytes, not a multiple of 4\n"},
        {"past.bin", "tsuzuri: script past.bin" + at +
                         "past.bin): damaged: 4 code bytes and 9 string bytes run past the end of its 40 bytes\n"},
        {"data.bin", "tsuzuri: script data.bin" + at + "data.bin): too large: a data area of " +
                         std::to_string(kMaxScriptDataWords + 1) + " words, past the limit of " +
                         std::to_string(kMaxScriptDataWords) + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Three loads on two machines must print one line, so what has been told is remembered
        // outside the single machine.
        ScriptMachine machine, another;
        testing::internal::CaptureStderr();
        EXPECT_EQ(machine.Load(c.file), 0);
        EXPECT_EQ(machine.Load(c.file), 0);
        EXPECT_EQ(another.Load(c.file), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(machine.Name(), "");
    }

    // A file over the data left to its machine (a story stack's share) says so.
    dir.Write("big.bin", CodeFile(4, 0, 100, 4));
    ScriptMachine machine;
    // The limit is inclusive: 100 words fail against 99 and load against 100.
    machine.SetDataLimit(99);
    testing::internal::CaptureStderr();
    EXPECT_EQ(machine.Load("big.bin"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tsuzuri: script big.bin" + at +
                  "big.bin): too large: a data area of 100 words, past the 99 left to it\n");
    machine.SetDataLimit(100);
    EXPECT_EQ(machine.Load("big.bin"), 1);
    EXPECT_EQ(machine.Name(), "big.bin");
}

// What the code file writer writes is what the machine loads: each code word in its byte
// order, each text with the key taken off (an empty one keeps its number), the data size.
TEST(ScriptMachineLoad, AWrittenCodeFileLoadsBackAsWritten) {
    // The first word has four different bytes, so a wrong byte order shows; the others try all
    // bits set, zero and the top bit alone. The empty text must keep number 1, or the third text
    // would move down.
    const std::vector<uint32_t> code = {0x04030201, 0xFFFFFFFF, 0, 0x80000000};
    const std::vector<std::string> texts = {"line", "", "\x82\xA0\xFF"};
    TempDir dir;
    ScopedProgramFolder folder(dir);
    dir.Write("w.bin", writers::CodeFile(code, writers::CodeStringTable(texts, GetScriptStringKey()), 5));
    ScriptMachine m;
    ASSERT_EQ(m.Load("w.bin"), 1);
    ASSERT_EQ(m.CodeWords(), code.size());
    for (uint32_t i = 0; i < code.size(); ++i) EXPECT_EQ(*m.CodePtr(4 * i), code[i]) << "word " << i;
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(m.GetString(i), texts[static_cast<size_t>(i)]) << "text " << i;
    EXPECT_EQ(m.GetString(3), "");
    EXPECT_EQ(m.DataWords(), 5u);
}

TEST(ScriptMachineLoad, LoadResetsTheMainContextAndZeroesTheData) {
    // Leaves traces for Load to wipe: data, a word on each stack, r2 and pc. The division by 0
    // sets a status that Load keeps.
    LoadedScript s(".data 3\nmov data[4], 5\npush 1\ncall sub\nsub: mov r2, -1\ndiv r0, 0\nend");
    s.HostRun();
    ScriptContext& c = s.machine.Main();
    ASSERT_EQ(c.status, SCRIPT_DIV_ERROR);
    c.hi = 77;
    c.flags = kScriptFlagC;

    TempDir dir;
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(AssembleToFile(".data 3\nend\n.string \"A\"", "x.zasm", bytes, error)) << error;
    dir.Write("next.bin", bytes);
    ScopedProgramFolder folder(dir);
    ASSERT_EQ(s.machine.Load("next.bin"), 1);
    EXPECT_EQ(c.pc, 0u);
    EXPECT_EQ(c.limit, 1u);
    EXPECT_EQ(c.exprCount, 0u);
    EXPECT_EQ(c.callCount, 0u);
    EXPECT_EQ(c.regs[2], 0);
    EXPECT_EQ(c.dataSize, 3u);
    EXPECT_EQ(c.loadMarker, 1);
    ASSERT_EQ(s.machine.DataWords(), 3u);
    // The new file asks for the same 3 words as the old one, so a block reused without clearing
    // would still hold the 5.
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(s.machine.Data()[i], 0);
    EXPECT_EQ(s.machine.GetString(0), "A");
    // Status, flags and HI are not the loader's business.
    EXPECT_EQ(c.status, SCRIPT_DIV_ERROR);
    EXPECT_EQ(c.flags, kScriptFlagC);
    EXPECT_EQ(c.hi, 77);
}

TEST(ScriptMachineRun, EmptyCodeAndFinishedContextsDoNotRun) {
    LoadedScript empty("");
    EXPECT_EQ(empty.machine.Main().limit, 0u);
    // With a limit of 0, RunMain returns without touching anything: the caller's 5 and the old
    // status both stay.
    empty.machine.Main().status = SCRIPT_DIV_ERROR;
    int32_t result = 5;
    EXPECT_EQ(empty.machine.RunMain(&result), 0);
    EXPECT_EQ(result, 5);
    EXPECT_EQ(empty.machine.Main().status, SCRIPT_DIV_ERROR);

    LoadedScript s("setresult 3\nend\nsetresult 4\nend");
    // SETRESULT with its operands takes words 0 to 2 and END word 3, so the run stops with pc 4
    // and the next one starts at the second SETRESULT. Once pc is at the limit, a further run
    // leaves the caller's result alone.
    EXPECT_EQ(s.machine.RunMain(&result), 0);
    EXPECT_EQ(result, 3);
    EXPECT_EQ(s.machine.Main().pc, 4u);  // the next run continues after the 0
    EXPECT_EQ(s.machine.RunMain(&result), 0);
    EXPECT_EQ(result, 4);
    EXPECT_EQ(s.machine.RunMain(&result), 0);  // pc is at the limit now
    EXPECT_EQ(result, 4);
}

TEST(ScriptMachineRun, HostRunOnAWordZeroMovesOnOneWord) {
    LoadedScript s("end\nsetresult 1\nend");
    s.machine.Main().result = 9;
    // HostRun takes the 0 at word 0, replaces the 9 with 0 and stops; had it gone on, the result
    // would be 1.
    s.HostRun();
    EXPECT_EQ(s.machine.Main().pc, 1u);
    EXPECT_EQ(s.machine.Main().result, 0);
}

TEST(ScriptMachineRun, CallWithArgsRunsOnAFreshContext) {
    // r15 and r0 come back through the result; the subroutine ends on RET with no caller.
    LoadedScript s("end\nsub: mov r14, r15\nadd r14, r0\nsetresult r14\nmov var[0], r14\nret");
    int32_t host[1] = {};
    SetScriptVarTable(host, sizeof host);
    std::vector<int32_t> args(20);
    for (int i = 0; i < 20; ++i) args[i] = 100 + i;
    int32_t result = 0;
    // Address 4 is the byte offset of sub, one word after END. Twenty arguments fill r0 to r15
    // with 100 to 115 and the last four are dropped, so r15 + r0 is 215. Registers without an
    // argument are 0, which gives 100 with two arguments and 0 with a null array, whatever its
    // count.
    EXPECT_EQ(s.machine.CallWithArgs(4, &result, args.data(), 20), 0);
    EXPECT_EQ(result, 100 + 115);
    EXPECT_EQ(host[0], 215);
    EXPECT_EQ(s.machine.CallWithArgs(4, &result, args.data(), 2), 0);
    EXPECT_EQ(result, 100);  // r15 was not given
    EXPECT_EQ(s.machine.CallWithArgs(4, &result, nullptr, 5), 0);
    EXPECT_EQ(result, 0);
    std::vector<int32_t> regs(16, 1);
    EXPECT_EQ(s.machine.Call(4, &result, regs.data()), 0);
    EXPECT_EQ(result, 2);
    const ScriptContext& main = s.machine.Main();
    // The calls above ran on their own contexts, so the main one is still as loaded although sub
    // wrote r14 and the result.
    EXPECT_EQ(main.pc, 0u);
    EXPECT_EQ(main.regs[14], 0);
    EXPECT_EQ(main.result, 0);
    SetScriptVarTable(nullptr, 0);
}

TEST(ScriptMachineRun, ExecOpAnswersForTheCoreOpcodesOnly) {
    LoadedScript s("end");
    ScriptContext& c = s.machine.Main();
    // ExecOp returns 0 both for an opcode it does not handle and for one that fails. The status
    // tells them apart: it stays SCRIPT_OK for the first kind and becomes SCRIPT_STACK_UNDERFLOW
    // for ENOT on an empty stack.
    for (uint32_t op : {0u, 52u, 129u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(op);
        EXPECT_EQ(s.machine.ExecOp(c, op), 0);
        EXPECT_EQ(c.pc, 0u);
        EXPECT_EQ(c.status, SCRIPT_OK);
    }
    EXPECT_EQ(s.machine.ExecOp(c, static_cast<uint32_t>(ScriptOpcode::ENOT)), 0);  // empty stack
    EXPECT_EQ(c.status, SCRIPT_STACK_UNDERFLOW);
    c.status = SCRIPT_OK;
    s.machine.PushExpr(c, 4);
    EXPECT_EQ(s.machine.ExecOp(c, static_cast<uint32_t>(ScriptOpcode::ENOT)), 1);
    EXPECT_EQ(s.machine.PopExpr(c), ~4);
}

TEST(ScriptMachineRun, RegistersByLowByteAndCheckedCodeAccess) {
    LoadedScript s("end\n.word 5, 6, 7");
    ScriptContext& c = s.machine.Main();
    // The low byte of the number counts: 256 is register 0 and 0x10F is register 15. 16 is still
    // out of range after that, so the write is dropped and the read gives 0.
    s.machine.SetReg(c, 256, 11);
    EXPECT_EQ(c.regs[0], 11);
    s.machine.SetReg(c, 16, 12);
    EXPECT_EQ(s.machine.GetReg(c, 16), 0);
    EXPECT_EQ(s.machine.GetReg(c, 0x10F), c.regs[15]);
    s.machine.SetMainReg(3, -4);
    EXPECT_EQ(s.machine.GetMainReg(3), -4);

    ASSERT_NE(s.machine.CodePtr(7), nullptr);
    EXPECT_EQ(*s.machine.CodePtr(7), 5u);  // low bits ignored: word 1
    EXPECT_EQ(s.machine.CodePtr(16), nullptr);
    // The code is 4 words, 16 bytes. A span may end at byte 16 and an empty one may start there,
    // but not at 20. With a count of 0xFFFFFFFF, 4 + 4 * count wraps to 0 in 32 bits, so the range
    // check must not rely on that sum.
    const uint32_t* span = s.machine.CodeSpan(4, 3);
    ASSERT_NE(span, nullptr);
    EXPECT_EQ(span[2], 7u);
    EXPECT_EQ(s.machine.CodeSpan(4, 4), nullptr);
    EXPECT_EQ(s.machine.CodeSpan(16, 0), s.machine.CodePtr(0) + 4);
    EXPECT_EQ(s.machine.CodeSpan(20, 0), nullptr);
    EXPECT_EQ(s.machine.CodeSpan(4, 0xFFFFFFFF), nullptr);

    c.pc = 3;
    // PeekWord leaves pc alone and FetchWord moves it on; at the limit both give 0 and pc stays.
    EXPECT_EQ(s.machine.PeekWord(c), 7u);
    EXPECT_EQ(s.machine.FetchWord(c), 7u);
    EXPECT_EQ(s.machine.PeekWord(c), 0u);
    EXPECT_EQ(s.machine.FetchWord(c), 0u);
    EXPECT_EQ(c.pc, 4u);
}

// The operations hosts call for their own opcodes' operands and subroutine calls.
TEST(ScriptMachineRun, HostDecodeOperandsAndCallSub) {
    // Words: 0, then A [8] with B 5, then A none with B 7.
    LoadedScript s("end\n.word 0x00220021, 8, 5\n.word 0x00220000, 7");
    ScriptContext& c = s.machine.Main();
    uint32_t* a = nullptr;
    uint32_t* b = nullptr;
    c.pc = 2;
    // The low half of the operand word describes A and the high half B, and their extra words are
    // taken in that order. A's extra word, word 2, holds the byte offset 8, which is word 2
    // itself. B is the literal in word 3, and its pointer leads straight into the code.
    s.machine.DecodeOperands(c, 0x00220021, &a, &b);
    EXPECT_EQ(a, s.machine.CodePtr(8));
    EXPECT_EQ(b, s.machine.CodePtr(12));
    EXPECT_EQ(c.pc, 4u);
    // Without A wanted, A's extra word is not taken: B is read from the next word.
    c.pc = 2;
    s.machine.DecodeOperands(c, 0x00220021, nullptr, &b);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(*b, 8u);
    EXPECT_EQ(c.pc, 3u);
    c.pc = 5;
    s.machine.DecodeOperands(c, 0x00220000, &a, &b);
    EXPECT_EQ(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(*b, 7u);
    EXPECT_EQ(s.machine.OperandPtr(c, 0x00010027), nullptr);  // type 39: none, nothing consumed
    EXPECT_EQ(c.pc, 6u);

    c.pc = 3;
    // 22 is cut to a whole word, 22 / 4 = 5. The return address is pushed as a byte offset: pc 3 *
    // 4 is 12.
    s.machine.CallSub(c, 22);
    EXPECT_EQ(c.pc, 5u);
    ASSERT_EQ(c.callCount, 1u);
    EXPECT_EQ(c.callStack[0], 12u);
}

// The last instruction's A names a cell through an extra word that is not there: it is
// missing, as any other unusable operand, and must not land on cell 0 of its table.
TEST(ScriptMachineRun, AnExtraWordPastTheCodesEndIsNoOperand) {
    struct Case { const char* name; uint32_t type; };
    const Case kCases[] = {{"code word", kOperandCode}, {"host variable", kOperandHostVar},
                           {"data word", kOperandData}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ScopedProgramFolder folder(dir);
        // The code is five words: a whole MOV in words 0 to 2, then one in words 3 and 4 whose
        // extra word would be word 5, at the limit. FetchWord gives 0 there, and taken as an
        // offset that would name cell 0 of the table.
        CodeImage image;
        // r0 = 5, then MOV A <- r0 with A's extra word missing.
        image.code = {17, kOperandReg0 | (kOperandImmediate << 16), 5, 17, c.type | (kOperandReg0 << 16)};
        image.dataWords = 2;
        dir.Write("t.bin", WriteCodeFile(image));
        ScriptMachine m;
        ASSERT_EQ(m.Load("t.bin"), 1);
        int32_t host[2] = {0, 0};
        SetScriptVarTable(host, sizeof host);
        m.RunMain(nullptr);
        SetScriptVarTable(nullptr, 0);
        EXPECT_EQ(m.Main().regs[0], 5);
        EXPECT_EQ(*m.CodePtr(0), 17u);
        EXPECT_EQ(host[0], 0);
        EXPECT_EQ(m.Data()[0], 0);

        ScriptContext& ctx = m.Main();
        ctx.pc = m.CodeWords();
        EXPECT_EQ(m.OperandPtr(ctx, c.type), nullptr);
        EXPECT_EQ(ctx.pc, m.CodeWords());
    }
}

TEST(ScriptMachineRun, StacksReportOverflowAndUnderflow) {
    ScriptMachine m;
    ScriptContext c;
    EXPECT_EQ(m.PopExpr(c), 0);
    EXPECT_EQ(c.status, SCRIPT_STACK_UNDERFLOW);
    c.status = SCRIPT_OK;
    // The depth is 128: 0 to 127 fit, and 999 is refused without replacing the top, so the next
    // pop gives 127.
    for (int i = 0; i < 128; ++i) m.PushExpr(c, i);
    EXPECT_EQ(c.status, SCRIPT_OK);
    m.PushExpr(c, 999);
    EXPECT_EQ(c.status, SCRIPT_STACK_OVERFLOW);
    EXPECT_EQ(m.PopExpr(c), 127);
    c.callCount = 128;
    m.PushCall(c, 5);
    EXPECT_EQ(c.callCount, 128u);
    c.callCount = 0;
    c.status = SCRIPT_OK;
    EXPECT_EQ(m.PopCall(c), 0u);
    EXPECT_EQ(c.status, SCRIPT_STACK_UNDERFLOW);
    // A count past the depth (a host or a bad save set it) pops from the real top.
    c.exprCount = 5000;
    c.status = SCRIPT_OK;
    // The count is cut to 128 before the pop, so index 127 is read and 127 is left, not 4999.
    EXPECT_EQ(m.PopExpr(c), c.exprStack[127]);
    EXPECT_EQ(c.exprCount, 127u);
}

TEST(ScriptContextLayout, StoresEveryFieldAtItsOffset) {
    ScriptContext c;
    c.limit = 0x01010101;
    c.pc = 0x02020202;
    c.result = -3;
    for (int i = 0; i < 16; ++i) c.regs[i] = 0x100 + i;
    for (int i = 0; i < 128; ++i) c.exprStack[i] = 0x2000 + i;
    for (int i = 0; i < 128; ++i) c.callStack[i] = 0x30000 + i;
    c.exprCount = 7;
    c.callCount = 8;
    c.dataSize = 9;
    c.status = SCRIPT_DIV_ERROR;
    c.flags = kScriptFlagS | kScriptFlagZ;
    c.loadMarker = 1;
    c.hi = -11;
    c.lo = 12;
    c.halt = 1;
    std::vector<uint8_t> bytes(kScriptContextSize + 1, 0xEE);
    c.Store(bytes.data());
    EXPECT_EQ(bytes[kScriptContextSize], 0xEE);  // nothing written past the record
    // Reads the lowest byte first whatever the byte order of the host, since the stored record is
    // little-endian.
    auto at = [&](size_t off) {
        return static_cast<uint32_t>(bytes[off]) | bytes[off + 1] << 8 | bytes[off + 2] << 16 |
               static_cast<uint32_t>(bytes[off + 3]) << 24;
    };
    // The arrays are checked at both ends: r15 at 12 + 15 * 4 = 72, the last expression word at 76
    // + 127 * 4 = 584, the last return address at 588 + 127 * 4 = 1096. Negative values appear in
    // two's complement, so -3 is 0xFFFFFFFD.
    const struct {
        size_t offset;
        uint32_t value;
    } fields[] = {
        {0, 0x01010101}, {4, 0x02020202}, {8, 0xFFFFFFFD}, {12, 0x100}, {72, 0x10F},
        {76, 0x2000},    {584, 0x207F},   {588, 0x30000}, {1096, 0x3007F}, {1100, 7},
        {1104, 8},       {1108, 9},       {1112, 4},      {1116, 0x80000001}, {1120, 1},
        {1124, 0xFFFFFFF5}, {1128, 12},   {1132, 1},
    };
    for (const auto& f : fields) EXPECT_EQ(at(f.offset), f.value) << "offset " << f.offset;

    ScriptContext back;
    EXPECT_EQ(back.Restore(bytes.data()), 1);
    // Storing the restored context must give the same bytes, which catches a field that Restore
    // leaves out.
    std::vector<uint8_t> again(kScriptContextSize);
    back.Store(again.data());
    EXPECT_TRUE(std::equal(again.begin(), again.end(), bytes.begin()));
}

TEST(ScriptContextLayout, RestoreCutsStackCountsPastTheDepth) {
    std::vector<uint8_t> bytes(kScriptContextSize, 0);
    // The count is little-endian, so 0x10 in its second byte means 0x1000. The 129 in the next
    // count is one past the depth.
    bytes[1100 + 1] = 0x10;  // 4096 expression words
    bytes[1104] = 129;
    ScriptContext c;
    // The 0 reports the bad counts, yet both are cut to 128, so later pushes and pops stay inside
    // the arrays.
    EXPECT_EQ(c.Restore(bytes.data()), 0);
    EXPECT_EQ(c.exprCount, 128u);
    EXPECT_EQ(c.callCount, 128u);
}

TEST(ScriptMachineState, InitFromCopiesOnlyLimitAndDataSize) {
    ScriptMachine m;
    ScriptContext src, dst;
    src.limit = 40;
    src.dataSize = 6;
    src.pc = 3;
    dst.pc = 9;
    dst.loadMarker = 1;
    dst.regs[1] = 5;
    // The two contexts start with different pcs, so a copied one would show as 3. InitFrom clears
    // loadMarker but keeps the old pc and registers; a context that has been used before needs
    // ResetContext as well, which leaves the limit in place.
    EXPECT_EQ(m.InitFrom(dst, src), 1);
    EXPECT_EQ(dst.limit, 40u);
    EXPECT_EQ(dst.dataSize, 6u);
    EXPECT_EQ(dst.loadMarker, 0);
    EXPECT_EQ(dst.pc, 9u);
    EXPECT_EQ(dst.regs[1], 5);
    m.ResetContext(dst);
    EXPECT_EQ(dst.pc, 0u);
    EXPECT_EQ(dst.regs[1], 0);
    EXPECT_EQ(dst.limit, 40u);
}

}  // namespace
