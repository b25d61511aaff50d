#include <cstdio>
#include <cstring>

#include "tsuzuri-tool/Command.h"

namespace {
void PrintUsage() {
    std::fprintf(stderr, "usage: tsuzuri-tool COMMAND ...\n");
    for (const ToolCommand& c : ToolCommands()) std::fprintf(stderr, "  tsuzuri-tool %s\n", c.usage);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage();
        return 2;
    }
    for (const ToolCommand& c : ToolCommands()) {
        if (std::strcmp(c.name, argv[1]) == 0) return c.run(argc - 2, argv + 2);
    }
    std::fprintf(stderr, "tsuzuri-tool: unknown command '%s'\n", argv[1]);
    PrintUsage();
    return 2;
}
