#include "platform/HostFileWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/HostPath.h"

namespace platform {

int WriteFileAtomic(const std::string& enginePath, const uint8_t* data, size_t size) {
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
    if (!what && fsync(fd) != 0) {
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
    return 0;
}

}  // namespace platform
