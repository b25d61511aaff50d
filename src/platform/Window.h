#pragma once

#include <memory>
#include <string>

namespace platform {

struct WindowDesc {
    std::string titleUtf8;
    int clientWidth = 640;
    int clientHeight = 480;
    bool hidden = false;  // tests make hidden windows
};

// A top-level window with an OpenGL-capable surface.
class Window {
public:
    virtual ~Window() = default;
    // Size of the drawable surface in pixels (may differ from the client size when scaled).
    virtual void GetDrawableSize(int& width, int& height) const = 0;
    // Size of the client area in window coordinates (the unit of mouse positions).
    virtual void GetClientSize(int& width, int& height) const = 0;
    // Hides the window (it stays alive until destroyed).
    virtual void Hide() = 0;
};

// Makes the window (SDL video is initialised on first use). Null, with the reason on
// stderr, when no window can be made.
std::unique_ptr<Window> CreateAppWindow(const WindowDesc& desc);

}  // namespace platform
