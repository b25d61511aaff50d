#include "platform/ErrorLog.h"

#include <cstdarg>
#include <cstdio>

#include "platform/HostPath.h"

namespace platform {

void LogError(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // One write per line, so lines from two threads do not interleave.
    std::fprintf(stderr, "tsuzuri: %s\n", text);
    std::fflush(stderr);
}

std::string LogText(const std::string& cp932) {
    std::string utf8;
    if (Cp932ToUtf8(cp932, utf8)) return utf8;
    return cp932;
}

std::string LogPath(const std::string& enginePath) {
    std::string host;
    if (ToHostPath(enginePath, host)) return host;
    return enginePath;
}

}  // namespace platform
