/*
 * Collects the registered subcommands in one shared list.
 */
#include "tsuzuri-tool/Command.h"

namespace {
std::vector<ToolCommand>& Registry() {
    // Built on the first call, so registrars in any file may run first.
    static std::vector<ToolCommand> commands;
    return commands;
}
}  // namespace

ToolCommandRegistrar::ToolCommandRegistrar(const ToolCommand& command) { Registry().push_back(command); }

const std::vector<ToolCommand>& ToolCommands() { return Registry(); }
