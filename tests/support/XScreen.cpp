/*
 * Watches and drives a program's window over a separate Xlib connection. The constructor opens the
 * display, silences X errors and subscribes to root window messages; the queries then use that
 * connection, so Open() has to be true before they are called. FindWindowOf supplies the window id
 * that PlaceOf, FullScreenAsked and Button take. Input calls end in XSync, so the server has
 * processed the request before they return. StartWindowManager polls Managed() until a window
 * manager has taken over the root.
 */
#include "support/XScreen.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "support/ChildProcess.h"

// Last: Xlib's macros would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr int kPictureWidth = 640, kPictureHeight = 480;

using ErrorHandler = int (*)(Display*, XErrorEvent*);

}  // namespace

std::ostream& operator<<(std::ostream& out, const ScreenRect& r) {
    return out << r.width << "x" << r.height << " at " << r.x << "," << r.y;
}

ScreenRect Letterbox(int screenWidth, int screenHeight) {
    // The smaller ratio wins, so the picture fits both ways. On 1920 x 1080 the ratios are 3 and
    // 2.25, giving 1440 x 1080 at 240,0; on 1280 x 1024 they are 2 and about 2.13, giving 1280 x
    // 960 at 0,32.
    const double scale = std::min(static_cast<double>(screenWidth) / kPictureWidth,
                                  static_cast<double>(screenHeight) / kPictureHeight);
    ScreenRect r;
    r.width = static_cast<int>(std::lround(kPictureWidth * scale));
    r.height = static_cast<int>(std::lround(kPictureHeight * scale));
    r.x = (screenWidth - r.width) / 2;
    r.y = (screenHeight - r.height) / 2;
    return r;
}

XScreen::XScreen(const std::string& display) : name_(display), display_(XOpenDisplay(display.c_str())) {
    // Xlib has one error handler for the whole process, and its default one exits. The old handler
    // is kept as a plain function pointer because the header does not name Xlib's types, and it is
    // saved even when the display did not open, as the destructor restores it in either case.
    previousErrorHandler_ =
        reinterpret_cast<void (*)()>(XSetErrorHandler([](Display*, XErrorEvent*) { return 0; }));
    if (!display_) return;
    width_ = DisplayWidth(display_, DefaultScreen(display_));
    height_ = DisplayHeight(display_, DefaultScreen(display_));
    wmPid_ = XInternAtom(display_, "_NET_WM_PID", False);
    wmState_ = XInternAtom(display_, "_NET_WM_STATE", False);
    wmFullScreen_ = XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False);
    // A request for full screen is a message to the root window, which a client watching
    // the root's children sees too.
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
}

XScreen::~XScreen() {
    // Closing comes first: XCloseDisplay does a final sync, and errors that arrive then still meet
    // the silent handler.
    if (display_) XCloseDisplay(display_);
    XSetErrorHandler(reinterpret_cast<ErrorHandler>(previousErrorHandler_));
}

bool XScreen::Managed() {
    // X lets only one client at a time select SubstructureRedirect on a window, and a window
    // manager claims the root this way. all_event_masks joins the selections of all clients, so
    // another client's claim shows here.
    XWindowAttributes root{};
    return XGetWindowAttributes(display_, DefaultRootWindow(display_), &root) &&
           (root.all_event_masks & SubstructureRedirectMask);
}

int XScreen::FullScreenAsked(XWindowId window) {
    // Drains what has arrived without blocking. Later messages overwrite earlier ones, and the
    // answer stays in the member, so a call that finds no new message repeats the last one.
    while (XPending(display_)) {
        XEvent e;
        XNextEvent(display_, &e);
        if (e.type == ClientMessage && e.xclient.window == window && e.xclient.message_type == wmState_ &&
            static_cast<Atom>(e.xclient.data.l[1]) == wmFullScreen_)
            fullScreenAsked_ = e.xclient.data.l[0] == 1 ? 1 : 0;  // _NET_WM_STATE_ADD is 1
    }
    return fullScreenAsked_;
}

XWindowId XScreen::FindWindowOf(pid_t pid) { return Find(DefaultRootWindow(display_), pid); }

ScreenRect XScreen::PlaceOf(XWindowId window) {
    XWindowAttributes a{};
    ::Window child = 0;
    int x = 0, y = 0;
    // The attributes give x and y relative to the parent, which may be a window manager's frame.
    // Translating the window's own 0,0 to the root gives its true place on the screen.
    if (!XGetWindowAttributes(display_, window, &a) || a.map_state != IsViewable ||
        !XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child))
        return {};
    return {x, y, a.width, a.height};
}

std::vector<uint32_t> XScreen::Capture() {
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), 0, 0, static_cast<unsigned>(width_),
                              static_cast<unsigned>(height_), AllPlanes, ZPixmap);
    std::vector<uint32_t> pixels;
    if (!image) return pixels;
    pixels.resize(static_cast<size_t>(width_) * height_);
    auto channel = [](unsigned long pixel, unsigned long mask) {
        // An empty mask has no set bit, and the shift search below would never end on it.
        if (!mask) return 0u;
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        const unsigned long max = mask >> shift;
        // Scales a channel of any width to 0..255. With a red mask of 0xF800 the shift is 11 and
        // the maximum 31, so a raw 31 becomes 255 and a raw 16 becomes 131.
        return static_cast<unsigned>(((pixel & mask) >> shift) * 255 / max);
    };
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            pixels[static_cast<size_t>(y) * width_ + x] = channel(p, image->red_mask) << 16 |
                                                          channel(p, image->green_mask) << 8 |
                                                          channel(p, image->blue_mask);
        }
    XDestroyImage(image);
    return pixels;
}

void XScreen::MovePointer(int x, int y) {
    // With no source window the move is unconditional, and x and y are absolute in the root rather
    // than relative to the pointer.
    XWarpPointer(display_, 0, DefaultRootWindow(display_), 0, 0, 0, 0, x, y);
    XSync(display_, False);
}

void XScreen::Button(XWindowId window, bool down) {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    // Only a press moves the focus, and only when another window has it, so repeated clicks skip
    // the half-second wait.
    if (down && focus != window) {
        XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
        XSync(display_, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    // The event needs the pointer's position both in the window and in the root; one query gives
    // both, so they agree.
    XQueryPointer(display_, window, &root, &child, &rootX, &rootY, &x, &y, &mask);
    XEvent e{};
    e.xbutton.type = down ? ButtonPress : ButtonRelease;
    e.xbutton.window = window;
    e.xbutton.root = DefaultRootWindow(display_);
    e.xbutton.time = CurrentTime;
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.x_root = rootX;
    e.xbutton.y_root = rootY;
    e.xbutton.button = Button1;
    // The state field holds the buttons as they were just before the event: none for a press, the
    // left one for a release.
    e.xbutton.state = down ? 0 : Button1Mask;
    e.xbutton.same_screen = True;
    XSendEvent(display_, window, True, down ? ButtonPressMask : ButtonReleaseMask, &e);
    XSync(display_, False);
    // The game reads the button once a frame: a press right after a release would not be a
    // new one.
    if (!down) std::this_thread::sleep_for(std::chrono::milliseconds(400));
}

// Searches depth first and tests a window before its children, so the outermost window on a branch
// with a matching property is returned. 0 means no match, or that the tree could not be read.
XWindowId XScreen::Find(XWindowId at, pid_t pid) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, at, wmPid_, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        // Xlib hands out format 32 properties as an array of unsigned long, even where that is 64
        // bits wide, hence the cast to that type.
        const bool match =
            format == 32 && count == 1 && *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid);
        XFree(data);
        if (match) return at;
    }
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(display_, at, &root, &parent, &children, &n)) return 0;
    XWindowId found = 0;
    // The loop stops at the first match, but the child list still has to be freed before
    // returning.
    for (unsigned i = 0; i < n && !found; ++i) found = Find(children[i], pid);
    if (children) XFree(children);
    return found;
}

bool StartWindowManager(XScreen& screen, ChildProcess& windowManager, std::chrono::milliseconds limit) {
    if (!windowManager.Start({kOpenbox, "--sm-disable"}, {"DISPLAY=" + screen.DisplayName()}, "")) return false;
    const auto until = std::chrono::steady_clock::now() + limit;
    // Polling ends early if the window manager exits, so a failed start does not use up the whole
    // limit. The final check decides the result, whichever condition ended the loop.
    while (!screen.Managed() && !windowManager.Ended() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return screen.Managed();
}
