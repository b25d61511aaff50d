/*
 * Picks a command by name, runs it and returns its result as the exit code. One table drives the
 * lookup, the help texts and the hint for a name in the wrong case, so a new command needs only a
 * row there. The engine states are made before anything else and live until main returns, so they
 * are in place while a command runs.
 */
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "archive/ArchiveState.h"
#include "core/CoreState.h"
#include "core/EngineStates.h"
#include "gamestate/SaveDataState.h"
#include "script/ScriptState.h"
#include "tsuzuri-tool/ArchiveCommands.h"
#include "tsuzuri-tool/SaveDumpCommand.h"
#include "tsuzuri-tool/ScriptCommands.h"

namespace {

using Args = std::vector<std::string>;

// One row of the command table. The run member is a plain function pointer, so the lambdas put in
// it cannot capture; each one passes on the standard streams that its command takes.
struct ToolCommand {
    const char* name;
    // Printed straight after "tsuzuri-tool ", so the text starts with the command's own name.
    const char* usage;
    int (*run)(const Args& args);
};

// The usage listing keeps the order of these rows. Names must differ by more than case for the
// hint in main to be clear.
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

// Every command's usage line.
void PrintUsage(FILE* to) {
    // The caller picks the stream: stdout when help was asked for, stderr after a mistake, so that
    // errors do not mix with piped output.
    std::fprintf(to, "usage: tsuzuri-tool COMMAND ...\n");
    for (const ToolCommand& c : kCommands) std::fprintf(to, "  tsuzuri-tool %s\n", c.usage);
    std::fprintf(to, "  tsuzuri-tool COMMAND --help    the usage of one command\n");
}

// True for -h and --help.
bool IsHelp(const char* arg) { return std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0; }

// True when the two names differ in letter case only.
bool SameIgnoringCase(const char* a, const char* b) {
    // The loop stops at the end of the shorter name. The casts keep tolower defined for bytes
    // above 127 where char is signed.
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    // Equal only if both names ended together: "lis" against "list" compares the terminator with
    // 't' and gives false.
    return *a == *b;
}

}  // namespace

int main(int argc, char** argv) {
    // The parts of the engine that the commands use: archives, scripts and saves.
    EngineStates<CoreState, ArchiveState, ScriptState, SaveDataState> states;
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    // Help is recognised only as the sole argument. With more after it, "--help" is looked up as a
    // command name and ends as unknown.
    if (argc == 2 && IsHelp(argv[1])) {
        PrintUsage(stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    for (const ToolCommand& c : kCommands) {
        if (std::strcmp(c.name, argv[1]) != 0) continue;
        // Likewise only directly after the command and alone; in other places the word goes to the
        // command as an ordinary argument.
        if (argc == 3 && IsHelp(argv[2])) {
            std::fprintf(stdout, "usage: tsuzuri-tool %s\n", c.usage);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        // Skips the program and command names. With argc 2 both pointers are equal and the list is
        // empty.
        return c.run(Args(argv + 2, argv + argc));
    }
    std::string near;
    // An exact match has returned by now, so a match here differs in case: "LIST" adds ": did you
    // mean 'list'?" inside the message's parentheses. Without one the text stays empty.
    for (const ToolCommand& c : kCommands)
        if (SameIgnoringCase(c.name, argv[1])) near = std::string(": did you mean '") + c.name + "'?";
    std::fprintf(stderr, "tsuzuri-tool: unknown command '%s' (command names are matched exactly, case included%s)\n",
                 argv[1], near.c_str());
    PrintUsage(stderr);
    return 2;
}
