#include <filesystem>

#include "archive/ArchiveMgr.h"
#include "core/Paths.h"
#include "platform/HostPath.h"
#include "tsuzuri-tool/ArchiveCommands.h"

int ListCommand(const std::vector<std::string>& args, FILE* out, FILE* err) {
    if (args.size() != 1) {
        std::fprintf(err, "usage: tsuzuri-tool list PATH\n");
        return 2;
    }
    std::string engine;
    if (!toolio::HostToEnginePath(args[0], engine)) {
        std::fprintf(err, "list: '%s' has no Shift-JIS form\n", args[0].c_str());
        return 2;
    }
    std::error_code ec;
    const bool folder = std::filesystem::is_directory(args[0], ec);
    int result;
    if (folder) {
        SetProgramFolder(engine);
        result = OpenArchives();
    } else {
        ClearArchives();
        result = OpenArchive(engine, ArchiveIdentityText());
    }
    if (result != 0) {
        // From a folder, the reader names the archive that failed on the line before.
        if (folder) {
            std::fprintf(err, "list: the archives of %s do not open: %s (code %d)\n", args[0].c_str(),
                         toolio::ScanResultText(result), result);
        } else {
            std::fprintf(err, "list: %s does not open: %s (code %d)\n", args[0].c_str(), ArchiveResultText(result),
                         result);
        }
        return 2;
    }
    std::fprintf(out, "name\tarchive\tstored\tunpacked\n");
    for (const ArchiveEntry& e : GetArchiveMgr().Entries()) {
        std::string name;
        if (!platform::Cp932ToUtf8(e.name, name)) name = e.name;
        std::fprintf(out, "%s\t%d\t%u\t%u\n", name.c_str(), e.archiveIndex, e.storedSize,
                     e.unpackedSize);
    }
    return std::fflush(out) == 0 ? 0 : 1;
}
