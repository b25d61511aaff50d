#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// The core opcodes that every script machine executes itself.
enum class ScriptOpcode : uint32_t {
    RET = 1, SETRESULT, JMP, JZ, JNZ, JC, JNC, JNS, JS,
    CALL, CALLZ, CALLNZ, CALLC, CALLNC, CALLNS, CALLS,
    MOV, ADD, SUB, MUL, DIV, AND, OR, XOR, NEG, NOT, CMP,
    SHL, SHR, SAR, ROL, ROR, PUSH, POP,
    EADD, ESUB, EMUL, EDIV, EMOD, EAND, EOR, EXOR, ENEG, ENOT, ELNOT,
    EEQ, ENE, EGT, EGE, ELE, ELT,
};
inline constexpr uint32_t kFirstCoreOpcode = 1;
inline constexpr uint32_t kLastCoreOpcode = 51;

// How an opcode's words follow it in the code.
enum class OpcodeForm : uint8_t {
    kNone,    // the opcode word alone
    kOne,     // a descriptor word, then operand A's extra word when its type takes one
    kTwo,     // a descriptor word, then the extra words of A and B
    kStack,   // the opcode word alone; works on the expression stack
    kInline,  // a host opcode: inlineWords words follow, stackValues values are popped
};

// One row of an opcode table; the assembler, the disassembler and the machine's operand
// decoding all read these rows.
struct OpcodeInfo {
    uint32_t number;
    const char* mnemonic;
    OpcodeForm form;
    uint8_t inlineWords;  // kInline only
    uint8_t stackValues;  // values popped from the expression stack (kStack, kInline)
};

// The rows of the core opcodes 1..51 in number order.
extern const OpcodeInfo kCoreOpcodeTable[kLastCoreOpcode];

// The 51 core opcodes in number order.
std::span<const OpcodeInfo> CoreOpcodes();
// The core row of a number, or null outside 1..51.
inline const OpcodeInfo* CoreOpcode(uint32_t number) {
    return number - kFirstCoreOpcode < kLastCoreOpcode ? &kCoreOpcodeTable[number - kFirstCoreOpcode] : nullptr;
}

// Adds the opcode table of a host (for example "scene" or "story") so that the data tool
// knows its mnemonics. A second table for the same host replaces the first.
void RegisterHostOpcodes(std::string_view host, std::span<const OpcodeInfo> ops);
// True when a table was registered for the host.
bool HasHostOpcodes(std::string_view host);
// Looks a number up among the core opcodes, then among the host's; host "" means the core
// only. Null when neither knows it.
const OpcodeInfo* FindOpcode(std::string_view host, uint32_t number);
// The same by mnemonic, compared without case.
const OpcodeInfo* FindOpcode(std::string_view host, std::string_view mnemonic);
