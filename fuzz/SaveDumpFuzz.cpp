// The data tool's save-dump on a save file and on a "cfg.cfg".
#include <cstdio>

#include "tsuzuri-tool/SaveDumpCommand.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    static FILE* sink = std::fopen("/dev/null", "w");
    for (const char* name : {"save_000.sav", "cfg.cfg"}) {
        fuzz::WriteFile(name, data, size);
        SaveDumpCommand({fuzz::HostFolder() + name}, sink, sink);
    }
    return 0;
}
