#pragma once

// A test's own connection to an X server and what a player sees and does there: the
// program's window and its place, the screen read back, the pointer and the left button.
// Xlib stays out of this header: its macros (None, Bool, ...) break others.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

class ChildProcess;
struct _XDisplay;

// An X window.
using XWindowId = unsigned long;

// A rectangle on the screen.
struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScreenRect&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ScreenRect& r);

// Where the game's 640 x 480 picture is shown letterboxed over a whole screen: scaled to
// fit, aspect kept, centred between black bars.
ScreenRect Letterbox(int screenWidth, int screenHeight);

// The window manager the tests use.
inline const char* const kOpenbox = "/usr/bin/openbox";

class XScreen {
public:
    // While it lives, an X error on this connection (a window that went away under a query)
    // fails only that query instead of ending the test program.
    explicit XScreen(const std::string& display);
    ~XScreen();
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;

    bool Open() const { return display_ != nullptr; }
    const std::string& DisplayName() const { return name_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // True once a window manager redirects the root window's children.
    bool Managed();
    // Whether the last request of `window` was for full screen (1) or for leaving it (0);
    // -1 before it made one.
    int FullScreenAsked(XWindowId window);
    // The viewable window whose _NET_WM_PID is `pid`, or 0.
    XWindowId FindWindowOf(pid_t pid);
    // The window's place in root coordinates; empty when it is gone or not viewable.
    ScreenRect PlaceOf(XWindowId window);
    // The screen's pixels as 0xRRGGBB, row by row from the top; empty when it cannot be read.
    std::vector<uint32_t> Capture();

    // Moves the pointer to (x, y) of the root window, as a player's mouse moves it.
    void MovePointer(int x, int y);
    // Holds the left button down on the window, where the pointer is, or lets it go. The
    // window gets the focus first, as the game reads the mouse only while it has it; SDL
    // takes a focus change a while after it comes and drops a click that follows one at once.
    void Button(XWindowId window, bool down);

private:
    XWindowId Find(XWindowId at, pid_t pid);

    std::string name_;
    _XDisplay* display_;
    void (*previousErrorHandler_)() = nullptr;
    int width_ = 0, height_ = 0;
    unsigned long wmPid_ = 0, wmState_ = 0, wmFullScreen_ = 0;
    int fullScreenAsked_ = -1;
};

// Starts openbox on the screen's display and waits until it manages the screen; false when
// it does not within `limit`.
bool StartWindowManager(XScreen& screen, ChildProcess& windowManager, std::chrono::milliseconds limit);
