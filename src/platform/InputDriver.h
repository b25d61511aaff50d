#pragma once

#include <cstdint>

// The keyboard, mouse and game controllers as the engine's input devices read them:
// immediate state once per frame, devices that are "acquired" while the window has the
// input focus and report "lost" when it went away.
namespace platform {

inline constexpr int kInputOk = 0;
// The device lost its input (the window lost the focus); acquire it again.
inline constexpr int kInputLost = -1;
// Any other failure (not acquired, no such device).
inline constexpr int kInputFailed = -2;

class InputDriver {
public:
    virtual ~InputDriver() = default;
    // Opens the input layer. 1, or 0 when it cannot be opened.
    virtual int Open() = 0;
    virtual void Close() = 0;

    // Opens the system keyboard or mouse. 1, or 0 when it cannot be opened.
    virtual int CreateKeyboard() = 0;
    virtual int CreateMouse() = 0;
    virtual void ReleaseKeyboard() = 0;
    virtual void ReleaseMouse() = 0;
    // kInputOk when the device could be acquired (the window has the focus), else a failure.
    virtual int AcquireKeyboard() = 0;
    virtual int AcquireMouse() = 0;
    // 256 bytes by key code, high bit set for a key that is down; kInputOk, kInputLost or
    // kInputFailed.
    virtual int ReadKeyboard(uint8_t state[256]) = 0;
    // Four bytes: left, right, middle, fourth button, high bit set while down.
    virtual int ReadMouseButtons(uint8_t buttons[4]) = 0;

    // The cursor in the 640 x 480 virtual screen, unclamped (outside when the cursor is).
    virtual void GetCursorPos(int& x, int& y) = 0;
    // Moves the system cursor to a point of the virtual screen.
    virtual void SetCursorPos(int x, int y) = 0;

    // Attached game controllers, at most `max`; opened ones are counted from slot 0.
    virtual int OpenControllers(int max) = 0;
    virtual void CloseControllers() = 0;
    // Acquires or reads controller `slot`: kInputOk, kInputLost or kInputFailed.
    virtual int AcquireController(int slot) = 0;
    virtual int PollController(int slot) = 0;
};

}  // namespace platform
