/*
 * Reads the keyboard, mouse and game controllers through SDL and reports them in the engine's key
 * codes, button order and 640 x 480 coordinates. The driver keeps a reference to its owner's
 * window id and looks the window up at each use, so it can be built before the window exists. Open
 * has to come before the keyboard or mouse is created, and reading either also needs the window to
 * have keyboard focus. Keyboard and button reads return SDL's state as of its last event pump,
 * while polling a controller updates the joysticks itself. Cursor positions pass through the same
 * fitted rectangle in both directions.
 */
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/InputDriver.h"
#include "platform/InputMapping.h"
#include "platform/PresentFit.h"
#include "platform/SdlInternal.h"

namespace platform {
namespace {

// One row of the key table, which is scanned both to fill a whole keyboard state and to look up a
// single scancode. A key without a row never shows as down.
struct KeyPair {
    SDL_Scancode scancode;
    uint8_t code;
};

// Every key the engine reads, and the rest of a standard keyboard.
const KeyPair kKeys[] = {
    {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04}, {SDL_SCANCODE_4, 0x05}, {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08}, {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B}, {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13}, {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17}, {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19}, {SDL_SCANCODE_LEFTBRACKET, 0x1A}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_LCTRL, 0x1D}, {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23}, {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25}, {SDL_SCANCODE_L, 0x26}, {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28}, {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B}, {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E}, {SDL_SCANCODE_V, 0x2F}, {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_M, 0x32}, {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35}, {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38}, {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A}, {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D}, {SDL_SCANCODE_F4, 0x3E}, {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40}, {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43}, {SDL_SCANCODE_F10, 0x44}, {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, 0x46}, {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49}, {SDL_SCANCODE_KP_MINUS, 0x4A}, {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D}, {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50}, {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53}, {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58}, {SDL_SCANCODE_INTERNATIONAL2, 0x70},
    {SDL_SCANCODE_INTERNATIONAL1, 0x73}, {SDL_SCANCODE_INTERNATIONAL4, 0x79},
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B}, {SDL_SCANCODE_INTERNATIONAL3, 0x7D},
    {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D}, {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7}, {SDL_SCANCODE_RALT, 0xB8}, {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_HOME, 0xC7}, {SDL_SCANCODE_UP, 0xC8}, {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, 0xCB}, {SDL_SCANCODE_RIGHT, 0xCD}, {SDL_SCANCODE_END, 0xCF},
    {SDL_SCANCODE_DOWN, 0xD0}, {SDL_SCANCODE_PAGEDOWN, 0xD1}, {SDL_SCANCODE_INSERT, 0xD2},
    {SDL_SCANCODE_DELETE, 0xD3}, {SDL_SCANCODE_LGUI, 0xDB}, {SDL_SCANCODE_RGUI, 0xDC},
    {SDL_SCANCODE_APPLICATION, 0xDD},
};

// Where the 640 x 480 picture is presented in the client area, as the device presents it.
using Fit = PresentFit;

bool FitOf(int clientWidth, int clientHeight, Fit& fit) {
    return FitPicture(clientWidth, clientHeight, kVirtualWidth, kVirtualHeight, fit);
}

// Division rounding toward minus infinity, so points left of or above the picture map
// to negative coordinates.
int FloorDiv(int64_t a, int64_t b) {
    // C++ division truncates toward zero: -3 / 2 gives -1 with a remainder, and since the signs
    // differ the quotient drops to -2.
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return static_cast<int>(q);
}

// Rounds up by flooring the negated value: for 3 / 2, FloorDiv(-3, 2) is -2, so the result is 2.
int CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

class SdlInputDriver final : public InputDriver {
public:
    // Binds to the caller's variable, not to its current value, so later window changes are seen.
    // The variable must outlive the driver; SdlHost declares its id before the driver and so
    // destroys it after.
    explicit SdlInputDriver(const uint32_t& windowId) : windowId_(windowId) {}
    ~SdlInputDriver() override { Close(); }

    int Open() override {
        // joystickInit_ is set only when this call started the subsystem, so Close never shuts
        // down one that was already running. A failed start is tolerated: the keyboard and mouse
        // still work, and OpenControllers finds none.
        if (!SDL_WasInit(SDL_INIT_JOYSTICK) && SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0) joystickInit_ = true;
        open_ = true;
        return 1;
    }
    void Close() override {
        // The joysticks are closed while their subsystem is still up. The flags and the count are
        // reset along the way, so a second Close, such as the destructor's, does nothing more.
        CloseControllers();
        keyboard_ = mouse_ = false;
        if (joystickInit_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        joystickInit_ = false;
        open_ = false;
    }

    int CreateKeyboard() override {
        // Fails until the main window exists, because focus is judged against that window.
        keyboard_ = open_ && Win();
        return keyboard_ ? 1 : 0;
    }
    int CreateMouse() override {
        mouse_ = open_ && Win();
        return mouse_ ? 1 : 0;
    }
    void ReleaseKeyboard() override { keyboard_ = false; }
    void ReleaseMouse() override { mouse_ = false; }

    // Nothing is grabbed; this only tests the conditions a read will need. Missing focus counts as
    // kInputFailed here but as kInputLost in the read methods, where it tells the caller to
    // acquire again.
    int AcquireKeyboard() override { return keyboard_ && HasFocus() ? kInputOk : kInputFailed; }
    int AcquireMouse() override { return mouse_ && HasFocus() ? kInputOk : kInputFailed; }

    int ReadKeyboard(uint8_t state[256]) override {
        // On either failure the caller's array is left untouched, so it still holds whatever it
        // held before.
        if (!keyboard_) return kInputFailed;
        if (!HasFocus()) return kInputLost;
        int count = 0;
        // The array belongs to SDL, is indexed by scancode and has count entries, hence the bound
        // check in the loop.
        const Uint8* keys = SDL_GetKeyboardState(&count);
        std::memset(state, 0, 256);
        for (const KeyPair& k : kKeys) {
            if (k.scancode < count && keys[k.scancode]) state[k.code] = 0x80;
        }
        return kInputOk;
    }

    int ReadMouseButtons(uint8_t buttons[4]) override {
        if (!mouse_) return kInputFailed;
        if (!HasFocus()) return kInputLost;
        Uint32 mask = SDL_GetMouseState(nullptr, nullptr);
        std::memset(buttons, 0, 4);
        // SDL numbers the middle button 2 and the right one 3, so the index is translated: button
        // 3 sets buttons[1]. Button 5 has no engine index and is skipped.
        for (int b = 1; b <= 5; ++b) {
            int index = ButtonIndexOfSdlButton(b);
            if (index >= 0 && (mask & SDL_BUTTON(b))) buttons[index] = 0x80;
        }
        return kInputOk;
    }

    void GetCursorPos(int& x, int& y) override {
        // With no window the cursor reads as (0, 0).
        x = y = 0;
        SDL_Window* window = Win();
        if (!window) return;
        int wx = 0, wy = 0;
        // SDL_GetMouseState is relative to the window under the mouse, so it is usable only while
        // that window is ours.
        if (SDL_GetMouseFocus() == window) {
            SDL_GetMouseState(&wx, &wy);
        } else {
            // Outside the window: the desktop position, so the engine clamps to the edge.
            int gx = 0, gy = 0, px = 0, py = 0;
            SDL_GetGlobalMouseState(&gx, &gy);
            SDL_GetWindowPosition(window, &px, &py);
            // Desktop x 90 with the window at 100 gives -10, which stays negative after mapping.
            wx = gx - px;
            wy = gy - py;
        }
        int cw = 0, ch = 0;
        SDL_GetWindowSize(window, &cw, &ch);
        WindowToVirtual(wx, wy, cw, ch, x, y);
    }

    void SetCursorPos(int x, int y) override {
        SDL_Window* window = Win();
        if (!window) return;
        int cw = 0, ch = 0, wx = 0, wy = 0;
        SDL_GetWindowSize(window, &cw, &ch);
        VirtualToWindow(x, y, cw, ch, wx, wy);
        SDL_WarpMouseInWindow(window, wx, wy);
    }

    int OpenControllers(int max) override {
        // Reopening starts again from slot 0, so earlier handles are closed first and slot numbers
        // from a previous call no longer apply.
        CloseControllers();
        if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return 0;
        int count = SDL_NumJoysticks();
        // The limit of 2 is the size of controllers_, and it holds even when max is larger.
        for (int i = 0; i < count && controllerCount_ < max && controllerCount_ < 2; ++i) {
            SDL_Joystick* joystick = SDL_JoystickOpen(i);
            // Stopping here also means that a slot number equals the SDL device index it was
            // opened from.
            if (!joystick) break;  // a failed creation ends the search
            controllers_[controllerCount_++] = joystick;
        }
        return controllerCount_;
    }
    void CloseControllers() override {
        for (int i = 0; i < controllerCount_; ++i) SDL_JoystickClose(controllers_[i]);
        controllerCount_ = 0;
    }
    int AcquireController(int slot) override {
        if (slot < 0 || slot >= controllerCount_) return kInputFailed;
        return SDL_JoystickGetAttached(controllers_[slot]) ? kInputOk : kInputLost;
    }
    int PollController(int slot) override {
        if (slot < 0 || slot >= controllerCount_) return kInputFailed;
        // Refreshes SDL's joystick state first, so the attachment test sees a controller that was
        // just unplugged.
        SDL_JoystickUpdate();
        return SDL_JoystickGetAttached(controllers_[slot]) ? kInputOk : kInputLost;
    }

private:
    // The main window, or null while there is none (the id outlives the window safely).
    SDL_Window* Win() const { return windowId_ ? SDL_GetWindowFromID(windowId_) : nullptr; }
    // The mouse goes by keyboard focus as well: hovering over an unfocused window isn't enough to
    // read its buttons.
    bool HasFocus() const {
        SDL_Window* window = Win();
        return window && SDL_GetKeyboardFocus() == window;
    }

    const uint32_t& windowId_;
    bool open_ = false;
    bool joystickInit_ = false;
    bool keyboard_ = false;
    bool mouse_ = false;
    // Only the first controllerCount_ entries are open handles; closing resets the count and
    // leaves the old pointers in place.
    SDL_Joystick* controllers_[2] = {};
    int controllerCount_ = 0;
};

}  // namespace

uint8_t KeyCodeOfScancode(int sdlScancode) {
    for (const KeyPair& k : kKeys) {
        if (k.scancode == sdlScancode) return k.code;
    }
    // No row uses code 0, so it can't be confused with a real key.
    return 0;
}

int ButtonIndexOfSdlButton(int sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        case SDL_BUTTON_X1: return 3;
        default: return -1;
    }
}

void WindowToVirtual(int wx, int wy, int clientWidth, int clientHeight, int& vx, int& vy) {
    Fit fit;
    if (!FitOf(clientWidth, clientHeight, fit)) {
        vx = wx;
        vy = wy;
        return;
    }
    // In a 1920 x 1080 client the picture starts at x = 240 and is 1440 wide. Window x 960 gives
    // 720 * 640 / 1440 = 320, and x 239, just inside the left bar, gives -1; truncation would have
    // put it at 0, inside the picture. The cast comes before the multiplication so that the
    // product is 64-bit.
    vx = FloorDiv(static_cast<int64_t>(wx - fit.x) * kVirtualWidth, fit.width);
    vy = FloorDiv(static_cast<int64_t>(wy - fit.y) * kVirtualHeight, fit.height);
}

void VirtualToWindow(int vx, int vy, int clientWidth, int clientHeight, int& wx, int& wy) {
    Fit fit;
    if (!FitOf(clientWidth, clientHeight, fit)) {
        wx = vx;
        wy = vy;
        return;
    }
    // Rounding up here pairs with rounding down in WindowToVirtual, so a point survives the round
    // trip when the picture is shown at full size or larger. At width 1440, virtual x 1 goes to
    // 2.25, rounded up to 3, which maps back to 1; rounded down to 2 it would come back as 0.
    wx = fit.x + CeilDiv(static_cast<int64_t>(vx) * fit.width, kVirtualWidth);
    wy = fit.y + CeilDiv(static_cast<int64_t>(vy) * fit.height, kVirtualHeight);
}

std::unique_ptr<InputDriver> CreateSdlInputDriver(const uint32_t& windowId) {
    return std::make_unique<SdlInputDriver>(windowId);
}

}  // namespace platform
