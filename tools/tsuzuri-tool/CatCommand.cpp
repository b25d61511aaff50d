/*
 * Writes the bytes of one named file, from the archives or loose files of a folder, to the output
 * stream. The name is converted to CP932 before the lookup, and a failed lookup searches the
 * archive entries for a name that differs in letter case. Bad usage or archives that do not open
 * return 2, later failures and an unconvertible name return 1.
 */
#include "archive/ArchiveFile.h"
#include "archive/ArchiveMgr.h"
#include "core/Paths.h"
#include "platform/HostPath.h"
#include "tsuzuri-tool/ArchiveCommands.h"

namespace {

// ": did you mean 'X'?" for a member whose name differs from `name` in ASCII letter case
// only, else "".
std::string CaseVariant(const std::string& name) {
    // A trail byte is part of its character, never a letter of its own.
    auto lower = [](std::string s) {
        for (size_t i = 0; i < s.size(); ++i) {
            // Trail bytes can equal ASCII letters: the katakana with bytes 0x83 0x41 ends in the
            // code of 'A'. Stepping over them keeps two different characters from comparing equal.
            if (IsSjisLead(static_cast<uint8_t>(s[i]))) ++i;
            else if (s[i] >= 'A' && s[i] <= 'Z') s[i] = static_cast<char>(s[i] - 'A' + 'a');
        }
        return s;
    };
    const std::string want = lower(name);
    for (const ArchiveEntry& e : GetArchiveMgr().Entries()) {
        if (e.name.size() != name.size() || lower(e.name) != want) continue;
        std::string shown;
        if (!platform::Cp932ToUtf8(e.name, shown)) shown = e.name;
        return ": did you mean '" + shown + "'?";
    }
    return "";
}

}  // namespace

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
    // The folder has to be set before OpenArchives is called. An empty DIR stands for the current
    // folder.
    SetProgramHostFolder(args[0].empty() ? "./" : args[0]);
    int result = OpenArchives();
    if (result != 0) {
        std::fprintf(err, "cat: the archives of '%s' do not open: %s (code %d)\n", args[0].c_str(),
                     toolio::ScanResultText(result), result);
        return 2;
    }
    ArchiveFile file;
    const uint8_t* data = file.Load(name);
    if (!data) {
        std::fprintf(err, "cat: '%s' is in no archive and no loose file of '%s' (or does not read); "
                     "archive members are matched by their exact name, case included%s\n",
                     args[1].c_str(), args[0].c_str(), CaseVariant(name).c_str());
        return 1;
    }
    // The pointer and the size both come from `file`, so the write happens while it is still in
    // scope.
    if (!toolio::WriteAll(out, data, file.GetSize())) {
        std::fprintf(err, "cat: write error\n");
        return 1;
    }
    return 0;
}
