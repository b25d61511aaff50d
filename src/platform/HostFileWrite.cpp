#include "platform/HostFileWrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/HostPath.h"

namespace platform {
namespace {

// The temporary names are "." + leaf + "." + the six characters that mkstemp picks.
constexpr size_t kTempRandomSize = 6;

bool IsTempOf(const std::string& entry, const std::string& leaf) {
    const std::string prefix = "." + leaf + ".";
    return entry.size() == prefix.size() + kTempRandomSize && entry.compare(0, prefix.size(), prefix) == 0;
}

// Removes temporary files of `leaf` that a write killed part-way left in the folder. Only
// one program writes its files, so any such file is stale once a write of the same file
// has succeeded.
void RemoveStaleTemps(const std::string& folder, const std::string& leaf) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    std::vector<std::string> stale;
    while (dirent* e = readdir(dir))
        if (IsTempOf(e->d_name, leaf)) stale.push_back(e->d_name);
    closedir(dir);
    for (const std::string& name : stale) unlink((folder + name).c_str());
}

// Makes the rename itself durable. A failure here is not reported: the new file is in
// place and whole either way.
void SyncFolder(const std::string& folder) {
    int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

int WriteFileAtomic(const std::string& enginePath, const uint8_t* data, size_t size, WriteSync sync) {
    std::string host;
    if (!ToHostPath(enginePath, host) || host.empty() || host.back() == '/') {
        std::fprintf(stderr, "write %s: the path has no host form\n", enginePath.c_str());
        return 2;
    }
    size_t slash = host.rfind('/');
    std::string folder = slash == std::string::npos ? "" : host.substr(0, slash + 1);
    std::string leaf = slash == std::string::npos ? host : host.substr(slash + 1);
    std::string pattern = folder + "." + leaf + ".XXXXXX";
    std::vector<char> tempName(pattern.begin(), pattern.end());
    tempName.push_back('\0');

    int fd = mkstemp(tempName.data());
    if (fd < 0) {
        std::fprintf(stderr, "write %s: cannot create a temporary file: %s\n", host.c_str(),
                     std::strerror(errno));
        return 2;
    }
    // Keep the mode of a file we replace; a new file gets the usual rw-r--r--.
    struct stat st;
    mode_t mode = stat(host.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    fchmod(fd, mode);

    const char* what = nullptr;
    int err = 0;
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            what = "write";
            err = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (!what && sync == WriteSync::kToDisk && fsync(fd) != 0) {
        what = "flush";
        err = errno;
    }
    if (close(fd) != 0 && !what) {
        what = "close";
        err = errno;
    }
    if (!what && rename(tempName.data(), host.c_str()) != 0) {
        what = "rename";
        err = errno;
    }
    if (what) {
        std::fprintf(stderr, "write %s: %s failed: %s\n", host.c_str(), what, std::strerror(err));
        unlink(tempName.data());
        return 4;
    }
    if (sync == WriteSync::kToDisk) SyncFolder(folder);
    RemoveStaleTemps(folder, leaf);
    return 0;
}

}  // namespace platform
