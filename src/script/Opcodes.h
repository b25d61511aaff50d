#pragma once

// What every host's opcode table is made of. Each host (the core machine, the file stack, the
// script scene, the message window) has one table of rows in a header of its own; its
// dispatcher indexes the rows by code and calls their handlers, and the data tool reads the
// same rows for the mnemonics and operands.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// How an opcode's words follow it in the code.
enum class OpcodeForm : uint8_t {
    kNone,    // the opcode word alone
    kOne,     // a descriptor word, then operand A's extra word when its type takes one
    kTwo,     // a descriptor word, then the extra words of A and B
    kStack,   // the opcode word alone; works on the expression stack
    kInline,  // a host opcode: inlineWords words follow, stackValues values are popped
};

// What the tools know of an opcode: its number, its mnemonic and how its operands are laid out.
struct OpcodeInfo {
    uint32_t number;
    const char* mnemonic;
    OpcodeForm form;
    uint8_t inlineWords;  // kInline only
    uint8_t stackValues;  // values popped from the expression stack (kStack, kInline)
};

// One row of a host's opcode table: the opcode, and the function that executes it on the
// host's Context.
template <class Context>
struct OpcodeRow {
    OpcodeInfo info;
    void (*handler)(Context&);
};

// True when the rows are numbered from `first` up without a gap, so that a code indexes them.
template <class Row, size_t N>
constexpr bool NumberedFrom(const Row (&rows)[N], uint32_t first) {
    for (size_t i = 0; i < N; ++i)
        if (rows[i].info.number != first + i) return false;
    return true;
}

// The row of `code` among rows numbered without a gap; null outside them.
template <class Row, size_t N>
constexpr const Row* RowOfCode(const Row (&rows)[N], uint32_t code) {
    const uint32_t i = code - rows[0].info.number;
    return i < N ? &rows[i] : nullptr;
}

// The OpcodeInfo of the rows of one or more tables, table after table: the tools' view of a
// host, made at compile time from its rows.
template <class... Row, size_t... N>
constexpr std::array<OpcodeInfo, (N + ...)> OpcodeInfoOf(const Row (&... tables)[N]) {
    std::array<OpcodeInfo, (N + ...)> out{};
    size_t next = 0;
    auto append = [&](const auto& table) {
        for (const auto& row : table) out[next++] = row.info;
    };
    (append(tables), ...);
    return out;
}

// A host as the tools know it: the name that ".host" and "--host" take, and its opcodes
// beyond the core's.
struct OpcodeHost {
    std::string_view name;
    std::span<const OpcodeInfo> opcodes;
};

// The host of that name (matched exactly, case included) among hosts, or null.
const OpcodeHost* FindHost(std::span<const OpcodeHost> hosts, std::string_view name);
// Looks a number up among the core opcodes, then among the host's; a null host means the core
// only. Null when neither knows it.
const OpcodeInfo* FindOpcode(const OpcodeHost* host, uint32_t number);
// The same by mnemonic, compared without case; the host's rows are searched first.
const OpcodeInfo* FindOpcode(const OpcodeHost* host, std::string_view mnemonic);
