#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/AppWindow.h"

namespace platform {
class InputDriver;
}

// Bit numbers of the game keys in the held and pushed masks.
enum GameKey : int {
    KEY_LSHIFT = 0,
    KEY_RSHIFT = 1,
    KEY_LCONTROL = 2,
    KEY_RCONTROL = 3,
    KEY_SPACE = 4,
    KEY_RETURN = 5,
    KEY_NUMPADENTER = 6,
    KEY_UP = 7,
    KEY_RIGHT = 8,
    KEY_DOWN = 9,
    KEY_LEFT = 10,
};
inline constexpr int kGameKeyCount = 11;
// The keyboard code of each game key, by bit number.
extern const uint8_t kGameKeyCodes[kGameKeyCount];

class InputSystem;

// A keyboard or mouse read as immediate state once per frame, through the driver of the
// input system it belongs to.
class InputDevice {
public:
    explicit InputDevice(InputSystem& system) : system_(system) {}
    virtual ~InputDevice() = default;
    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;

    // Gives the device back when it exists.
    virtual void Release();
    // Opens the device; on success it joins the device list and is acquired. 1 or 0.
    virtual int Create(WindowHandle window) = 0;
    virtual void Update() = 0;

    // When not acquired: acquired = 1 exactly when the device could be acquired.
    void Acquire();
    // Acquired = 0, then Acquire.
    void Reacquire();
    int Acquired() const { return acquired_; }
    bool Exists() const { return created_; }

protected:
    // The end of Create once the driver was asked to open the device: when it opened, the
    // device joins the list and is acquired. 1 or 0.
    int Join(bool opened);
    // The input system's driver while it is open, else null.
    platform::InputDriver* Driver() const;
    virtual int AcquireNow() = 0;  // the driver's acquire result
    virtual void ReleaseNow() = 0;

    bool created_ = false;
    int32_t acquired_ = 0;

private:
    InputSystem& system_;
};

class KeyboardDevice final : public InputDevice {
public:
    explicit KeyboardDevice(InputSystem& system) : InputDevice(system) {}
    int Create(WindowHandle window) override;
    void Update() override;
    // 1 while the key with this code is down, else 0.
    int IsDown(uint8_t code) const { return (state_[code] & 0x80) ? 1 : 0; }

private:
    int AcquireNow() override;
    void ReleaseNow() override;
    uint8_t state_[256] = {};
};

class MouseDevice final : public InputDevice {
public:
    // At (0, 0) with no buttons, clipped to the 640 x 480 screen.
    explicit MouseDevice(InputSystem& system);
    int Create(WindowHandle window) override;
    void Update() override;
    // Right and bottom are exclusive: the clip is x..x+width-1, y..y+height-1.
    void SetClip(int32_t x, int32_t y, int32_t width, int32_t height);
    // Moves the system cursor to the screen point (x, y).
    void SetCursor(int32_t x, int32_t y);
    int32_t X() const { return x_; }
    int32_t Y() const { return y_; }
    uint8_t GetHeld() const { return held_; }
    uint8_t GetPushed() const { return pushed_; }

private:
    int AcquireNow() override;
    void ReleaseNow() override;
    int32_t x_ = 0, y_ = 0;
    int32_t left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
    uint8_t held_ = 0;
    uint8_t pushed_ = 0;
};

inline constexpr int kControllerSlots = 2;

// The input layer of one engine: the system keyboard, the mouse, up to two game
// controllers (opened and polled; nothing reads them) and the list of devices updated every
// frame. The static operations act on the current engine's.
class InputSystem {
public:
    InputSystem();
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    // Opens the input layer on `driver` and the keyboard, finds the controllers and
    // registers the re-acquire on activation. 1, or 0 with ErrorText set.
    static int Init(platform::InputDriver& driver, WindowHandle window);
    static const std::string& ErrorText();
    // The controllers, then every device of the list.
    static void Update();
    static int IsKeyDown(uint8_t code);
    // Re-acquires the controllers and every device of the list.
    static void OnActivate();
    // Releases everything and forgets the activation callback; safe when nothing was made.
    static void Shutdown();

    static KeyboardDevice& Keyboard();
    static MouseDevice& Mouse();
    // The driver while the input layer is open, else null.
    static platform::InputDriver* Driver();
    static int ControllerCount();

private:
    friend class InputDevice;

    // The current engine's input system.
    static InputSystem& Current();
    // Acquires a controller, trying once more after a lost input.
    void AcquireController(int slot);

    platform::InputDriver* driver_ = nullptr;
    KeyboardDevice keyboard_;
    MouseDevice mouse_;
    std::vector<InputDevice*> devices_;
    int controllerCount_ = 0;
    int controllerAcquired_[kControllerSlots] = {};
    std::string errorText_;
};

// Where the mouse position of each frame goes (the hit tests of the layer above); 1 when a
// listener captured the mouse.
class MouseDispatch {
public:
    virtual ~MouseDispatch() = default;
    virtual int Dispatch(int32_t x, int32_t y) = 0;
};

// The input state of one frame, formed from the devices by Poll, and where the mouse
// position goes from there.
class FrameInput {
public:
    // Reads the devices, forms this frame's state and hands the position to the dispatch.
    // Returns 1 when a listener captured the mouse, else 0.
    int Poll();
    void MousePos(int32_t& x, int32_t& y) const {
        x = mouseX_;
        y = mouseY_;
    }
    uint8_t MousePushed() const { return mousePushed_; }
    uint32_t PushedKeys() const { return pushedKeys_; }
    uint32_t HeldKeys() const { return heldKeys_; }
    void ClearHeldKeys() { heldKeys_ = 0; }
    // The hit test Poll hands the position to, or null.
    MouseDispatch* Dispatch() const { return dispatch_; }
    void SetDispatch(MouseDispatch* dispatch) { dispatch_ = dispatch; }

private:
    MouseDispatch* dispatch_ = nullptr;
    int32_t mouseX_ = 0, mouseY_ = 0;
    uint8_t mousePushed_ = 0;
    uint32_t heldKeys_ = 0;
    uint32_t pushedKeys_ = 0;
};

// The current engine's frame input.
FrameInput& GetFrameInput();

// Reads the devices and forms this frame's input state, then hands the position to the
// mouse dispatch; first step of every frame. Returns 1 when a listener captured the mouse, else 0.
int PollInput();
// This frame's mouse position in screen pixels, 0..639 and 0..479.
void GetMousePos(int32_t& x, int32_t& y);
// Mouse buttons that went down this frame (bit 0 left, 1 right, 2 middle, 3 fourth).
uint8_t GetMousePushed();
// 1 when the game key went down this frame, else 0 (0 for numbers outside 0..31).
int IsKeyPushed(int key);
// The game keys held this frame.
uint32_t GetHeldKeys();
// Moves the system cursor to screen point (x, y); the state follows at the next PollInput.
void SetMousePos(int32_t x, int32_t y);
// Clears the held-keys mask (the application does this once, at construction).
void ClearHeldKeys();
// The hit test PollInput hands this frame's position to (null: none); the engine connects
// the mouse listeners of the graphics layer here.
void SetMouseDispatch(MouseDispatch* dispatch);
