/*
 * Formats failure messages into single lines on stderr and keeps repeated ones quiet. LogError and
 * LogErrorOnce both end in WriteLine; the latter first asks the caller's SaidOnce, whose mutex
 * guards the remembered keys but is released before the line is written.
 */
#include "platform/ErrorLog.h"

#include <cstdarg>
#include <cstdio>

#include "platform/HostPath.h"

namespace platform {

namespace {

void WriteLine(const char* format, va_list args) {
    // Longer text is cut to 1023 bytes plus the terminating zero.
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    // One write per line, so lines from two threads do not interleave.
    std::fprintf(stderr, "tsuzuri: %s\n", text);
    std::fflush(stderr);
}

}  // namespace

void LogError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteLine(format, args);
    va_end(args);
}

SaidOnce::Answer SaidOnce::Ask(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (keys_.count(key)) return kSaid;
    if (keys_.size() < kMaxKeys) {
        keys_.insert(key);
        return kFirst;
    }
    // The set no longer grows here, so full_ alone tells the first key beyond kMaxKeys from the
    // later ones.
    if (full_) return kSaid;
    full_ = true;
    return kFull;
}

void LogErrorOnce(SaidOnce* said, const std::string& key, const char* format, ...) {
    const SaidOnce::Answer answer = said ? said->Ask(key) : SaidOnce::kFirst;
    if (answer == SaidOnce::kSaid) return;
    if (answer == SaidOnce::kFull) {
        LogError("more than %zu different load failures and unknown script words; no more are told in this run",
                 SaidOnce::kMaxKeys);
        return;
    }
    va_list args;
    va_start(args, format);
    WriteLine(format, args);
    va_end(args);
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
