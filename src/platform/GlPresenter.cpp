#include "platform/GlPresenter.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

#include "platform/LoadedSymbol.h"

namespace platform {
namespace {

// The few EGL values used here; the EGL headers are not included, as on X11 they bring in
// Xlib's macros.
constexpr int kEglDraw = 0x3059;
constexpr int kEglExtensions = 0x3055;
constexpr int kEglConfigId = 0x3028;
constexpr int kEglSurfaceType = 0x3033;
constexpr int kEglSwapBehavior = 0x3093;
constexpr int kEglBufferPreserved = 0x3094;
constexpr int kEglNone = 0x3038;
constexpr int kEglWindowBit = 0x0004;
constexpr int kEglSwapBehaviorPreservedBit = 0x0400;
constexpr int kGlxExtensions = 3;

using EglGetCurrentContextFn = void* (*)();
using EglGetCurrentDisplayFn = void* (*)();
using EglGetCurrentSurfaceFn = void* (*)(int);
using EglQueryStringFn = const char* (*)(void*, int);
using EglQuerySurfaceFn = unsigned (*)(void*, void*, int, int*);
using EglSurfaceAttribFn = unsigned (*)(void*, void*, int, int);
using EglChooseConfigFn = unsigned (*)(void*, const int*, void**, int, int*);
using EglGetConfigAttribFn = unsigned (*)(void*, void*, int, int*);
using EglGetProcAddressFn = void* (*)(const char*);
using EglSwapWithDamageFn = unsigned (*)(void*, void*, const int*, int);
using GlxGetCurrentContextFn = void* (*)();
using GlxGetCurrentDisplayFn = void* (*)();
using GlxGetCurrentDrawableFn = unsigned long (*)();
using GlxQueryExtensionsStringFn = const char* (*)(void*, int);
using GlxGetProcAddressFn = void* (*)(const unsigned char*);
using GlxCopySubBufferFn = void (*)(void*, unsigned long, int, int, int, int);
using XDefaultScreenFn = int (*)(void*);
using XFlushFn = int (*)(void*);
using XGetGeometryFn = int (*)(void*, unsigned long, unsigned long*, int*, int*, unsigned*, unsigned*, unsigned*,
                               unsigned*);

// Matches a whole name in a space-separated list, since a bare strstr would also accept a longer
// name that contains it: searching for "GLX_A" in "GLX_AB GLX_A" rejects the first hit, which is
// followed by 'B', and goes on to the second. A null list counts as having no extensions.
bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    const size_t length = std::strlen(name);
    for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name)) {
        const bool starts = at == list || at[-1] == ' ';
        const bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

}  // namespace

void GlPresenter::Detect(SDL_Window* window) {
    window_ = window;
    kind_ = Kind::kSwap;
    display_ = currentDrawable_ = copySubBuffer_ = swapWithDamage_ = flush_ = getGeometry_ = nullptr;
    bufferWidth_ = bufferHeight_ = -1;
    sizeUnsure_ = true;
    renewAgain_ = false;

    auto eglContext = reinterpret_cast<EglGetCurrentContextFn>(LoadedSymbol(kEglLibraries, "eglGetCurrentContext"));
    if (eglContext && eglContext()) {
        auto getDisplay = reinterpret_cast<EglGetCurrentDisplayFn>(LoadedSymbol(kEglLibraries, "eglGetCurrentDisplay"));
        auto getSurface = reinterpret_cast<EglGetCurrentSurfaceFn>(LoadedSymbol(kEglLibraries, "eglGetCurrentSurface"));
        auto queryString = reinterpret_cast<EglQueryStringFn>(LoadedSymbol(kEglLibraries, "eglQueryString"));
        auto querySurface = reinterpret_cast<EglQuerySurfaceFn>(LoadedSymbol(kEglLibraries, "eglQuerySurface"));
        auto surfaceAttrib = reinterpret_cast<EglSurfaceAttribFn>(LoadedSymbol(kEglLibraries, "eglSurfaceAttrib"));
        auto chooseConfig = reinterpret_cast<EglChooseConfigFn>(LoadedSymbol(kEglLibraries, "eglChooseConfig"));
        auto configAttrib = reinterpret_cast<EglGetConfigAttribFn>(LoadedSymbol(kEglLibraries, "eglGetConfigAttrib"));
        auto procAddress = reinterpret_cast<EglGetProcAddressFn>(LoadedSymbol(kEglLibraries, "eglGetProcAddress"));
        if (!getDisplay || !getSurface || !queryString || !querySurface || !surfaceAttrib || !chooseConfig ||
            !configAttrib || !procAddress)
            return;
        void* display = getDisplay();
        void* surface = getSurface(kEglDraw);
        if (!display || !surface) return;
        display_ = display;
        currentDrawable_ = reinterpret_cast<void*>(getSurface);
        // A surface whose configuration cannot make windows is a pixel buffer: a swap has no
        // effect on it. A window surface keeps its buffer when it is asked to and can.
        int configId = 0, surfaceType = 0;
        querySurface(display, surface, kEglConfigId, &configId);
        const int attributes[] = {kEglConfigId, configId, kEglNone};
        void* config = nullptr;
        int found = 0;
        if (chooseConfig(display, attributes, &config, 1, &found) && found == 1)
            configAttrib(display, config, kEglSurfaceType, &surfaceType);
        bool keeps = surfaceType != 0 && !(surfaceType & kEglWindowBit);
        if (!keeps && (surfaceType & kEglSwapBehaviorPreservedBit)) {
            surfaceAttrib(display, surface, kEglSwapBehavior, kEglBufferPreserved);
            int behaviour = 0;
            keeps = querySurface(display, surface, kEglSwapBehavior, &behaviour) && behaviour == kEglBufferPreserved;
        }
        const char* extensions = queryString(display, kEglExtensions);
        if (HasExtension(extensions, "EGL_KHR_swap_buffers_with_damage"))
            swapWithDamage_ = procAddress("eglSwapBuffersWithDamageKHR");
        else if (HasExtension(extensions, "EGL_EXT_swap_buffers_with_damage"))
            swapWithDamage_ = procAddress("eglSwapBuffersWithDamageEXT");
        if (keeps) kind_ = Kind::kPreserved;
        return;
    }

    auto glxContext = reinterpret_cast<GlxGetCurrentContextFn>(LoadedSymbol(kGlxLibraries, "glXGetCurrentContext"));
    if (glxContext && glxContext()) {
        auto getDisplay = reinterpret_cast<GlxGetCurrentDisplayFn>(LoadedSymbol(kGlxLibraries, "glXGetCurrentDisplay"));
        auto getDrawable =
            reinterpret_cast<GlxGetCurrentDrawableFn>(LoadedSymbol(kGlxLibraries, "glXGetCurrentDrawable"));
        auto queryExtensions =
            reinterpret_cast<GlxQueryExtensionsStringFn>(LoadedSymbol(kGlxLibraries, "glXQueryExtensionsString"));
        auto clientString =
            reinterpret_cast<GlxQueryExtensionsStringFn>(LoadedSymbol(kGlxLibraries, "glXGetClientString"));
        auto procAddress = reinterpret_cast<GlxGetProcAddressFn>(LoadedSymbol(kGlxLibraries, "glXGetProcAddressARB"));
        auto defaultScreen = reinterpret_cast<XDefaultScreenFn>(LoadedSymbol(kX11Libraries, "XDefaultScreen"));
        if (!getDisplay || !getDrawable || !procAddress) return;
        void* display = getDisplay();
        if (!display || !getDrawable()) return;
        const char* extensions = nullptr;
        if (queryExtensions && defaultScreen)
            extensions = queryExtensions(display, defaultScreen(display));
        else if (clientString)
            extensions = clientString(display, kGlxExtensions);
        if (!HasExtension(extensions, "GLX_MESA_copy_sub_buffer")) return;
        copySubBuffer_ = procAddress(reinterpret_cast<const unsigned char*>("glXCopySubBufferMESA"));
        flush_ = LoadedSymbol(kX11Libraries, "XFlush");
        // Copying needs the size of the buffer it copies from: a region past it is an X
        // protocol error, which ends the program.
        getGeometry_ = LoadedSymbol(kX11Libraries, "XGetGeometry");
        if (!copySubBuffer_ || !flush_ || !getGeometry_) return;
        display_ = display;
        currentDrawable_ = reinterpret_cast<void*>(getDrawable);
        kind_ = Kind::kCopySubBuffer;
    }
}

void GlPresenter::SetVsync(bool on) {
    if (on == vsync_) return;
    vsync_ = on;
    // Swaps let the driver follow the window on its own; copies start again from a renewal.
    bufferWidth_ = bufferHeight_ = -1;
    sizeUnsure_ = true;
    renewAgain_ = false;
}

bool GlPresenter::WindowSizeOnServer(int& width, int& height) const {
    auto drawable = reinterpret_cast<GlxGetCurrentDrawableFn>(currentDrawable_)();
    unsigned long root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (!drawable || !reinterpret_cast<XGetGeometryFn>(getGeometry_)(display_, drawable, &root, &x, &y, &w, &h,
                                                                      &border, &depth))
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool GlPresenter::TrackWindowSize() {
    if (!Copies()) return false;
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window_, &width, &height);
    if (!sizeUnsure_ && !renewAgain_ && width == bufferWidth_ && height == bufferHeight_) return false;
    // SDL's size only says when to look: without a window manager, or before its configure
    // has arrived, SDL may name a size the window does not have. The server's is the truth.
    sizeUnsure_ = false;
    int before[2] = {width, height};
    WindowSizeOnServer(before[0], before[1]);
    if (!renewAgain_ && before[0] == bufferWidth_ && before[1] == bufferHeight_) return false;
    // The driver takes the window's size when it next uses a buffer that a swap has let go;
    // the clear is that use, and leaves the new buffer black rather than undefined.
    auto clear = [] {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glStencilMask(0xFF);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClearDepth(1.0);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    };
    clear();  // what the swap shows for a moment is black, not the last picture cut off
    SDL_GL_SwapWindow(window_);
    clear();
    int after[2] = {before[0], before[1]};
    WindowSizeOnServer(after[0], after[1]);
    // The driver asked the server between the two questions. A size that changed meanwhile
    // leaves only the smaller of the two safe to copy, and the buffer is renewed again at
    // the next frame.
    bufferWidth_ = std::min(before[0], after[0]);
    bufferHeight_ = std::min(before[1], after[1]);
    renewAgain_ = before[0] != after[0] || before[1] != after[1];
    return true;
}

void GlPresenter::GetBufferSize(int& width, int& height) const {
    if (Copies()) {
        width = std::max(bufferWidth_, 0);
        height = std::max(bufferHeight_, 0);
        return;
    }
    SDL_GL_GetDrawableSize(window_, &width, &height);
}

bool GlPresenter::KeepsBackBuffer() const {
    switch (kind_) {
        // With vsync on Present swaps instead of copying, and a swap leaves the back buffer
        // undefined.
        case Kind::kCopySubBuffer: return !vsync_;
        case Kind::kPreserved: return true;
        case Kind::kSwap: return false;
    }
    return false;
}

bool GlPresenter::CanPresentRegion() const {
    if (!regionsAllowed_) return false;
    switch (kind_) {
        case Kind::kCopySubBuffer: return !vsync_;
        // The buffer can survive a swap without damage support, so this may be false while
        // KeepsBackBuffer is true.
        case Kind::kPreserved: return swapWithDamage_ != nullptr;
        case Kind::kSwap: return false;
    }
    return false;
}

bool GlPresenter::Present(const int* rect) {
    const bool region = rect && CanPresentRegion();
    if (Copies()) {
        // Copied, not swapped: the back buffer keeps the picture. Copying implies a GL
        // flush; the copy's requests are then sent to the X server at once rather than at
        // the next read of events (which may be frames away: the host reads only when the
        // connection has something). Nothing is copied from outside the buffer.
        int x = 0, y = 0, width = std::max(bufferWidth_, 0), height = std::max(bufferHeight_, 0);
        if (region) {
            x = std::clamp(rect[0], 0, width);
            y = std::clamp(rect[1], 0, height);
            width = std::clamp(rect[0] + rect[2], 0, width) - x;
            height = std::clamp(rect[1] + rect[3], 0, height) - y;
        }
        if (width > 0 && height > 0) {
            auto drawable = reinterpret_cast<GlxGetCurrentDrawableFn>(currentDrawable_)();
            reinterpret_cast<GlxCopySubBufferFn>(copySubBuffer_)(display_, drawable, x, y, width, height);
            reinterpret_cast<XFlushFn>(flush_)(display_);
        }
        return region || !rect;
    }
    if (region && kind_ == Kind::kPreserved) {
        void* surface = reinterpret_cast<EglGetCurrentSurfaceFn>(currentDrawable_)(kEglDraw);
        if (surface && reinterpret_cast<EglSwapWithDamageFn>(swapWithDamage_)(display_, surface, rect, 1)) return true;
    }
    SDL_GL_SwapWindow(window_);
    return !rect;
}

}  // namespace platform
