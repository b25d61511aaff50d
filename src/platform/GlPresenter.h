#pragma once

// Shared by the OpenGL device files only: how the window's own buffer reaches the screen.

struct SDL_Window;

namespace platform {

// How a present of the window's buffer works on the current context, found out at run time
// from the window system behind it (GLX or EGL) and the extensions it offers.
class GlPresenter {
public:
    enum class Kind {
        kSwap,           // a plain swap; the back buffer is undefined after it
        kCopySubBuffer,  // GLX_MESA_copy_sub_buffer: copies whole or part, never swaps
        kPreserved,      // EGL: a swap that keeps the back buffer, with damage where offered
    };

    // Looks at the context current on `window`. Call once the context is made.
    void Detect(SDL_Window* window);
    // Whether the present waits for the display's refresh; copying a region never does, so
    // with it on only a swap presents.
    void SetVsync(bool on);
    // Call before anything of a frame is drawn into the window's buffer. Where that buffer
    // takes a new size of the window only at a swap (the copy present, which never swaps), a
    // window that changed size gets its buffer renewed here: swapped, so that the driver
    // takes the window's size again, and cleared. True when it was renewed: its picture is
    // gone.
    bool TrackWindowSize();
    // Makes the next TrackWindowSize ask the window system for the window's size.
    void WindowMayHaveResized() { sizeUnsure_ = true; }
    // The size of the window's buffer, which frames and presents keep within: the size the
    // driver last took where the present copies, else the window's drawable as SDL has it.
    void GetBufferSize(int& width, int& height) const;
    // True when the window's back buffer holds its last picture after a present, so that
    // frames may draw straight into it, partly or not at all.
    bool KeepsBackBuffer() const;
    // True when a region can be shown on its own (else a region presents the whole buffer).
    bool CanPresentRegion() const;
    // Shows the window's back buffer: the whole of it (`rect` null) or the rectangle
    // {x, y from the bottom, width, height}, cut to the buffer. False when a region had to be
    // shown whole.
    bool Present(const int* rect);
    Kind GetKind() const { return kind_; }
    // Test knob: without regions, every present shows the whole buffer.
    void AllowRegions(bool on) { regionsAllowed_ = on; }

private:
    // True while the present copies rather than swaps.
    bool Copies() const { return kind_ == Kind::kCopySubBuffer && !vsync_; }
    // The window's size on the X server; false when it cannot be asked.
    bool WindowSizeOnServer(int& width, int& height) const;

    SDL_Window* window_ = nullptr;
    Kind kind_ = Kind::kSwap;
    bool vsync_ = false;
    bool regionsAllowed_ = true;
    void* display_ = nullptr;  // the GLX or EGL display
    // Entry points of the window system, found by name in its loaded library.
    void* currentDrawable_ = nullptr;  // glXGetCurrentDrawable or eglGetCurrentSurface
    void* copySubBuffer_ = nullptr;    // glXCopySubBufferMESA
    void* swapWithDamage_ = nullptr;   // eglSwapBuffersWithDamageKHR or ...EXT
    void* flush_ = nullptr;            // XFlush, beside glXCopySubBufferMESA
    void* getGeometry_ = nullptr;      // XGetGeometry, beside glXCopySubBufferMESA
    // What the copy present knows of the window's buffer: its size as the driver took it at
    // the last renewal (-1 before the first), whether the window may have changed since,
    // and whether the window changed during the renewal.
    int bufferWidth_ = -1, bufferHeight_ = -1;
    bool sizeUnsure_ = true;
    bool renewAgain_ = false;
};

}  // namespace platform
