/*
 * Implements the asm command and the host-side helpers for reading a file and registering engine
 * opcodes. AsmCommand reads the source, assembles it in memory and only then opens the output, so
 * a source with errors leaves an existing output file alone. It returns 2 for wrong usage and 1
 * for other failures.
 */
#include <cerrno>
#include <cstring>

#include "scene/SceneOpcodes.h"
#include "tsuzuri-tool/Assembler.h"
#include "tsuzuri-tool/Command.h"
#include "tsuzuri-tool/ScriptCommands.h"

namespace {

int RunAsm(int argc, char** argv) { return AsmCommand(std::vector<std::string>(argv, argv + argc), stderr); }

ToolCommandRegistrar reg({"asm", "asm IN.zasm OUT.bin", RunAsm});

}  // namespace

bool scripttool::ReadHostFile(const std::string& path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t buffer[65536];
    bool ok = true;
    for (;;) {
        size_t got = std::fread(buffer, 1, sizeof buffer, f);
        bytes.insert(bytes.end(), buffer, buffer + got);
        // A short read means either the end or an error, and ferror tells which. Bytes read before
        // an error stay in `bytes`.
        if (got < sizeof buffer) {
            ok = !std::ferror(f);
            break;
        }
    }
    std::fclose(f);
    return ok;
}

void scripttool::RegisterEngineHosts() {
    // The check makes repeated calls harmless.
    if (!HasHostOpcodes("scene")) RegisterSceneOpcodes();
}

int AsmCommand(const std::vector<std::string>& args, FILE* err) {
    if (args.size() != 2) {
        std::fprintf(err, "usage: tsuzuri-tool asm IN.zasm OUT.bin\n");
        return 2;
    }
    std::vector<uint8_t> source;
    if (!scripttool::ReadHostFile(args[0], source)) {
        std::fprintf(err, "asm: cannot read '%s': %s\n", args[0].c_str(), std::strerror(errno));
        return 1;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!AssembleToFile(std::string(source.begin(), source.end()), args[0], bytes, error)) {
        std::fprintf(err, "%s\n", error.c_str());
        return 1;
    }
    FILE* f = std::fopen(args[1].c_str(), "wb");
    if (!f) {
        std::fprintf(err, "asm: cannot create '%s': %s\n", args[1].c_str(), std::strerror(errno));
        return 1;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered data may fail only at fclose, so its result counts too. It stands first so that the
    // file is closed even after a failed write.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        std::fprintf(err, "asm: writing '%s' failed\n", args[1].c_str());
        return 1;
    }
    return 0;
}
