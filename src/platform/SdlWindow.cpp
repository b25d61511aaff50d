#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ErrorLog.h"
#include "platform/LoadedSymbol.h"
#include "platform/SdlInternal.h"
#include "platform/Window.h"

// Last: Xlib's macros (None, Bool, ...) would break the headers above.
#include <SDL_syswm.h>

namespace platform {
namespace {

// Rasterizer threads of Mesa's llvmpipe unless LP_NUM_THREADS is set (docs/performance.md).
constexpr const char* kSoftwareRasterizerThreads = "2";

// The name under which an SDL window keeps its SdlWindow.
constexpr const char* kOwnerKey = "tsuzuri.window";

class SdlWindow final : public Window {
public:
    explicit SdlWindow(SDL_Window* window) : window_(window) { SDL_SetWindowData(window_, kOwnerKey, this); }
    ~SdlWindow() override { SDL_DestroyWindow(window_); }
    void GetDrawableSize(int& width, int& height) const override {
        SDL_GL_GetDrawableSize(window_, &width, &height);
    }
    void GetClientSize(int& width, int& height) const override { SDL_GetWindowSize(window_, &width, &height); }
    void Hide() override { SDL_HideWindow(window_); }
    SDL_Window* Handle() const { return window_; }

    // Where the window stood before it went full screen, in screen coordinates.
    SDL_Rect windowed{0, 0, 0, 0};
    // Set by the switch back from full screen, which puts the window back at `windowed`,
    // until the window is next placed.
    bool putBack = false;

private:
    SDL_Window* window_;
};

// Places the window over `rect` itself when the X server has no window manager: the
// request for full screen is a message to a window manager, so without one the window
// would keep its place while SDL reports the display's size.
void PlaceWithoutWindowManager(SDL_Window* window, const SDL_Rect& rect) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (rect.w <= 0 || rect.h <= 0 || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    auto defaultRoot = reinterpret_cast<decltype(&XDefaultRootWindow)>(LoadedSymbol(kX11Libraries, "XDefaultRootWindow"));
    auto attributes =
        reinterpret_cast<decltype(&XGetWindowAttributes)>(LoadedSymbol(kX11Libraries, "XGetWindowAttributes"));
    auto moveResize = reinterpret_cast<decltype(&XMoveResizeWindow)>(LoadedSymbol(kX11Libraries, "XMoveResizeWindow"));
    auto raise = reinterpret_cast<decltype(&XRaiseWindow)>(LoadedSymbol(kX11Libraries, "XRaiseWindow"));
    auto sync = reinterpret_cast<decltype(&XSync)>(LoadedSymbol(kX11Libraries, "XSync"));
    if (!defaultRoot || !attributes || !moveResize || !raise || !sync) return;
    Display* display = info.info.x11.display;
    // A window manager is the one client that redirects the root window's children.
    XWindowAttributes root{};
    if (!attributes(display, defaultRoot(display), &root) || (root.all_event_masks & SubstructureRedirectMask)) return;
    moveResize(display, info.info.x11.window, rect.x, rect.y, static_cast<unsigned>(rect.w),
               static_cast<unsigned>(rect.h));
    raise(display, info.info.x11.window);
    // Done on the server before the GL driver next asks it for the window's size.
    sync(display, False);
#else
    (void)window;
    (void)rect;
#endif
}

}  // namespace

bool IsHeadlessVideoDriver(const char* name) {
    return std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0 ||
           std::strcmp(name, "evdev") == 0;
}

int InitSdlVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return 0;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked && *asked) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return 0;
        LogError("video: the driver SDL_VIDEODRIVER=%s names does not start: %s", asked, SDL_GetError());
        return -1;
    }
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* name = SDL_GetVideoDriver(i);
        if (!name || IsHeadlessVideoDriver(name)) continue;
        if (!drivers.empty()) drivers += ',';
        drivers += name;
    }
    // An empty list would let SDL fall back to any driver, the headless ones included.
    if (drivers.empty()) {
        LogError("video: no display: this build of SDL has no driver for one");
        return -1;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return 0;
    LogError("video: no display to open the window on (%s)", SDL_GetError());
    return -1;
}

std::unique_ptr<Window> CreateAppWindow(const WindowDesc& desc) {
    if (InitSdlVideo() != 0) return nullptr;
    // Mesa's software rasterizer starts a thread per core and wakes them all at every
    // flush; our frames are small and mostly skipped, so a few threads serve better. Only
    // that driver reads the variable, and a value the player set is kept.
    setenv("LP_NUM_THREADS", kSoftwareRasterizerThreads, 0);
    // The GL driver stays loaded for the life of the process, also when the last window
    // goes: unloading it leaves its caches behind as allocations of no known library.
    static bool glPinned = SDL_GL_LoadLibrary(nullptr) == 0;
    (void)glPinned;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // A fixed frame, as the game's window has always had; full screen scales the picture.
    Uint32 flags = SDL_WINDOW_OPENGL | (desc.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    SDL_Window* window = SDL_CreateWindow(desc.titleUtf8.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          desc.clientWidth, desc.clientHeight, flags);
    if (!window) {
        LogError("video: the %dx%d window cannot be made: %s", desc.clientWidth, desc.clientHeight, SDL_GetError());
        return nullptr;
    }
    return std::make_unique<SdlWindow>(window);
}

SDL_Window* SdlWindowOf(const Window& window) { return static_cast<const SdlWindow&>(window).Handle(); }

int SetWindowFullScreen(SDL_Window* window, bool on) {
    const bool isOn = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (on == isOn) return 0;
    auto* owner = static_cast<SdlWindow*>(SDL_GetWindowData(window, kOwnerKey));
    if (owner && on) {
        SDL_GetWindowPosition(window, &owner->windowed.x, &owner->windowed.y);
        SDL_GetWindowSize(window, &owner->windowed.w, &owner->windowed.h);
    }
    if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        LogError("video: the switch to %s fails: %s", on ? "full screen" : "a window", SDL_GetError());
        return -1;
    }
    SDL_Rect place{0, 0, 0, 0};
    if (on)
        SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &place);
    else if (owner)
        place = owner->windowed;
    PlaceWithoutWindowManager(window, place);
    if (owner) owner->putBack = !on && owner->windowed.w > 0;
    return 1;
}

void PlaceWindow(SDL_Window* window, int x, int y, int width, int height) {
    auto* owner = static_cast<SdlWindow*>(SDL_GetWindowData(window, kOwnerKey));
    const bool putBack = owner && owner->putBack;
    if (owner) owner->putBack = false;
    if (putBack && owner->windowed.x == x && owner->windowed.y == y && owner->windowed.w == width &&
        owner->windowed.h == height)
        return;
    int nowWidth = 0, nowHeight = 0;
    SDL_GetWindowSize(window, &nowWidth, &nowHeight);
    if (nowWidth != width || nowHeight != height) SDL_SetWindowSize(window, width, height);
    SDL_SetWindowPosition(window, x, y);
}

}  // namespace platform
