#pragma once

#include <mutex>
#include <string>
#include <unordered_set>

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

// The failures already told in one run, so that one met again (in every frame, at every
// retry) is told once. Past kMaxKeys nothing more is told: a damaged script of random
// words would otherwise fill the log and the memory. Any thread.
class SaidOnce {
public:
    static constexpr size_t kMaxKeys = 1000;
    enum Answer { kSaid, kFirst, kFull };
    // kFirst the first time `key` is asked about, kSaid ever after; kFull once, for the
    // first new key past kMaxKeys, and kSaid for every later one.
    Answer Ask(const std::string& key);

private:
    std::mutex mutex_;
    std::unordered_set<std::string> keys_;
    bool full_ = false;
};

// LogError, unless `said` has already seen `key`; every time when `said` is null.
void LogErrorOnce(SaidOnce* said, const std::string& key, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace platform
