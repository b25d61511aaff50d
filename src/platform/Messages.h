#pragma once

#include <cstdint>

// Window messages as the shell's message loop sees them. The numbers are the classic
// window-message numbers, so the shell's handling reads as it always has.
namespace platform {

struct Msg {
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_SIZE = 0x0005;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
inline constexpr uint32_t WM_NCDESTROY = 0x0082;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_SYSCOMMAND = 0x0112;
// The application's own close request: the window manager's close button and the
// termination signals arrive as this message.
inline constexpr uint32_t WM_APP_CLOSE_REQUEST = 0x8001;

inline constexpr uintptr_t SC_CLOSE = 0xF060;

inline constexpr uintptr_t SIZE_RESTORED = 0;
inline constexpr uintptr_t SIZE_MINIMIZED = 1;
inline constexpr uintptr_t SIZE_MAXIMIZED = 2;
inline constexpr uintptr_t SIZE_MAXHIDE = 4;

}  // namespace platform
