/*
 * Checks the arguments, reads a code file and prints its listing as zasm source. The host is
 * looked up before the file is read, so a wrong name returns 2 without touching the input. Nothing
 * is printed to `out` unless the whole file was disassembled.
 */
#include <cerrno>
#include <cstring>

#include "tsuzuri-tool/Disassembler.h"
#include "tsuzuri-tool/ScriptHosts.h"
#include "tsuzuri-tool/ScriptCommands.h"

int DisasmCommand(const std::vector<std::string>& args, FILE* out, FILE* err) {
    std::string host;
    if (args.size() == 3 && args[1] == "--host") host = args[2];
    // An empty NAME after --host also ends here, since host stays empty while there are three
    // arguments.
    if (args.size() != 1 && host.empty()) {
        std::fprintf(err, "usage: tsuzuri-tool disasm IN.bin [--host NAME]\n");
        return 2;
    }
    const OpcodeHost* found = host.empty() ? nullptr : FindHost(EngineScriptHosts(), host);
    if (!host.empty() && !found) {
        std::fprintf(err, "disasm: no opcode table for host '%s' (host names are matched exactly, case included)\n",
                     host.c_str());
        return 2;
    }
    std::vector<uint8_t> bytes;
    if (!scripttool::ReadHostFile(args[0], bytes)) {
        std::fprintf(err, "disasm: cannot read '%s': %s\n", args[0].c_str(), std::strerror(errno));
        return 1;
    }
    std::string listing, error;
    if (!DisassembleCodeFile(bytes.data(), bytes.size(), listing, error, found)) {
        std::fprintf(err, "disasm: %s: %s\n", args[0].c_str(), error.c_str());
        return 1;
    }
    std::fputs(listing.c_str(), out);
    return 0;
}
