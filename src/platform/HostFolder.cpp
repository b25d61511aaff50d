#include "platform/HostFolder.h"

#include <dirent.h>
#include <sys/stat.h>

#include "platform/HostPath.h"

namespace platform {

std::vector<std::string> ListRegularFiles(const std::string& engineFolder) {
    std::vector<std::string> names;
    std::string host;
    if (!ToHostPath(engineFolder, host)) return names;
    if (host.empty()) host = ".";
    if (host.back() != '/') host += '/';
    DIR* dir = opendir(host.c_str());
    if (!dir) return names;
    while (dirent* entry = readdir(dir)) {
        std::string full = host + entry->d_name;
        struct stat st;
        if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        std::string sjis;
        if (!Utf8ToCp932(entry->d_name, sjis)) continue;
        names.push_back(sjis);
    }
    closedir(dir);
    return names;
}

}  // namespace platform
