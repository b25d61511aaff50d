#pragma once

#include <string>
#include <vector>

#include "core/Locks.h"

namespace platform {
class SaidOnce;
}

// The program's log. Its only work is to delete "log.txt" in the program folder at start;
// nothing adds a message.
class LogFile {
public:
    // Deletes "log.txt" in the program folder. Returns 1 when a file was deleted, else 0.
    int DeleteFile();

private:
    std::vector<std::string> messages_;
};

using LogFileHolder = LockedHolder<LogFile>;

// The log, created on first use; null only when it could not be allocated.
LogFile* GetLogFile();

// What the current engine has already told on stderr (the load failures and unknown script
// words of this run); null without an engine (a tool), which then tells every failure.
platform::SaidOnce* SaidErrors();
