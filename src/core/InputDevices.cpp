/*
 * Turns raw device reads into one input state per frame. FrameInput::Poll has InputSystem::Update
 * poll the controllers and update each joined device, then copies the mouse state, packs the game
 * keys into a bit mask and passes the position to the dispatch. Devices reach the driver through
 * their input system, so Init must set it before they are created and Shutdown must release them
 * before it is closed. A device that loses its input is acquired again during its update or when
 * the application is activated.
 */
#include "core/InputDevices.h"

#include <cstring>

#include "core/AppFrame.h"
#include "core/AppServices.h"
#include "platform/ErrorLog.h"
#include "platform/InputDriver.h"

// Poll sets bit i for entry i, so the order must match GameKey: entry 4, for example, sets 1 << 4,
// the bit of KEY_SPACE.
const uint8_t kGameKeyCodes[kGameKeyCount] = {0x2A, 0x36, 0x1D, 0x9D, 0x39, 0x1C, 0x9C, 0xC8, 0xCD, 0xD0, 0xCB};

// Leaves the device in the system's list, because Shutdown is walking that list when it calls this
// and empties it afterwards. Clearing created_ makes a second call do nothing.
void InputDevice::Release() {
    if (!created_) return;
    ReleaseNow();
    created_ = false;
    acquired_ = 0;
}

void InputDevice::Acquire() {
    if (acquired_) return;
    acquired_ = created_ && AcquireNow() == platform::kInputOk ? 1 : 0;
}

void InputDevice::Reacquire() {
    acquired_ = 0;
    Acquire();
}

int InputDevice::Join(bool opened) {
    if (!opened) return 0;
    created_ = true;
    system_.devices_.push_back(this);
    // A failed acquire does not fail the creation: the device stays in the list and its Update
    // tries again.
    Acquire();
    return 1;
}

platform::InputDriver* InputDevice::Driver() const { return system_.driver_; }

int KeyboardDevice::Create(WindowHandle) {
    platform::InputDriver* driver = Driver();
    return Join(driver && driver->CreateKeyboard());
}

void KeyboardDevice::Update() {
    platform::InputDriver* driver = Driver();
    if (!driver || !created_) return;
    if (acquired_) {
        // Read into a local buffer first, so that a failed read cannot disturb the state kept from
        // the last good one.
        uint8_t read[256];
        int result = driver->ReadKeyboard(read);
        if (result == platform::kInputOk) {
            std::memcpy(state_, read, sizeof(state_));
            return;
        }
        if (result != platform::kInputLost) return;  // other failures keep the last state
        acquired_ = 0;
    }
    // Reached when the device was not acquired or has just lost its input. Even if this acquire
    // succeeds, all keys read as up until the next update, so no key stays stuck down.
    Acquire();
    std::memset(state_, 0, sizeof(state_));
}

int KeyboardDevice::AcquireNow() { return Driver() ? Driver()->AcquireKeyboard() : platform::kInputFailed; }

void KeyboardDevice::ReleaseNow() {
    if (Driver()) Driver()->ReleaseKeyboard();
    std::memset(state_, 0, sizeof(state_));
}

MouseDevice::MouseDevice(InputSystem& system) : InputDevice(system) { SetClip(0, 0, 640, 480); }

int MouseDevice::Create(WindowHandle) {
    platform::InputDriver* driver = Driver();
    return Join(driver && driver->CreateMouse());
}

void MouseDevice::Update() {
    platform::InputDriver* driver = Driver();
    if (!driver || !created_) return;
    uint8_t buttons[4] = {};
    if (acquired_) {
        int result = driver->ReadMouseButtons(buttons);
        if (result == platform::kInputLost) {
            acquired_ = 0;
            Acquire();
        }
        // Tests the result of the read, not of the acquire above, so the frame in which the input
        // was lost has no buttons down.
        if (result != platform::kInputOk) std::memset(buttons, 0, sizeof(buttons));
    } else {
        Acquire();
    }
    // The position comes from the cursor, not from the device read, so it is followed even while
    // the mouse is not acquired. With the default clip, a cursor at (700, -5) is stored as (639,
    // 0); the cursor itself is not moved.
    int32_t x = 0, y = 0;
    driver->GetCursorPos(x, y);
    if (x < left_) x = left_;
    if (y < top_) y = top_;
    if (x >= right_) x = right_ - 1;
    if (y >= bottom_) y = bottom_ - 1;
    x_ = x;
    y_ = y;
    uint8_t held = 0;
    for (int i = 0; i < 4; ++i) {
        if (buttons[i] & 0x80) held |= static_cast<uint8_t>(1u << i);
    }
    // Must run before held_ is replaced. If bit 0 was held and bits 0 and 1 are held now, only bit
    // 1 counts as pushed.
    pushed_ = static_cast<uint8_t>(held & ~held_);
    held_ = held;
}

void MouseDevice::SetClip(int32_t x, int32_t y, int32_t width, int32_t height) {
    left_ = x;
    top_ = y;
    right_ = x + width;
    bottom_ = y + height;
}

void MouseDevice::SetCursor(int32_t x, int32_t y) {
    if (Driver()) Driver()->SetCursorPos(x, y);
}

int MouseDevice::AcquireNow() { return Driver() ? Driver()->AcquireMouse() : platform::kInputFailed; }

void MouseDevice::ReleaseNow() {
    if (Driver()) Driver()->ReleaseMouse();
    held_ = pushed_ = 0;
}

InputSystem::InputSystem() : keyboard_(*this), mouse_(*this) {}

void InputSystem::AcquireController(int slot) {
    int result = driver_->AcquireController(slot);
    if (result == platform::kInputLost) result = driver_->AcquireController(slot);
    // Only a second lost input leaves the slot unacquired; Update then tries it again in the next
    // frame.
    controllerAcquired_[slot] = result != platform::kInputLost ? 1 : 0;
}

int InputSystem::Init(platform::InputDriver& driver, WindowHandle window) {
    InputSystem& s = Current();
    s.controllerCount_ = 0;
    for (int& a : s.controllerAcquired_) a = 0;
    s.errorText_.clear();
    if (!driver.Open()) {
        platform::LogError("input: the input devices do not open");
        s.errorText_ = LoadResText(9);
        return 0;
    }
    // Set before the keyboard is created, since Create asks for the driver through the input
    // system and fails on null.
    s.driver_ = &driver;
    s.keyboard_.Create(window);  // a keyboard that did not open reads as all keys up
    s.controllerCount_ = driver.OpenControllers(kControllerSlots);
    // Keeps the count within 0..kControllerSlots, as it bounds the loops that index
    // controllerAcquired_.
    if (s.controllerCount_ < 0) s.controllerCount_ = 0;
    if (s.controllerCount_ > kControllerSlots) s.controllerCount_ = kControllerSlots;
    for (int i = 0; i < s.controllerCount_; ++i) s.AcquireController(i);
    if (AppFrame* app = GetApp()) app->AddActivateCallback(&InputSystem::OnActivate);
    return 1;
}

const std::string& InputSystem::ErrorText() { return Current().errorText_; }

void InputSystem::Update() {
    InputSystem& s = Current();
    if (!s.driver_) return;
    for (int i = 0; i < s.controllerCount_; ++i) {
        if (s.controllerAcquired_[i]) {
            if (s.driver_->PollController(i) == platform::kInputLost) {
                s.controllerAcquired_[i] = 0;
                s.AcquireController(i);
            }
        } else {
            s.AcquireController(i);
        }
    }
    for (InputDevice* device : s.devices_) device->Update();
}

int InputSystem::IsKeyDown(uint8_t code) { return Current().keyboard_.IsDown(code); }

void InputSystem::OnActivate() {
    InputSystem& s = Current();
    if (!s.driver_) return;
    for (int i = 0; i < s.controllerCount_; ++i) s.AcquireController(i);
    // Reacquire rather than Acquire, which would return at once for a device still marked as
    // acquired.
    for (InputDevice* device : s.devices_) device->Reacquire();
}

void InputSystem::Shutdown() {
    InputSystem& s = Current();
    // Devices go first: their release calls need the driver open and driver_ still set.
    for (InputDevice* device : s.devices_) device->Release();
    s.devices_.clear();
    if (s.driver_) {
        s.driver_->CloseControllers();
        s.driver_->Close();
    }
    s.controllerCount_ = 0;
    for (int& a : s.controllerAcquired_) a = 0;
    s.driver_ = nullptr;
    // An activation after this (the error box may bring one) must find nothing to touch.
    if (AppFrame* app = GetApp()) app->RemoveActivateCallback(&InputSystem::OnActivate);
}

KeyboardDevice& InputSystem::Keyboard() { return Current().keyboard_; }
MouseDevice& InputSystem::Mouse() { return Current().mouse_; }
platform::InputDriver* InputSystem::Driver() { return Current().driver_; }
int InputSystem::ControllerCount() { return Current().controllerCount_; }

int FrameInput::Poll() {
    InputSystem::Update();
    const MouseDevice& mouse = InputSystem::Mouse();
    mouseX_ = mouse.X();
    mouseY_ = mouse.Y();
    mousePushed_ = mouse.GetPushed();
    uint32_t held = 0;
    for (int i = 0; i < kGameKeyCount; ++i) {
        if (InputSystem::IsKeyDown(kGameKeyCodes[i]) == 1) held |= 1u << i;
    }
    // Compares with the previous frame's mask, so it must come before heldKeys_ is overwritten.
    // With 0x10 held before and 0x30 now, the pushed mask is 0x20. After ClearHeldKeys, keys still
    // down count as pushed at the next poll.
    pushedKeys_ = held & ~heldKeys_;
    heldKeys_ = held;
    return dispatch_ ? dispatch_->Dispatch(mouseX_, mouseY_) : 0;
}

int PollInput() { return GetFrameInput().Poll(); }

void GetMousePos(int32_t& x, int32_t& y) { GetFrameInput().MousePos(x, y); }

uint8_t GetMousePushed() { return GetFrameInput().MousePushed(); }

int IsKeyPushed(int key) {
    // Keeps the shift below within the width of the mask; numbers 11 to 31 pass but give 0, since
    // Poll sets no such bits.
    if (key < 0 || key >= 32) return 0;
    return (GetFrameInput().PushedKeys() >> key) & 1u;
}

uint32_t GetHeldKeys() { return GetFrameInput().HeldKeys(); }

void SetMousePos(int32_t x, int32_t y) { InputSystem::Mouse().SetCursor(x, y); }

void ClearHeldKeys() { GetFrameInput().ClearHeldKeys(); }

void SetMouseDispatch(MouseDispatch* dispatch) { GetFrameInput().SetDispatch(dispatch); }
