#include "platform/HostFolder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/HostPath.h"

namespace platform {
namespace {

// True when `sjis`, the CP932 form of the host name `utf8`, names that same file as one
// component of an engine path: no '\' or ':' of its own (the engine would read a folder,
// a drive or a network name into them) and a form that decodes back to the same host name
// (glibc maps a few characters, such as the yen sign, onto ASCII one way only).
bool EngineCanName(const char* utf8, const std::string& sjis) {
    if (std::strpbrk(utf8, "\\:")) return false;
    std::string back;
    return Cp932ToUtf8(sjis, back) && back == utf8;
}

}  // namespace

std::vector<std::string> ListRegularFiles(const std::string& engineFolder) {
    std::vector<std::string> names;
    std::string host;
    if (!ToHostPath(engineFolder, host)) return names;
    if (host.empty()) {
        host = "./";
    } else if (host.back() != '/') {
        host.push_back('/');
    }
    DIR* dir = opendir(host.c_str());
    if (!dir) return names;
    while (dirent* entry = readdir(dir)) {
        std::string full = host + entry->d_name;
        struct stat st;
        if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        std::string sjis;
        if (!Utf8ToCp932(entry->d_name, sjis) || !EngineCanName(entry->d_name, sjis)) continue;
        names.push_back(sjis);
    }
    closedir(dir);
    return names;
}

}  // namespace platform
