#pragma once

#include <string>

// Failures reported on stderr in plain words, one line each with the program's prefix,
// beside whatever the player is shown.
namespace platform {

// Writes "tsuzuri: " and the printf-formatted text as one line on stderr.
void LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A CP932 name or text in the UTF-8 form the log lines are written in (unchanged when it
// does not decode).
std::string LogText(const std::string& cp932);
// An engine path (CP932, '\\' separators) as the host path that names it.
std::string LogPath(const std::string& enginePath);

}  // namespace platform
