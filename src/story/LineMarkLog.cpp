/*
 * Appends timed marks for story lines to a text file. LineShown, LineDone and StoryClosed advance
 * a small state (line number, shown, done) and write through Write. With no file open they return
 * before touching that state, so lines shown then are not counted.
 */
#include "story/LineMarkLog.h"

#include <ctime>

namespace {

double BootSeconds() {
    timespec t{};
    clock_gettime(CLOCK_BOOTTIME, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

int LineMarkLog::Open(const char* path) {
    // Closing the old file first means a failed Open leaves none open; line_ is not reset, so
    // numbering continues across files.
    file_.reset();
    if (!path || !*path) return 0;
    file_.reset(std::fopen(path, "a"));
    if (!file_) {
        std::fprintf(stderr, "line marks: cannot open %s for appending\n", path);
        return 0;
    }
    return 1;
}

void LineMarkLog::LineShown() {
    if (!file_) return;
    if (shown_) Write("end", line_);
    ++line_;
    shown_ = true;
    done_ = false;
    Write("show", line_);
}

void LineMarkLog::LineDone() {
    if (!file_ || !shown_ || done_) return;
    done_ = true;
    Write("done", line_);
}

void LineMarkLog::StoryClosed() {
    if (!file_) return;
    if (shown_) Write("end", line_);
    shown_ = false;
    Write("quit", 0);
}

void LineMarkLog::Write(const char* tag, int line) {
    // Lines count from 1, so 0 is free to mean a mark without a line number.
    if (line > 0)
        std::fprintf(file_.get(), "L%d %s %.4f\n", line, tag, BootSeconds());
    else
        std::fprintf(file_.get(), "%s %.4f\n", tag, BootSeconds());
    // The runner reads the marks while the program runs.
    std::fflush(file_.get());
}
