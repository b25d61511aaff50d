#pragma once

#include <cstdint>
#include <memory>

// Shared between the platform layer's own files only; engine code never includes this.
struct SDL_Window;

namespace platform {
class Window;
class InputDriver;
// Starts SDL video once. Without SDL_VIDEODRIVER set, only drivers that show on a real
// display are tried, so that a missing display is an error rather than an invisible
// window. 0, or -1 with the reason on stderr.
int InitSdlVideo();
// True for the SDL video drivers that draw nowhere a player can see.
bool IsHeadlessVideoDriver(const char* name);
// The SDL window behind a platform window.
SDL_Window* SdlWindowOf(const Window& window);
// Puts the window in full screen over its display, or back into the place it had as a
// window. Where no window manager carries the request out (an X server without one), the
// window is placed by hand. 1 when the mode changed, 0 when it already was so, -1 with the
// reason on stderr.
int SetWindowFullScreen(SDL_Window* window, bool on);
// Puts the window's inside at `x`, `y` on the screen, `width` by `height`. Asked right after
// the switch back from full screen for the place the window had before, it does nothing,
// as the switch puts the window back there: SDL would work the request out from the place
// and the window manager's frame as it last heard of them, still full screen's ones at that
// moment, and bring the window back off by its frame.
void PlaceWindow(SDL_Window* window, int x, int y, int width, int height);
// The input devices over the window whose SDL id `windowId` holds (0 while there is none);
// the id is read at every call, so a destroyed window simply reads as none.
std::unique_ptr<InputDriver> CreateSdlInputDriver(const uint32_t& windowId);
}  // namespace platform
