#pragma once

#include <vector>

// One subcommand of tsuzuri-tool. `run` gets the arguments after the command name
// and returns the process exit code.
struct ToolCommand {
    const char* name;
    const char* usage;
    int (*run)(int argc, char** argv);
};

// Adds a command at static-initialisation time; define one per command file:
//   static ToolCommandRegistrar reg({"pack", "pack OUT.adf ...", RunPack});
struct ToolCommandRegistrar {
    explicit ToolCommandRegistrar(const ToolCommand& command);
};

// Every registered command, in registration order.
const std::vector<ToolCommand>& ToolCommands();
