/*
 * Prints the entries of one archive, or of the archives in a folder, as tab-separated rows. Both
 * kinds of path set the program host folder first, open through the engine's archive reader and
 * end in the shared archive manager, whose entries are then walked. Nothing goes to the output
 * stream until opening has succeeded.
 */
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
    std::error_code ec;
    // The error_code form does not throw: a path that does not exist gives false and is handled as
    // a file.
    const bool folder = std::filesystem::is_directory(args[0], ec);
    int result;
    if (folder) {
        SetProgramHostFolder(args[0]);
        result = OpenArchives();
    } else {
        // The file is named the engine's way, from its folder, which may have any name.
        const std::filesystem::path path(args[0]);
        std::string leaf;
        if (!platform::Utf8ToCp932(path.filename().string(), leaf) || leaf.find('\\') != std::string::npos) {
            std::fprintf(err, "list: '%s' has no Shift-JIS form\n", args[0].c_str());
            return 2;
        }
        // A bare file name has an empty parent path: "a.adf" gives ".", while "d/a.adf" gives "d".
        SetProgramHostFolder(path.has_parent_path() ? path.parent_path().string() : ".");
        ClearArchives();
        result = OpenArchive(JoinPath(ProgramFolder(), leaf), ArchiveIdentityText());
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
        // A name that does not convert is printed with its stored bytes, so its row still appears.
        if (!platform::Cp932ToUtf8(e.name, name)) name = e.name;
        std::fprintf(out, "%s\t%d\t%u\t%u\n", name.c_str(), e.archiveIndex, e.storedSize,
                     e.unpackedSize);
    }
    // The flush brings out write errors still held in the buffer, so that they reach the exit
    // code.
    return std::fflush(out) == 0 ? 0 : 1;
}
