/*
 * Assembles small script programs, runs them and compares the machine's state afterwards with
 * expected values. Most cases are rows in three tables: Check loads a row's source, runs it
 * through the host loop or the machine's own run, and Observe turns each named observation into a
 * number. Jump conditions and stack operators build their source text in loops instead. Host
 * variables are reached through a table registered by pointer outside the machine, so it is set
 * before a run and unregistered afterwards.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "script/ScriptMachine.h"
#include "ScriptTestUtil.h"

namespace {

struct Want {
    const char* what;  // rN, hi, lo, flags, status, pc, result, halt, expr, calls, eN, cN, codeN, varN, dataN
    // Holds signed words and unsigned flags alike: 0x80000000 in a row means 2147483648, not
    // INT32_MIN.
    int64_t value;
};

struct Program {
    const char* name;
    const char* source;
    std::vector<Want> want;
    bool viaRun = false;  // ScriptMachine::Run instead of the host loop
};

// Size of the host variable table in words. Index 8 is the first one past it, which an operand row
// uses to reach a missing variable while var7 shows that the neighbour stays 0.
constexpr uint32_t kVarCount = 8;

// Resolves an observation name to a number. Exact names come first, then the longer prefixes, then
// single letters; the order matters because calls and code3 also begin with c, and expr with e.
// Register, stack and var indices are not range-checked, so a row must keep them within their
// arrays, for example var0 to var7.
int64_t Observe(ScriptMachine& m, const int32_t* vars, const std::string& what) {
    const ScriptContext& c = m.Main();
    auto index = [&](size_t prefix) { return static_cast<uint32_t>(std::stoul(what.substr(prefix))); };
    if (what == "hi") return c.hi;
    if (what == "lo") return c.lo;
    if (what == "flags") return c.flags;
    if (what == "status") return c.status;
    if (what == "pc") return c.pc;
    if (what == "result") return c.result;
    if (what == "halt") return c.halt;
    if (what == "expr") return c.exprCount;
    if (what == "calls") return c.callCount;
    if (what.rfind("code", 0) == 0) {
        // N counts words while CodeSpan takes a byte address, so code9 asks for address 36. The
        // word is read as signed, letting a row expect -5, and INT64_MIN marks a missing word
        // because no 32-bit value equals it.
        const uint32_t* w = m.CodeSpan(index(4) * 4, 1);
        return w ? static_cast<int64_t>(static_cast<int32_t>(*w)) : INT64_MIN;
    }
    if (what.rfind("var", 0) == 0) return vars[index(3)];
    if (what.rfind("data", 0) == 0) return index(4) < m.DataWords() ? m.Data()[index(4)] : INT64_MIN;
    if (what[0] == 'r') return c.regs[index(1)];
    if (what[0] == 'e') return c.exprStack[index(1)];
    if (what[0] == 'c') return c.callStack[index(1)];
    ADD_FAILURE() << "unknown observation " << what;
    return 0;
}

// Runs one row on a new machine. The variable table is a zeroed local array, so rows cannot affect
// each other through it, and it must be unregistered before the return or the pointer would
// outlive the array. EXPECT failures do not leave the function, so they still reach that last
// call.
void Check(const Program& p) {
    SCOPED_TRACE(p.name);
    int32_t vars[kVarCount] = {};
    SetScriptVarTable(vars, sizeof vars);
    LoadedScript s(p.source);
    if (s.ok()) {
        // The two paths differ after a RET with no caller: the host loop carries on, while Run
        // stops after one more fetch.
        if (p.viaRun) s.machine.RunMain(nullptr);
        else s.HostRun();
        for (const Want& w : p.want) EXPECT_EQ(Observe(s.machine, vars, w.what), w.value) << w.what;
    }
    SetScriptVarTable(nullptr, 0);
}

// The expected pc values count the operands' extra words. In the second row mov r3, tbl fills
// words 0 to 2, mov r0, [r3] words 3 and 4, mov [r3], 9 words 5 to 7 and end word 8, so tbl is
// code9 and pc stops at 9. In a raw type word the low half names A and the high half B. An
// unusable operand's extra word must still be consumed, or the next instruction would be decoded
// from the wrong place.
const Program kOperandPrograms[] = {
    {"registers r0 to r15", "mov r0, 7\nmov r15, r0\nmov r7, r15\nend",
     {{"r0", 7}, {"r15", 7}, {"r7", 7}, {"pc", 8}}},
    {"code word at the address in a register, read and written",
     "mov r3, tbl\nmov r0, [r3]\nmov [r3], 9\nend\ntbl: .word 42",
     {{"r0", 42}, {"code9", 9}, {"pc", 9}}},
    {"code address 8 is code word 2", "mov r0, [8]\nend", {{"r0", 8}, {"pc", 4}}},
    {"code word at a fixed address written", "mov [tbl], 7\nmov r0, [tbl]\nend\ntbl: .word 5",
     {{"code8", 7}, {"r0", 7}}},
    {"an immediate is a code cell: NEG changes the word a later read sees", "neg 5\nmov r0, [8]\nend",
     {{"code2", -5}, {"r0", -5}}},
    {"NEG of an immediate executed twice negates it back",
     "loop: neg 5\nadd r1, 1\ncmp r1, 2\njnz loop\nend", {{"code2", 5}, {"r1", 2}, {"pc", 13}}},
    {"host variable read and written", "mov var[3], 11\nadd r0, var[3]\nend", {{"var3", 11}, {"r0", 11}}},
    {"host variable at the table's size is none, its words still consumed",
     "mov r1, 4\nmov var[8], 1\nmov r2, var[8]\nmov r0, 5\nend",
     {{"r0", 5}, {"r1", 4}, {"r2", 0}, {"var7", 0}, {"pc", 14}}},
    {"data word by byte offset", ".data 4\nmov data[8], 3\nmov r0, data[8]\nend", {{"data2", 3}, {"r0", 3}}},
    {"data offset past the data area is none",
     ".data 4\nmov data[16], 1\nmov r0, data[16]\nmov r1, 2\nend", {{"r0", 0}, {"r1", 2}, {"data3", 0}}},
    {"code addresses outside the code are none",
     "mov r3, 0x100000\nmov r0, [r3]\nmov [4000], 1\nmov r1, [4000]\nmov r2, 1\nend",
     {{"r0", 0}, {"r1", 0}, {"r2", 1}, {"pc", 16}}},
    {"HI and LO as operands", "mov hi, 5\nmov lo, hi\nadd lo, 1\nmov r0, lo\nend",
     {{"hi", 5}, {"lo", 6}, {"r0", 6}}},
    {"type 0 and types above 38 are none; one-operand opcodes ignore the high half",
     ".word 17, 0x00010000\n.word 17, 0x00010027\n.word 17, 0x00270001\n.word 2, 0x00220022, 9\n"
     "mov r1, 1\nend",
     {{"result", 9}, {"r1", 1}, {"r0", 0}, {"pc", 13}}},
    {"MOV into an immediate stores nothing and consumes both extra words",
     ".word 17, 0x00220022, 5, 6\nmov r0, 1\nend", {{"code2", 5}, {"code3", 6}, {"r0", 1}}},
    {"unknown words pass as one word each", ".word 60\n.word -1\nmov r0, 1\nend", {{"r0", 1}, {"pc", 6}}},
};

// Flags combine Z as 1, C as 2 and S as 0x80000000. C after ADD is not the plain unsigned carry: 5
// + -7 is 5 + 0xFFFFFFF9 = 0xFFFFFFFE, which stays within 32 bits, yet C is expected. In the CMP
// rows it is the unsigned borrow, set for 1 against 2 and clear for 0xFFFFFFFF against 1. DIV
// truncates towards zero: 7 = -2 * -3 + 1.
const Program kArithmeticPrograms[] = {
    {"ADD 2147483647 + 1: S set, Z and C clear", "mov r0, 2147483647\nadd r0, 1\nend",
     {{"r0", INT32_MIN}, {"flags", 0x80000000}}},
    {"ADD -1 + 1: Z and C set", "mov r0, -1\nadd r0, 1\nend", {{"r0", 0}, {"flags", 3}}},
    {"ADD 5 + -7: S and C set", "mov r0, 5\nadd r0, -7\nend", {{"r0", -2}, {"flags", 0x80000002}}},
    {"ADD wrapping to a positive value: C set, the exact sum is negative",
     "mov r0, -2147483648\nadd r0, -1\nend", {{"r0", INT32_MAX}, {"flags", 2}}},
    {"ADD of two positives sets no flag", "mov r0, 2\nadd r0, 3\nend", {{"r0", 5}, {"flags", 0}}},
    {"CMP 1, 2: C and S set, nothing stored", "mov r0, 1\ncmp r0, 2\nend", {{"r0", 1}, {"flags", 0x80000002}}},
    {"CMP -1, 1: S set, C clear", "mov r0, -1\ncmp r0, 1\nend", {{"flags", 0x80000000}}},
    {"CMP of equal values: Z only", "mov r0, 3\ncmp r0, 3\nend", {{"flags", 1}}},
    {"SUB wraps and leaves the flags", "mov r0, -1\nadd r0, 1\nmov r1, -2147483648\nsub r1, 1\nend",
     {{"r1", INT32_MAX}, {"flags", 3}}},
    {"MUL 65536 * 65536 into HI:LO, A unchanged", "mov r0, 65536\nmul r0, 65536\nend",
     {{"hi", 1}, {"lo", 0}, {"r0", 65536}, {"flags", 0}}},
    {"MUL -1 * 1", "mov r0, -1\nmul r0, 1\nend", {{"hi", -1}, {"lo", -1}}},
    {"DIV 7 by -2: quotient in HI, remainder in LO", "mov r0, 7\ndiv r0, -2\nend",
     {{"hi", -3}, {"lo", 1}, {"r0", 7}, {"status", 0}}},
    {"DIV by 0: status 4, HI and LO unchanged", "mov hi, 11\nmov lo, 12\nmov r0, 7\ndiv r0, 0\nend",
     {{"status", 4}, {"hi", 11}, {"lo", 12}}},
    {"DIV -2147483648 by -1: HI keeps the value, LO 0", "mov r0, -2147483648\ndiv r0, -1\nend",
     {{"hi", INT32_MIN}, {"lo", 0}, {"status", 0}}},
    {"AND, OR, XOR, NOT, NEG",
     "mov r0, 12\nand r0, 10\nmov r1, 12\nor r1, 10\nmov r2, 12\nxor r2, 10\nnot r3\n"
     "mov r4, 5\nneg r4\nmov r5, -2147483648\nneg r5\nend",
     {{"r0", 8}, {"r1", 14}, {"r2", 6}, {"r3", -1}, {"r4", -5}, {"r5", INT32_MIN}, {"flags", 0}}},
    {"shifts and rotations take the count mod 32",
     "mov r0, -8\nsar r0, 1\nmov r1, -2147483648\nshr r1, 31\nmov r2, -2147483647\nrol r2, 1\n"
     "mov r3, 1\nror r3, 1\nmov r4, 1\nshl r4, 33\nmov r5, 0x40000000\nshl r5, 2\n"
     "mov r6, 0x12345678\nror r6, 32\nend",
     {{"r0", -4}, {"r1", 1}, {"r2", 3}, {"r3", INT32_MIN}, {"r4", 2}, {"r5", 0}, {"r6", 0x12345678}}},
    {"SETRESULT", "setresult 42\nend", {{"result", 42}}},
};

// Stacked return addresses count bytes and pc counts words, so jmp 4000 leaves pc at 1000. In the
// 129-call row the first call fills words 0 to 2 and pushes 12, the nested one fills words 13 to
// 15 and pushes 64; call n makes r0 equal n, so the 129th finds 128 entries. In the row with an
// earlier status RET still takes the address off, clears the status and falls through to the next
// word, so r2 becomes 2 and r1 stays 0.
const Program kFlowPrograms[] = {
    {"JMP through a register", "mov r2, target\njmp r2\nmov r0, 1\ntarget: mov r1, 1\nend",
     {{"r0", 0}, {"r1", 1}}},
    {"CALL and RET come back after the call", "call sub\nmov r1, 2\nend\nsub: mov r0, 1\nret",
     {{"r0", 1}, {"r1", 2}, {"pc", 7}, {"calls", 0}}},
    {"RET on an empty call stack: status cleared, halt set, a host goes on", "ret\nmov r0, 1\nend",
     {{"r0", 1}, {"halt", 1}, {"status", 0}, {"pc", 5}}},
    {"RET on an empty call stack ends Run after the next fetch", "ret\nmov r0, 1\nend",
     {{"r0", 0}, {"halt", 1}, {"status", 0}, {"pc", 2}}, true},
    {"RET under an earlier status halts without jumping",
     "div r0, 0\ncall sub\nmov r1, 1\nend\nsub: ret\nmov r2, 2\nend",
     {{"r1", 0}, {"r2", 2}, {"status", 0}, {"halt", 1}, {"calls", 0}, {"pc", 15}}},
    {"POP under an earlier status pops but stores nothing", "div r0, 0\npush 7\nmov r1, 3\npop r1\nend",
     {{"r1", 3}, {"expr", 0}, {"status", 4}}},
    {"PUSH and POP", "mov r0, 5\npush r0\npush 7\npop r1\npop r2\nend",
     {{"r1", 7}, {"r2", 5}, {"expr", 0}, {"status", 0}}},
    {"POP on an empty stack keeps its destination", "mov r0, 9\npop r0\nend", {{"r0", 9}, {"status", 3}}},
    {"POP into an immediate writes that code word", "push 4\npop 0\nend", {{"code5", 4}, {"expr", 0}}},
    {"the 129th push is lost with status 2",
     "loop: push r1\nadd r1, 1\ncmp r1, 129\njnz loop\nend",
     {{"status", 2}, {"expr", 128}, {"e127", 127}, {"r1", 129}}},
    {"the 129th call loses its return address and still jumps",
     "call sub\nend\nsub: add r0, 1\ncmp r0, 129\njz done\ncall sub\ndone: end",
     {{"status", 2}, {"calls", 128}, {"c0", 12}, {"c1", 64}, {"c127", 64}, {"r0", 129}, {"pc", 17}}},
    {"a stack operator with too few words: status 3, stack unchanged", "push 1\neadd\nend",
     {{"status", 3}, {"expr", 1}, {"e0", 1}}},
    {"EDIV by 0: status 4, the divisor taken off", "push 7\npush 0\nediv\nend",
     {{"status", 4}, {"expr", 1}, {"e0", 7}}},
    {"EMOD by 0: status 4, the divisor taken off", "push 7\npush 0\nemod\nend",
     {{"status", 4}, {"expr", 1}, {"e0", 7}}},
    {"running off the code's end ends the run there", "mov r0, 1", {{"r0", 1}, {"pc", 3}}},
    {"a jump past the code's end ends the run", "jmp 4000\nend", {{"pc", 1000}}},
};

TEST(ScriptMachinePrograms, OperandTypes) {
    for (const Program& p : kOperandPrograms) Check(p);
}

TEST(ScriptMachinePrograms, ArithmeticAndFlags) {
    for (const Program& p : kArithmeticPrograms) Check(p);
}

TEST(ScriptMachinePrograms, JumpsCallsAndStacks) {
    for (const Program& p : kFlowPrograms) Check(p);
}

// Every conditional jump and call against the three flag states that CMP can leave.
TEST(ScriptMachinePrograms, ConditionsTestTheFlags) {
    struct FlagState {
        const char* setup;
        bool z, c, s;
    };
    const FlagState states[] = {
        {"mov r9, 0\ncmp r9, 0", true, false, false},
        {"mov r9, 1\ncmp r9, 2", false, true, true},
        {"mov r9, 2\ncmp r9, 1", false, false, false},
    };
    struct Condition {
        const char* suffix;
        bool (*test)(const FlagState&);
    };
    // Each condition is paired with its complement, so in every flag state exactly one of the two
    // must be taken.
    const Condition conditions[] = {
        {"z", [](const FlagState& f) { return f.z; }},  {"nz", [](const FlagState& f) { return !f.z; }},
        {"c", [](const FlagState& f) { return f.c; }},  {"nc", [](const FlagState& f) { return !f.c; }},
        {"s", [](const FlagState& f) { return f.s; }},  {"ns", [](const FlagState& f) { return !f.s; }},
    };
    for (const FlagState& f : states) {
        for (const Condition& cond : conditions) {
            for (const char* kind : {"j", "call"}) {
                const std::string mnemonic = std::string(kind) + cond.suffix;
                SCOPED_TRACE(mnemonic + " after " + f.setup);
                // Exactly one of r0 and r1 ends up 1: the fall-through path sets r0 and stops, the
                // target sets r1. The target finishes with end and not ret, so a taken call leaves
                // its return address on the stack to be checked. mov, cmp and the jump take three
                // words each, which puts that address at 9 * 4 = 36.
                LoadedScript s(std::string(f.setup) + "\n" + mnemonic +
                               " target\nmov r0, 1\nend\ntarget: mov r1, 1\nend");
                s.HostRun();
                const bool taken = cond.test(f);
                const ScriptContext& c = s.machine.Main();
                EXPECT_EQ(c.regs[0], taken ? 0 : 1);
                EXPECT_EQ(c.regs[1], taken ? 1 : 0);
                const bool call = std::string(kind) == "call";
                EXPECT_EQ(c.callCount, call && taken ? 1u : 0u);
                if (call && taken) {
                    EXPECT_EQ(c.callStack[0], 36u);  // the word after the call
                }
            }
        }
    }
}

// Each case pushes its operands, applies one operator and pops the result into r0. The empty stack
// afterwards shows that the operator removed its inputs and pushed a single word.
TEST(ScriptMachinePrograms, StackOperators) {
    struct Case {
        const char* op;
        std::vector<int32_t> pushed;  // second, then top; only top for the unary operators
        int32_t want;
    };
    // EDIV and EMOD treat their words as unsigned: -1 is 4294967295, giving 2147483647 for / 2 and
    // 5 for % 10. The ordering comparisons are signed, since -1 > 1 gives 0. Results keep the low
    // 32 bits: 65536 * 65537 = 2^32 + 65536 leaves 65536. The mnemonic eor is the inclusive or, 12
    // | 10 = 14, while exor gives 6.
    const Case cases[] = {
        {"eadd", {2147483647, 1}, INT32_MIN}, {"esub", {5, 7}, -2},   {"emul", {65536, 65537}, 65536},
        {"ediv", {-1, 2}, 2147483647},        {"emod", {-1, 10}, 5},  {"eand", {12, 10}, 8},
        {"eor", {12, 10}, 14},                {"exor", {12, 10}, 6},  {"eeq", {3, 3}, 1},
        {"eeq", {3, 4}, 0},                   {"ene", {3, 4}, 1},     {"egt", {-1, 1}, 0},
        {"egt", {2, 1}, 1},                   {"ege", {2, 2}, 1},     {"ele", {-1, 1}, 1},
        {"ele", {2, 1}, 0},                   {"elt", {-1, 1}, 1},    {"elt", {1, 1}, 0},
        {"eneg", {5}, -5},                    {"eneg", {INT32_MIN}, INT32_MIN},
        {"enot", {0}, -1},                    {"elnot", {0}, 1},      {"elnot", {-7}, 0},
    };
    for (const Case& c : cases) {
        std::string source;
        for (int32_t v : c.pushed) source += "push " + std::to_string(v) + "\n";
        source += std::string(c.op) + "\npop r0\nend";
        SCOPED_TRACE(source);
        LoadedScript s(source);
        s.HostRun();
        EXPECT_EQ(s.machine.Main().regs[0], c.want);
        EXPECT_EQ(s.machine.Main().exprCount, 0u);
        EXPECT_EQ(s.machine.Main().status, SCRIPT_OK);
    }
}

}  // namespace
