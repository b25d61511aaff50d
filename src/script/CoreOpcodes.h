#pragma once

// The core opcodes 1 to 51 that every script machine executes itself, one row each. The
// machine decodes an opcode's operands as its row says and then calls its handler
// CoreOp_<mnemonic> (script/ScriptMachine.cpp).

#include <iterator>

#include "script/Opcodes.h"

// What a core opcode's handler works on: the context, the decoded operands and the counter.
struct CoreOperands;
using CoreOpcodeRow = OpcodeRow<CoreOperands>;

// number, mnemonic, operand form, values it needs on the expression stack
#define TSUZURI_CORE_OPCODES(OP)  \
    OP(1, RET, kNone, 0)          \
    OP(2, SETRESULT, kOne, 0)     \
    OP(3, JMP, kOne, 0)           \
    OP(4, JZ, kOne, 0)            \
    OP(5, JNZ, kOne, 0)           \
    OP(6, JC, kOne, 0)            \
    OP(7, JNC, kOne, 0)           \
    OP(8, JNS, kOne, 0)           \
    OP(9, JS, kOne, 0)            \
    OP(10, CALL, kOne, 0)         \
    OP(11, CALLZ, kOne, 0)        \
    OP(12, CALLNZ, kOne, 0)       \
    OP(13, CALLC, kOne, 0)        \
    OP(14, CALLNC, kOne, 0)       \
    OP(15, CALLNS, kOne, 0)       \
    OP(16, CALLS, kOne, 0)        \
    OP(17, MOV, kTwo, 0)          \
    OP(18, ADD, kTwo, 0)          \
    OP(19, SUB, kTwo, 0)          \
    OP(20, MUL, kTwo, 0)          \
    OP(21, DIV, kTwo, 0)          \
    OP(22, AND, kTwo, 0)          \
    OP(23, OR, kTwo, 0)           \
    OP(24, XOR, kTwo, 0)          \
    OP(25, NEG, kOne, 0)          \
    OP(26, NOT, kOne, 0)          \
    OP(27, CMP, kTwo, 0)          \
    OP(28, SHL, kTwo, 0)          \
    OP(29, SHR, kTwo, 0)          \
    OP(30, SAR, kTwo, 0)          \
    OP(31, ROL, kTwo, 0)          \
    OP(32, ROR, kTwo, 0)          \
    OP(33, PUSH, kOne, 0)         \
    OP(34, POP, kOne, 0)          \
    OP(35, EADD, kStack, 2)       \
    OP(36, ESUB, kStack, 2)       \
    OP(37, EMUL, kStack, 2)       \
    OP(38, EDIV, kStack, 2)       \
    OP(39, EMOD, kStack, 2)       \
    OP(40, EAND, kStack, 2)       \
    OP(41, EOR, kStack, 2)        \
    OP(42, EXOR, kStack, 2)       \
    OP(43, ENEG, kStack, 1)       \
    OP(44, ENOT, kStack, 1)       \
    OP(45, ELNOT, kStack, 1)      \
    OP(46, EEQ, kStack, 2)        \
    OP(47, ENE, kStack, 2)        \
    OP(48, EGT, kStack, 2)        \
    OP(49, EGE, kStack, 2)        \
    OP(50, ELE, kStack, 2)        \
    OP(51, ELT, kStack, 2)

// The core opcodes by mnemonic, for code that writes code words.
enum class ScriptOpcode : uint32_t {
#define TSUZURI_CORE_ENUM(number, name, form, pops) name = number,
    TSUZURI_CORE_OPCODES(TSUZURI_CORE_ENUM)
#undef TSUZURI_CORE_ENUM
};

#define TSUZURI_CORE_DECLARE(number, name, form, pops) void CoreOp_##name(CoreOperands& op);
TSUZURI_CORE_OPCODES(TSUZURI_CORE_DECLARE)
#undef TSUZURI_CORE_DECLARE

// The rows of the core opcodes, in number order.
inline constexpr CoreOpcodeRow kCoreOpcodes[] = {
#define TSUZURI_CORE_ROW(number, name, form, pops) {{number, #name, OpcodeForm::form, 0, pops}, &CoreOp_##name},
    TSUZURI_CORE_OPCODES(TSUZURI_CORE_ROW)
#undef TSUZURI_CORE_ROW
};
#undef TSUZURI_CORE_OPCODES

inline constexpr uint32_t kFirstCoreOpcode = 1;
inline constexpr uint32_t kLastCoreOpcode = 51;
static_assert(NumberedFrom(kCoreOpcodes, kFirstCoreOpcode) && std::size(kCoreOpcodes) == kLastCoreOpcode);

// The tools' view of the core rows.
inline constexpr auto kCoreOpcodeInfo = OpcodeInfoOf(kCoreOpcodes);

// The core opcode of a number, or null outside 1..51.
constexpr const OpcodeInfo* CoreOpcode(uint32_t number) {
    return number - kFirstCoreOpcode < kCoreOpcodeInfo.size() ? &kCoreOpcodeInfo[number - kFirstCoreOpcode] : nullptr;
}
