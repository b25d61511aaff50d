/*
 * Runs one tool command chosen by the first command line argument. main builds the engine states,
 * looks the name up in a static table and passes the remaining arguments to the matching entry,
 * whose result becomes the process exit code. The usage text is printed from the same table, so a
 * new entry becomes callable and listed at once.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "archive/ArchiveState.h"
#include "core/CoreState.h"
#include "core/EngineStates.h"
#include "gamestate/SaveDataState.h"
#include "scene/SceneState.h"
#include "story/StoryState.h"
#include "script/ScriptState.h"
#include "tsuzuri-tool/ArchiveCommands.h"
#include "tsuzuri-tool/SaveDumpCommand.h"
#include "tsuzuri-tool/ScriptCommands.h"

namespace {

using Args = std::vector<std::string>;

struct ToolCommand {
    const char* name;
    const char* usage;
    int (*run)(const Args& args);
};

// The lambdas capture nothing, which lets them convert to the plain function pointer in the table;
// each one binds the standard streams its command takes.
const ToolCommand kCommands[] = {
    {"pack", "pack OUT.adf [--pack-names] [--pack-members] [-C DIR] NAME...",
     [](const Args& a) { return PackCommand(a, stderr); }},
    {"list", "list PATH (an .adf file or a folder)", [](const Args& a) { return ListCommand(a, stdout, stderr); }},
    {"cat", "cat DIR NAME", [](const Args& a) { return CatCommand(a, stdout, stderr); }},
    {"lzss", "lzss encode < IN > OUT | lzss decode LENGTH < IN > OUT",
     [](const Args& a) { return LzssCommand(a, stdin, stdout, stderr); }},
    {"asm", "asm IN.zasm OUT.bin", [](const Args& a) { return AsmCommand(a, stderr); }},
    {"disasm", "disasm IN.bin [--host NAME]", [](const Args& a) { return DisasmCommand(a, stdout, stderr); }},
    {"run", "run IN.bin [--vars N]", [](const Args& a) { return RunCommand(a, stdout, stderr); }},
    {"save-dump", "save-dump FILE (a save file or cfg.cfg)",
     [](const Args& a) { return SaveDumpCommand(a, stdout, stderr); }},
};

void PrintUsage() {
    std::fprintf(stderr, "usage: tsuzuri-tool COMMAND ...\n");
    for (const ToolCommand& c : kCommands) std::fprintf(stderr, "  tsuzuri-tool %s\n", c.usage);
}

}  // namespace

int main(int argc, char** argv) {
    // The parts of the engine that the commands use: archives, scripts and saves.
    // The scene and story states register their hosts' opcodes.
    EngineStates<CoreState, ArchiveState, ScriptState, SaveDataState, SceneState, StoryState> states;
    // Must come before the lookup, which reads argv[1].
    if (argc < 2) {
        PrintUsage();
        return 2;
    }
    // Names must match exactly, case included. For "tsuzuri-tool cat DIR NAME" argc is 4 and the
    // command receives DIR and NAME; with argc 2 the range is empty and it receives no arguments.
    for (const ToolCommand& c : kCommands) {
        if (std::strcmp(c.name, argv[1]) == 0) return c.run(Args(argv + 2, argv + argc));
    }
    std::fprintf(stderr, "tsuzuri-tool: unknown command '%s'\n", argv[1]);
    PrintUsage();
    return 2;
}
