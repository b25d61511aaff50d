#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ErrorLog.h"
#include "platform/SdlInternal.h"
#include "platform/Window.h"

namespace platform {
namespace {

// Rasterizer threads of Mesa's llvmpipe unless LP_NUM_THREADS is set (docs/performance.md).
constexpr const char* kSoftwareRasterizerThreads = "2";

class SdlWindow final : public Window {
public:
    explicit SdlWindow(SDL_Window* window) : window_(window) {}
    ~SdlWindow() override { SDL_DestroyWindow(window_); }
    void GetDrawableSize(int& width, int& height) const override {
        SDL_GL_GetDrawableSize(window_, &width, &height);
    }
    void GetClientSize(int& width, int& height) const override { SDL_GetWindowSize(window_, &width, &height); }
    void Hide() override { SDL_HideWindow(window_); }
    SDL_Window* Handle() const { return window_; }

private:
    SDL_Window* window_;
};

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

}  // namespace platform
