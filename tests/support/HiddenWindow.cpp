/*
 * Picks a video driver, then creates a window that stays hidden.
 */
#include "support/HiddenWindow.h"

#include <cstdlib>

std::unique_ptr<platform::Window> MakeHiddenWindow(const char* title) {
    // The 0 keeps a value already set.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    platform::WindowDesc desc;
    desc.titleUtf8 = title;
    desc.hidden = true;
    return platform::CreateAppWindow(desc);
}
