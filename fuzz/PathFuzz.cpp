// The path helpers on names from scripts and saves. A name the loose-name check accepts
// must join to a path inside the program folder, in engine and in host form.
#include <string>

#include "archive/ArchiveFile.h"
#include "core/Paths.h"
#include "platform/HostPath.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    const std::string name(reinterpret_cast<const char*>(data), size);
    NormalizeSlashes(name);
    FolderPart(name);
    Extension(name);
    std::string trimmed = name;
    RemoveLastComponent(trimmed);
    JoinPath(name, "x.bin");
    std::string utf8, back;
    if (platform::Cp932ToUtf8(name, utf8)) platform::Utf8ToCp932(utf8, back);

    const std::string& folder = fuzz::EngineFolder();
    const std::string joined = JoinPath(folder, name);
    if (!IsSafeLooseName(name)) return 0;
    if (joined.compare(0, folder.size(), folder) != 0) fuzz::Fail("an accepted name joins outside the folder");
    // No ".." component may remain after the folder.
    std::string rest = NormalizeSlashes(joined.substr(folder.size())) + "\\";
    size_t start = 0;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (IsSjisLead(static_cast<uint8_t>(rest[i]))) {
            ++i;
            continue;
        }
        if (rest[i] != '\\') continue;
        if (rest.compare(start, i - start, "..") == 0) fuzz::Fail("an accepted name keeps a '..' component");
        start = i + 1;
    }
    std::string host;
    if (platform::ToHostPath(joined, host) && host.compare(0, fuzz::HostFolder().size(), fuzz::HostFolder()) != 0)
        fuzz::Fail("an accepted name has a host path outside the folder");
    return 0;
}
