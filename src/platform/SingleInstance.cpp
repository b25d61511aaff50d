/*
 * Holds an exclusive flock on a per-game file so that a second copy can tell the game is running.
 * GameName builds the name, PathFor hashes it into a path, and Acquire keeps that file open and
 * locked until Release. The lock lives with the open descriptor, so a leftover file blocks nobody.
 */
#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

std::string InstanceLock::PathFor(const std::string& nameUtf8) {
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : nameUtf8) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = runtime && *runtime ? runtime : "/tmp";
    if (folder.back() != '/') folder += '/';
    char file[64];
    // Always 29 characters, with no slash or line break from the name.
    std::snprintf(file, sizeof(file), "tsuzuri-%016" PRIx64 ".lock", hash);
    return folder + file;
}

std::string InstanceLock::GameName(const std::string& titleUtf8, const std::string& folderHost,
                                   std::string* resolvedFolder) {
    std::string folder = folderHost;
    if (!folder.empty()) {
        if (char* real = ::realpath(folder.c_str(), nullptr)) {
            folder = real;
            std::free(real);
        }
        // Both "/games/a" and "/games/a/" end as "/games/a/".
        if (folder.back() != '/') folder += '/';
    }
    if (resolvedFolder) *resolvedFolder = folder;
    // A title holds no line break, so the two parts cannot run into each other.
    return titleUtf8 + '\n' + folder;
}

int InstanceLock::Acquire(const std::string& nameUtf8) {
    if (held_) return 1;
    std::string path = PathFor(nameUtf8);
    // Without O_CLOEXEC, a program we exec would inherit the descriptor and could keep the lock
    // after we exit.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "single instance: %s: %s\n", path.c_str(), std::strerror(errno));
        held_ = true;
        return 1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, as close may overwrite errno.
        int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) return 0;
        std::fprintf(stderr, "single instance: lock %s: %s\n", path.c_str(), std::strerror(err));
        held_ = true;
        return 1;
    }
    fd_ = fd;
    held_ = true;
    return 1;
}

void InstanceLock::Release() {
    // Negative when Acquire succeeded without a lock. The file stays, since unlinking it could let
    // two processes lock different files at one path.
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
    fd_ = -1;
    held_ = false;
}

}  // namespace platform
