/*
 * Resolves hosts and opcodes by linear search over the tables. A result for a host points into the
 * tables passed in, so it is valid only as long as they are.
 */
#include "script/Opcodes.h"

#include "script/CoreOpcodes.h"

namespace {

// Folds only ASCII a to z, whatever the locale: "FileJump" equals "FILEJUMP", while any other byte
// must match exactly.
bool SameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

const OpcodeHost* FindHost(std::span<const OpcodeHost> hosts, std::string_view name) {
    for (const OpcodeHost& host : hosts)
        if (host.name == name) return &host;
    return nullptr;
}

const OpcodeInfo* FindOpcode(const OpcodeHost* host, uint32_t number) {
    // The machine is offered every word first, so a core number is always the core opcode.
    if (const OpcodeInfo* core = CoreOpcode(number)) return core;
    if (host) {
        for (const OpcodeInfo& op : host->opcodes)
            if (op.number == number) return &op;
    }
    return nullptr;
}

const OpcodeInfo* FindOpcode(const OpcodeHost* host, std::string_view mnemonic) {
    if (host) {
        for (const OpcodeInfo& op : host->opcodes)
            if (SameNoCase(op.mnemonic, mnemonic)) return &op;
    }
    // Reached only when no host row matched, so a host mnemonic hides a core one of the same
    // spelling.
    for (const OpcodeInfo& op : kCoreOpcodeInfo)
        if (SameNoCase(op.mnemonic, mnemonic)) return &op;
    return nullptr;
}
