/*
 * Looks up when a file was last written, by turning the engine path into a host path and
 * converting its stat time.
 */
#include "platform/HostFileTime.h"

#include <sys/stat.h>

#include <ctime>

#include "platform/HostPath.h"

namespace platform {

int GetHostFileLocalTime(const std::string& enginePath, LocalFileTime& out) {
    std::string host;
    if (!ToHostPath(enginePath, host)) return 0;
    struct stat st {};
    if (stat(host.c_str(), &st) != 0) return 0;
    // localtime_r need not read the time zone settings itself, so they are loaded first.
    tzset();
    std::tm local{};
    if (!localtime_r(&st.st_mtime, &local)) return 0;
    out.year = local.tm_year + 1900;
    out.month = local.tm_mon + 1;
    out.day = local.tm_mday;
    out.hour = local.tm_hour;
    out.minute = local.tm_min;
    out.second = local.tm_sec;
    return 1;
}

}  // namespace platform
