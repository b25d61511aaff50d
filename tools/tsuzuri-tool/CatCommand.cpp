#include "archive/ArchiveFile.h"
#include "archive/ArchiveMgr.h"
#include "core/Paths.h"
#include "platform/HostPath.h"
#include "tsuzuri-tool/ArchiveCommands.h"

int CatCommand(const std::vector<std::string>& args, FILE* out, FILE* err) {
    if (args.size() != 2) {
        std::fprintf(err, "usage: tsuzuri-tool cat DIR NAME\n");
        return 2;
    }
    std::string name;
    if (!platform::Utf8ToCp932(args[1], name)) {
        std::fprintf(err, "cat: name '%s' has no Shift-JIS form\n", args[1].c_str());
        return 1;
    }
    SetProgramHostFolder(args[0].empty() ? "./" : args[0]);
    int result = OpenArchives();
    if (result != 0) {
        std::fprintf(err, "cat: opening the archives of '%s' failed: %d\n", args[0].c_str(), result);
        return 2;
    }
    ArchiveFile file;
    const uint8_t* data = file.Load(name);
    if (!data) {
        std::fprintf(err, "cat: '%s' is in no archive and no loose file of '%s' (or does not read)\n",
                     args[1].c_str(), args[0].c_str());
        return 1;
    }
    if (!toolio::WriteAll(out, data, file.GetSize())) {
        std::fprintf(err, "cat: write error\n");
        return 1;
    }
    return 0;
}
