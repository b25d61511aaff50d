/*
 * Finds opcodes by number or mnemonic in the fixed core table and in the tables registered per
 * host in the script state. The two searches run in opposite order: a number shared by both gives
 * the core opcode, a shared mnemonic gives the host's. An empty or unregistered host name leaves
 * only the core opcodes.
 */
#include "script/Opcodes.h"

#include <map>
#include <string>

#include "script/ScriptState.h"

namespace {

std::map<std::string, std::vector<OpcodeInfo>, std::less<>>& HostTables() { return Scripts().hostOpcodes; }

bool SameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Only a to z are folded, independent of locale; other characters must match exactly.
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

const std::vector<OpcodeInfo>* HostTable(std::string_view host) {
    if (host.empty()) return nullptr;
    auto& tables = HostTables();
    auto it = tables.find(host);
    return it == tables.end() ? nullptr : &it->second;
}

}  // namespace

std::span<const OpcodeInfo> CoreOpcodes() { return kCoreOpcodeTable; }

void RegisterHostOpcodes(std::string_view host, std::span<const OpcodeInfo> ops) {
    // Registering a host again replaces its whole table, so pointers FindOpcode returned from the
    // old one become invalid.
    HostTables()[std::string(host)] = std::vector<OpcodeInfo>(ops.begin(), ops.end());
}

bool HasHostOpcodes(std::string_view host) { return HostTable(host) != nullptr; }

const OpcodeInfo* FindOpcode(std::string_view host, uint32_t number) {
    // The machine is offered every word first, so a core number is always the core opcode.
    if (const OpcodeInfo* core = CoreOpcode(number)) return core;
    if (const auto* table = HostTable(host)) {
        for (const OpcodeInfo& op : *table)
            if (op.number == number) return &op;
    }
    return nullptr;
}

const OpcodeInfo* FindOpcode(std::string_view host, std::string_view mnemonic) {
    if (const auto* table = HostTable(host)) {
        for (const OpcodeInfo& op : *table)
            if (SameNoCase(op.mnemonic, mnemonic)) return &op;
    }
    for (const OpcodeInfo& op : kCoreOpcodeTable)
        if (SameNoCase(op.mnemonic, mnemonic)) return &op;
    return nullptr;
}
