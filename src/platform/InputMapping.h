#pragma once

#include <cstdint>

// How host input maps onto the engine's: key codes, mouse buttons and the cursor in the
// 640 x 480 virtual screen, which is presented scaled to fit the window and centred.
namespace platform {

inline constexpr int kVirtualWidth = 640;
inline constexpr int kVirtualHeight = 480;

// The engine's key code (the 256-entry keyboard state index) of an SDL scancode; 0 for a
// key the engine has no code for.
uint8_t KeyCodeOfScancode(int sdlScancode);
// The engine's button bit (0 left, 1 right, 2 middle, 3 fourth) of an SDL button number;
// -1 for other buttons.
int ButtonIndexOfSdlButton(int sdlButton);

// A point in window coordinates to the virtual screen (may fall outside it, in the bars
// or beyond the window). A client area without size maps one to one.
void WindowToVirtual(int wx, int wy, int clientWidth, int clientHeight, int& vx, int& vy);
// A point of the virtual screen to window coordinates (the pixel's top-left corner).
void VirtualToWindow(int vx, int vy, int clientWidth, int clientHeight, int& wx, int& wy);

}  // namespace platform
