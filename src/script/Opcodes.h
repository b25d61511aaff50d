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

namespace opcode_rows {
constexpr OpcodeInfo One(uint32_t n, const char* m) { return {n, m, OpcodeForm::kOne, 0, 0}; }
constexpr OpcodeInfo Two(uint32_t n, const char* m) { return {n, m, OpcodeForm::kTwo, 0, 0}; }
constexpr OpcodeInfo Stack(uint32_t n, const char* m, uint8_t pops) { return {n, m, OpcodeForm::kStack, 0, pops}; }
}  // namespace opcode_rows

// The rows of the core opcodes 1..51 in number order. The machine decodes each opcode's
// operands by its row.
inline constexpr OpcodeInfo kCoreOpcodeTable[kLastCoreOpcode] = {
    {1, "RET", OpcodeForm::kNone, 0, 0},
    opcode_rows::One(2, "SETRESULT"), opcode_rows::One(3, "JMP"), opcode_rows::One(4, "JZ"),
    opcode_rows::One(5, "JNZ"), opcode_rows::One(6, "JC"), opcode_rows::One(7, "JNC"),
    opcode_rows::One(8, "JNS"), opcode_rows::One(9, "JS"), opcode_rows::One(10, "CALL"),
    opcode_rows::One(11, "CALLZ"), opcode_rows::One(12, "CALLNZ"), opcode_rows::One(13, "CALLC"),
    opcode_rows::One(14, "CALLNC"), opcode_rows::One(15, "CALLNS"), opcode_rows::One(16, "CALLS"),
    opcode_rows::Two(17, "MOV"), opcode_rows::Two(18, "ADD"), opcode_rows::Two(19, "SUB"),
    opcode_rows::Two(20, "MUL"), opcode_rows::Two(21, "DIV"), opcode_rows::Two(22, "AND"),
    opcode_rows::Two(23, "OR"), opcode_rows::Two(24, "XOR"), opcode_rows::One(25, "NEG"),
    opcode_rows::One(26, "NOT"), opcode_rows::Two(27, "CMP"), opcode_rows::Two(28, "SHL"),
    opcode_rows::Two(29, "SHR"), opcode_rows::Two(30, "SAR"), opcode_rows::Two(31, "ROL"),
    opcode_rows::Two(32, "ROR"), opcode_rows::One(33, "PUSH"), opcode_rows::One(34, "POP"),
    opcode_rows::Stack(35, "EADD", 2), opcode_rows::Stack(36, "ESUB", 2), opcode_rows::Stack(37, "EMUL", 2),
    opcode_rows::Stack(38, "EDIV", 2), opcode_rows::Stack(39, "EMOD", 2), opcode_rows::Stack(40, "EAND", 2),
    opcode_rows::Stack(41, "EOR", 2), opcode_rows::Stack(42, "EXOR", 2), opcode_rows::Stack(43, "ENEG", 1),
    opcode_rows::Stack(44, "ENOT", 1), opcode_rows::Stack(45, "ELNOT", 1), opcode_rows::Stack(46, "EEQ", 2),
    opcode_rows::Stack(47, "ENE", 2), opcode_rows::Stack(48, "EGT", 2), opcode_rows::Stack(49, "EGE", 2),
    opcode_rows::Stack(50, "ELE", 2), opcode_rows::Stack(51, "ELT", 2),
};

// The row of a core opcode, at compile time.
constexpr const OpcodeInfo& CoreRow(ScriptOpcode op) { return kCoreOpcodeTable[static_cast<uint32_t>(op) - 1]; }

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
