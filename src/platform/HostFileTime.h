#pragma once

#include <string>

namespace platform {

// A moment in the local time zone, as the calendar shows it.
struct LocalFileTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// The last-write time of the file that an engine path names, in local time. Returns 1, or 0
// (out untouched) when the path cannot be converted or the file cannot be looked at.
int GetHostFileLocalTime(const std::string& enginePath, LocalFileTime& out);

}  // namespace platform
