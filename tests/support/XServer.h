#pragma once

// A virtual X display of its own for the tests that need a real one; Running() is false
// when Xvfb is not installed or does not start.

#include <sys/types.h>

#include <string>

class XServer {
public:
    // `screen` is the size of its screen as Xvfb takes it ("1024x768x24"); empty, Xvfb's own.
    explicit XServer(const std::string& screen = "");
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool Running() const { return !display_.empty(); }
    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};
