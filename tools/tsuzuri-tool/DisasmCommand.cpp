#include <cerrno>
#include <cstring>

#include "tsuzuri-tool/Disassembler.h"
#include "tsuzuri-tool/ScriptCommands.h"

int DisasmCommand(const std::vector<std::string>& args, FILE* out, FILE* err) {
    if (args.size() != 1) {
        std::fprintf(err, "usage: tsuzuri-tool disasm IN.bin\n");
        return 2;
    }
    std::vector<uint8_t> bytes;
    if (!scripttool::ReadHostFile(args[0], bytes)) {
        std::fprintf(err, "disasm: cannot read '%s': %s\n", args[0].c_str(), std::strerror(errno));
        return 1;
    }
    std::string listing, error;
    if (!DisassembleCodeFile(bytes.data(), bytes.size(), listing, error)) {
        std::fprintf(err, "disasm: %s: %s\n", args[0].c_str(), error.c_str());
        return 1;
    }
    std::fputs(listing.c_str(), out);
    return 0;
}
