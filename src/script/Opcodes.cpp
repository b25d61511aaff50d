#include "script/Opcodes.h"

#include <map>
#include <string>

namespace {

constexpr OpcodeInfo One(uint32_t n, const char* m) { return {n, m, OpcodeForm::kOne, 0, 0}; }
constexpr OpcodeInfo Two(uint32_t n, const char* m) { return {n, m, OpcodeForm::kTwo, 0, 0}; }
constexpr OpcodeInfo Stack(uint32_t n, const char* m, uint8_t pops) { return {n, m, OpcodeForm::kStack, 0, pops}; }

}  // namespace

const OpcodeInfo kCoreOpcodeTable[kLastCoreOpcode] = {
    {1, "RET", OpcodeForm::kNone, 0, 0},
    One(2, "SETRESULT"), One(3, "JMP"), One(4, "JZ"), One(5, "JNZ"), One(6, "JC"), One(7, "JNC"),
    One(8, "JNS"), One(9, "JS"), One(10, "CALL"), One(11, "CALLZ"), One(12, "CALLNZ"),
    One(13, "CALLC"), One(14, "CALLNC"), One(15, "CALLNS"), One(16, "CALLS"),
    Two(17, "MOV"), Two(18, "ADD"), Two(19, "SUB"), Two(20, "MUL"), Two(21, "DIV"), Two(22, "AND"),
    Two(23, "OR"), Two(24, "XOR"), One(25, "NEG"), One(26, "NOT"), Two(27, "CMP"), Two(28, "SHL"),
    Two(29, "SHR"), Two(30, "SAR"), Two(31, "ROL"), Two(32, "ROR"), One(33, "PUSH"), One(34, "POP"),
    Stack(35, "EADD", 2), Stack(36, "ESUB", 2), Stack(37, "EMUL", 2), Stack(38, "EDIV", 2),
    Stack(39, "EMOD", 2), Stack(40, "EAND", 2), Stack(41, "EOR", 2), Stack(42, "EXOR", 2),
    Stack(43, "ENEG", 1), Stack(44, "ENOT", 1), Stack(45, "ELNOT", 1), Stack(46, "EEQ", 2),
    Stack(47, "ENE", 2), Stack(48, "EGT", 2), Stack(49, "EGE", 2), Stack(50, "ELE", 2),
    Stack(51, "ELT", 2),
};

namespace {

std::map<std::string, std::vector<OpcodeInfo>, std::less<>>& HostTables() {
    static std::map<std::string, std::vector<OpcodeInfo>, std::less<>> tables;
    return tables;
}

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

const std::vector<OpcodeInfo>* HostTable(std::string_view host) {
    if (host.empty()) return nullptr;
    auto& tables = HostTables();
    auto it = tables.find(host);
    return it == tables.end() ? nullptr : &it->second;
}

}  // namespace

std::span<const OpcodeInfo> CoreOpcodes() { return kCoreOpcodeTable; }

void RegisterHostOpcodes(std::string_view host, std::span<const OpcodeInfo> ops) {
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
