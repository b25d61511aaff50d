// The switch between a window and full screen in the real program, on an X server of its
// own, read back from the server: what the player sees, not what GL holds.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AppTestSupport.h"
#include "platform/HostPath.h"
#include "support/ArchiveFixture.h"
#include "support/TempDir.h"
#include "support/XServer.h"
#include "writers/PictureWriter.h"

// Last: Xlib's macros (None, Bool, ...) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPictureWidth = 640, kPictureHeight = 480;
// The picture's quadrants: top left, top right, bottom left, bottom right.
constexpr uint32_t kQuadrants[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
// How long any one step may take, on a loaded machine or under the sanitizers.
constexpr auto kStepLimit = std::chrono::seconds(60);

std::vector<uint8_t> QuadrantPng() {
    writers::Bytes rows;
    for (int y = 0; y < kPictureHeight; ++y) {
        rows.push_back(0);  // no filter
        for (int x = 0; x < kPictureWidth; ++x) {
            const uint32_t c = kQuadrants[(y < kPictureHeight / 2 ? 0 : 2) + (x < kPictureWidth / 2 ? 0 : 1)];
            rows.push_back(static_cast<uint8_t>(c >> 16));
            rows.push_back(static_cast<uint8_t>(c >> 8));
            rows.push_back(static_cast<uint8_t>(c));
        }
    }
    return writers::PngFile(kPictureWidth, kPictureHeight, 8, 2, rows, {}, {});
}

// Shows the picture on the image layer, then at every left click switches the screen mode.
const char* const kToggleScript =
    ".host scene\n"
    "        imageload 0, \"quad.png\"\n"
    "        image 0\n"
    "        imagealpha 255\n"
    "        imageon\n"
    "loop:   setresult 9\n"
    "        end\n"
    "        screenmode\n"
    "        jmp loop\n";

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A child process with its own environment; SIGKILLed if still running at the end.
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (pid_ > 0 && !Ended()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // Starts `argv[0]` (a path) with `env` ("NAME=value" each) in place of those names of
    // this process's environment and without SDL's driver choices; stderr into `stderrPath`
    // ("" for nowhere), in `folder` when not empty.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& stderrPath, const std::string& folder = "") {
        std::vector<std::string> names = {"WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER="};
        for (const std::string& e : env) names.push_back(e.substr(0, e.find('=') + 1));
        std::vector<std::string> all;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return entry.rfind(n, 0) == 0; }))
                all.push_back(entry);
        }
        all.insert(all.end(), env.begin(), env.end());
        std::vector<char*> envp, args;
        for (std::string& e : all) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> argvCopy = argv;
        for (std::string& a : argvCopy) args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, stderrPath.empty() ? "/dev/null" : stderrPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        const int rc = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) pid_ = -1;
        return pid_ > 0;
    }

    pid_t Pid() const { return pid_; }
    // True once the process has ended; its status is then in Status().
    bool Ended() {
        if (ended_) return true;
        if (pid_ <= 0) return true;
        ended_ = waitpid(pid_, &status_, WNOHANG) == pid_;
        return ended_;
    }
    // The exit code, or -1 while it runs or when it ended by a signal.
    int ExitCode() { return Ended() && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
    // Waits up to `limit` for the end.
    bool WaitEnd(std::chrono::milliseconds limit) {
        const auto until = Clock::now() + limit;
        while (!Ended() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return Ended();
    }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
};

// While it lives, an error on the test's own connection (a window that went away under a
// query) fails only that query instead of ending the test program.
class XErrorsNotFatal {
public:
    XErrorsNotFatal() : previous_(XSetErrorHandler([](Display*, XErrorEvent*) { return 0; })) {}
    ~XErrorsNotFatal() { XSetErrorHandler(previous_); }
    XErrorsNotFatal(const XErrorsNotFatal&) = delete;
    XErrorsNotFatal& operator=(const XErrorsNotFatal&) = delete;

private:
    int (*previous_)(Display*, XErrorEvent*);
};

// A rectangle on the screen.
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << r.width << "x" << r.height << " at " << r.x << "," << r.y;
}

// Where the picture is shown letterboxed over a whole screen: scaled to fit, aspect kept,
// centred between black bars.
Rect Letterbox(int screenWidth, int screenHeight) {
    const double scale = std::min(static_cast<double>(screenWidth) / kPictureWidth,
                                  static_cast<double>(screenHeight) / kPictureHeight);
    Rect r;
    r.width = static_cast<int>(std::lround(kPictureWidth * scale));
    r.height = static_cast<int>(std::lround(kPictureHeight * scale));
    r.x = (screenWidth - r.width) / 2;
    r.y = (screenHeight - r.height) / 2;
    return r;
}

// A connection to the test's X server and what it can see there.
class Screen {
public:
    explicit Screen(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
        if (display_) {
            width_ = DisplayWidth(display_, DefaultScreen(display_));
            height_ = DisplayHeight(display_, DefaultScreen(display_));
            wmPid_ = XInternAtom(display_, "_NET_WM_PID", False);
            wmState_ = XInternAtom(display_, "_NET_WM_STATE", False);
            wmFullScreen_ = XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False);
            // A request for full screen is a message to the root window, which a client
            // watching the root's children sees too.
            XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        }
    }
    ~Screen() {
        if (display_) XCloseDisplay(display_);
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    bool Open() const { return display_ != nullptr; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // True once a window manager redirects the root window's children.
    bool Managed() {
        XWindowAttributes root{};
        return XGetWindowAttributes(display_, DefaultRootWindow(display_), &root) &&
               (root.all_event_masks & SubstructureRedirectMask);
    }

    // Whether the last request of `window` was for full screen (1) or for leaving it (0);
    // -1 before it made one.
    int FullScreenAsked(::Window window) {
        while (XPending(display_)) {
            XEvent e;
            XNextEvent(display_, &e);
            if (e.type == ClientMessage && e.xclient.window == window && e.xclient.message_type == wmState_ &&
                static_cast<Atom>(e.xclient.data.l[1]) == wmFullScreen_)
                fullScreenAsked_ = e.xclient.data.l[0] == 1 ? 1 : 0;  // _NET_WM_STATE_ADD is 1
        }
        return fullScreenAsked_;
    }

    // The viewable window whose _NET_WM_PID is `pid`, or 0.
    ::Window FindWindowOf(pid_t pid) { return Find(DefaultRootWindow(display_), pid); }

    // The window's place in root coordinates; empty when it is gone or not viewable.
    Rect PlaceOf(::Window window) {
        XWindowAttributes a{};
        ::Window child = 0;
        int x = 0, y = 0;
        if (!XGetWindowAttributes(display_, window, &a) || a.map_state != IsViewable ||
            !XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child))
            return {};
        return {x, y, a.width, a.height};
    }

    // The screen's pixels as 0xRRGGBB, row by row from the top.
    std::vector<uint32_t> Capture() {
        XImage* image = XGetImage(display_, DefaultRootWindow(display_), 0, 0, static_cast<unsigned>(width_),
                                  static_cast<unsigned>(height_), AllPlanes, ZPixmap);
        std::vector<uint32_t> pixels;
        if (!image) return pixels;
        pixels.resize(static_cast<size_t>(width_) * height_);
        auto channel = [](unsigned long pixel, unsigned long mask) {
            if (!mask) return 0u;
            int shift = 0;
            while (!((mask >> shift) & 1)) ++shift;
            const unsigned long max = mask >> shift;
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

    // Holds the left button down on the window, or lets it go. The window gets the focus
    // first, as the game reads the mouse only while it has it; SDL takes a focus change a
    // while after it comes and drops a click that follows one at once.
    void Button(::Window window, bool down) {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(display_, &focus, &revert);
        if (down && focus != window) {
            XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
            XSync(display_, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        XEvent e{};
        e.xbutton.type = down ? ButtonPress : ButtonRelease;
        e.xbutton.window = window;
        e.xbutton.root = DefaultRootWindow(display_);
        e.xbutton.time = CurrentTime;
        e.xbutton.x = 10;
        e.xbutton.y = 10;
        e.xbutton.button = Button1;
        e.xbutton.state = down ? 0 : Button1Mask;
        e.xbutton.same_screen = True;
        XSendEvent(display_, window, True, down ? ButtonPressMask : ButtonReleaseMask, &e);
        XSync(display_, False);
        // The game reads the button once a frame: a press right after a release would not
        // be a new one.
        if (!down) std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }

private:
    ::Window Find(::Window at, pid_t pid) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, at, wmPid_, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
                Success &&
            data) {
            const bool match = format == 32 && count == 1 && *reinterpret_cast<unsigned long*>(data) ==
                                                                 static_cast<unsigned long>(pid);
            XFree(data);
            if (match) return at;
        }
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(display_, at, &root, &parent, &children, &n)) return 0;
        ::Window found = 0;
        for (unsigned i = 0; i < n && !found; ++i) found = Find(children[i], pid);
        if (children) XFree(children);
        return found;
    }

    Display* display_;
    int width_ = 0, height_ = 0;
    Atom wmPid_ = 0, wmState_ = 0, wmFullScreen_ = 0;
    int fullScreenAsked_ = -1;
};

// How far a read-back is from the picture shown at `place`: the pixels that differ from the
// quadrant they lie in, and, when `bars` is set, those outside the picture that are not black.
// Pixels within two of a quadrant's edge are left out (the scaling filter blends there).
struct Difference {
    long wrong = 0;
    std::string first;  // the first wrong pixel, for the failure message
};
Difference Compare(const std::vector<uint32_t>& pixels, int screenWidth, int screenHeight, const Rect& place,
                   bool bars) {
    Difference d;
    if (pixels.size() != static_cast<size_t>(screenWidth) * screenHeight) {
        d.wrong = 1;
        d.first = "no read-back";
        return d;
    }
    const int midX = place.x + place.width / 2, midY = place.y + place.height / 2;
    auto near = [](int v, int edge) { return std::abs(v - edge) <= 2; };
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x) {
            const bool inside =
                x >= place.x && x < place.x + place.width && y >= place.y && y < place.y + place.height;
            if (!inside && !bars) continue;
            if (near(x, place.x) || near(x, place.x + place.width) || near(y, place.y) ||
                near(y, place.y + place.height))
                continue;
            uint32_t want = 0;
            if (inside) {
                if (near(x, midX) || near(y, midY)) continue;
                want = kQuadrants[(y < midY ? 0 : 2) + (x < midX ? 0 : 1)];
            }
            const uint32_t got = pixels[static_cast<size_t>(y) * screenWidth + x];
            if (got == want) continue;
            if (d.wrong++ == 0) {
                std::ostringstream s;
                s << "pixel " << x << "," << y << " is " << std::hex << got << ", not " << want;
                d.first = s.str();
            }
        }
    return d;
}

struct Case {
    const char* name;
    const char* screen;  // as Xvfb takes it
    bool windowManager;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class FullScreenTest : public ::testing::TestWithParam<Case> {};

std::string BuiltProgram() { return platform::ExecutableFolder() + "../demo/tsuzuri"; }

TEST_P(FullScreenTest, TheScriptSwitchesToFullScreenAndBackAndEveryReadBackShowsThePicture) {
    const Case& c = GetParam();
    ASSERT_TRUE(fs::exists(BuiltProgram())) << BuiltProgram() << " is missing: build the tsuzuri target";
    const std::string openbox = "/usr/bin/openbox";
    if (c.windowManager && !fs::exists(openbox)) GTEST_SKIP() << "needs openbox for a window manager";
    XServer x(c.screen);
    if (!x.Running()) GTEST_SKIP() << "needs Xvfb";
    XErrorsNotFatal errorsNotFatal;
    Screen screen(x.Display());
    ASSERT_TRUE(screen.Open());

    Child windowManager;
    if (c.windowManager) {
        ASSERT_TRUE(windowManager.Start({openbox, "--sm-disable"}, {"DISPLAY=" + x.Display()}, ""));
        const auto until = Clock::now() + kStepLimit;
        while (!screen.Managed() && !windowManager.Ended() && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(screen.Managed()) << "openbox does not start";
    }

    TempDir game, runtime;
    fs::copy_file(BuiltProgram(), game.HostPath() + "tsuzuri");
    fs::create_directory(runtime.HostPath() + "run");
    WriteArchive(game, "data.adf", {{"BaseSys.bin", Assemble(kToggleScript)}, {"quad.png", QuadrantPng()}});
    const std::string err = runtime.HostPath() + "err.txt";
    Child program;
    ASSERT_TRUE(program.Start({game.HostPath() + "tsuzuri"},
                              {"DISPLAY=" + x.Display(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                               "XDG_RUNTIME_DIR=" + runtime.HostPath() + "run/"},
                              err, runtime.HostPath()));

    // Waits until `done` holds, or the program ends, or the step takes too long.
    auto await = [&](const std::function<bool()>& done) {
        const auto until = Clock::now() + kStepLimit;
        while (!program.Ended() && Clock::now() < until) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    ::Window window = 0;
    ASSERT_TRUE(await([&] { return (window = screen.FindWindowOf(program.Pid())) != 0; }))
        << "no window; exit " << program.ExitCode() << "\n" << ReadText(err);

    // The window as the player sees it: the place it is in and the picture 1:1 in it. On a
    // screen of the picture's size both modes look alike; the program's request to the
    // window system tells them apart.
    Rect windowed;
    Difference last;
    auto showsWindowed = [&] {
        if (screen.FullScreenAsked(window) == 1) return false;
        const Rect place = screen.PlaceOf(window);
        if (place.width != kPictureWidth || place.height != kPictureHeight) return false;
        if (windowed.width && !(place == windowed)) return false;
        last = Compare(screen.Capture(), screen.Width(), screen.Height(), place, false);
        if (last.wrong) return false;
        windowed = place;
        return true;
    };
    const Rect whole{0, 0, screen.Width(), screen.Height()};
    auto showsFullScreen = [&] {
        if (screen.FullScreenAsked(window) != 1 || !(screen.PlaceOf(window) == whole)) return false;
        last = Compare(screen.Capture(), screen.Width(), screen.Height(), Letterbox(screen.Width(), screen.Height()),
                       true);
        return last.wrong == 0;
    };
    ASSERT_TRUE(await(showsWindowed)) << "the window: " << screen.PlaceOf(window) << ", " << last.wrong
                                      << " pixels wrong, " << last.first << "\n" << ReadText(err);

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("switch " + std::to_string(round + 1));
        // The button stays down until the switch is seen, so that a slow frame cannot miss it.
        screen.Button(window, true);
        const bool full = await(showsFullScreen);
        screen.Button(window, false);
        ASSERT_TRUE(full) << "full screen: the window is " << screen.PlaceOf(window) << ", " << last.wrong
                          << " pixels wrong, " << last.first << "; exit " << program.ExitCode() << "\n"
                          << ReadText(err);
        screen.Button(window, true);
        const bool back = await(showsWindowed);
        screen.Button(window, false);
        ASSERT_TRUE(back) << "back in the window: it is " << screen.PlaceOf(window) << ", not " << windowed << ", "
                          << last.wrong << " pixels wrong, " << last.first << "; exit " << program.ExitCode()
                          << "\n" << ReadText(err);
    }

    kill(program.Pid(), SIGTERM);
    ASSERT_TRUE(program.WaitEnd(kStepLimit));
    EXPECT_EQ(program.ExitCode(), 0) << ReadText(err);
}

// 640 x 480 is a screen the picture fills 1:1; 1280 x 1024 gives bars above and below, and
// 1920 x 1080 at the sides.
INSTANTIATE_TEST_SUITE_P(Screens, FullScreenTest,
                         ::testing::Values(Case{"Xga", "1024x768x24", false}, Case{"Vga", "640x480x24", false},
                                           Case{"Sxga", "1280x1024x24", false},
                                           Case{"FullHd", "1920x1080x24", false},
                                           Case{"XgaWithWindowManager", "1024x768x24", true},
                                           Case{"FullHdWithWindowManager", "1920x1080x24", true}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
