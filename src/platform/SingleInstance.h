#pragma once

#include <string>

namespace platform {

// The program's single-instance lock: an advisory lock on a file in $XDG_RUNTIME_DIR
// (else /tmp) named from a hash of the lock's name (GameName: one lock per game).
class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock() { Release(); }
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // 1 when this object holds the lock now (also when it already did), 0 when another
    // holder has it. A lock file that cannot be made is reported on stderr and counts as
    // held, so a read-only runtime folder does not keep the program from starting.
    int Acquire(const std::string& nameUtf8);
    void Release();

    // The lock file's path for a name.
    static std::string PathFor(const std::string& nameUtf8);
    // The lock name of one game: its title and its folder, resolved through links, "." and
    // ".." so that every path to one folder names the same game. `resolvedFolder`, when
    // given, receives that folder with a trailing '/' (the folder as given when it does not
    // resolve).
    static std::string GameName(const std::string& titleUtf8, const std::string& folderHost,
                                std::string* resolvedFolder = nullptr);

private:
    int fd_ = -1;
    bool held_ = false;
};

}  // namespace platform
