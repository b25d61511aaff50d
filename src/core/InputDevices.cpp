/*
 * Turns driver reads of the keyboard, mouse and controllers into one input state per frame.
 * PollInput drives it: InputSystem::Update polls the controllers and updates the listed devices,
 * then the mouse values and key masks go into the shared InputState, which the free functions read
 * until the next poll. The devices reach the driver through that same state, so their Create fails
 * until Init has stored it. Lost devices are acquired again during updates and on activation.
 */
#include "core/InputDevices.h"

#include <cstring>
#include <vector>

#include "core/AppFrame.h"
#include "core/AppServices.h"
#include "core/CoreState.h"
#include "platform/ErrorLog.h"
#include "platform/InputDriver.h"

// The index is the GameKey bit number, so the order must match that enum: entry 7 (0xC8) is
// KEY_UP.
const uint8_t kGameKeyCodes[kGameKeyCount] = {0x2A, 0x36, 0x1D, 0x9D, 0x39, 0x1C, 0x9C, 0xC8, 0xCD, 0xD0, 0xCB};

namespace {

InputState& State() { return Core().input; }

void JoinDeviceList(InputDevice* device) { State().devices.push_back(device); }

// Acquires a controller, trying once more after a lost input.
void AcquireController(int slot) {
    InputState& s = State();
    // Only a second lost result marks the slot as not acquired; any other result counts as
    // acquired here, whereas InputDevice::Acquire accepts kInputOk alone.
    int result = s.driver->AcquireController(slot);
    if (result == platform::kInputLost) result = s.driver->AcquireController(slot);
    s.controllerAcquired[slot] = result != platform::kInputLost ? 1 : 0;
}

}  // namespace

void InputDevice::Release() {
    // Clearing created_ below makes a second Release do nothing and lets a device that is still
    // listed skip its Update.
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
    // Must be set before Acquire, which refuses a device that is not created. A failed acquire
    // still leaves the device listed, and its Update tries again every frame.
    created_ = true;
    JoinDeviceList(this);
    Acquire();
    return 1;
}

int KeyboardDevice::Create(WindowHandle) {
    platform::InputDriver* driver = State().driver;
    return Join(driver && driver->CreateKeyboard());
}

void KeyboardDevice::Update() {
    platform::InputDriver* driver = State().driver;
    if (!driver || !created_) return;
    if (acquired_) {
        // Read into a local buffer so that a failed read cannot disturb the last good state.
        uint8_t read[256];
        int result = driver->ReadKeyboard(read);
        if (result == platform::kInputOk) {
            std::memcpy(state_, read, sizeof(state_));
            return;
        }
        if (result != platform::kInputLost) return;  // other failures keep the last state
        acquired_ = 0;
    }
    // Reached when the device was not acquired or has just been lost. Even if the acquire
    // succeeds, this frame reads as all keys up; real data returns with the next Update.
    Acquire();
    std::memset(state_, 0, sizeof(state_));
}

int KeyboardDevice::AcquireNow() { return State().driver ? State().driver->AcquireKeyboard() : platform::kInputFailed; }

void KeyboardDevice::ReleaseNow() {
    if (State().driver) State().driver->ReleaseKeyboard();
    std::memset(state_, 0, sizeof(state_));
}

// Without a clip the zero limits would push every position to -1 in Update.
MouseDevice::MouseDevice() { SetClip(0, 0, 640, 480); }

int MouseDevice::Create(WindowHandle) {
    platform::InputDriver* driver = State().driver;
    return Join(driver && driver->CreateMouse());
}

void MouseDevice::Update() {
    platform::InputDriver* driver = State().driver;
    if (!driver || !created_) return;
    uint8_t buttons[4] = {};
    if (acquired_) {
        int result = driver->ReadMouseButtons(buttons);
        if (result == platform::kInputLost) {
            acquired_ = 0;
            Acquire();
        }
        // result still holds the failed read even after a successful re-acquire, so this frame
        // reports no buttons.
        if (result != platform::kInputOk) std::memset(buttons, 0, sizeof(buttons));
    } else {
        Acquire();
    }
    int32_t x = 0, y = 0;
    // The position comes from the system cursor, so it follows the mouse even while the device is
    // not acquired.
    driver->GetCursorPos(x, y);
    if (x < left_) x = left_;
    if (y < top_) y = top_;
    // The right and bottom limits are exclusive: with the default clip, x = 700 becomes 639.
    if (x >= right_) x = right_ - 1;
    if (y >= bottom_) y = bottom_ - 1;
    x_ = x;
    y_ = y;
    uint8_t held = 0;
    for (int i = 0; i < 4; ++i) {
        if (buttons[i] & 0x80) held |= static_cast<uint8_t>(1u << i);
    }
    // Bits that are set now but were clear at the last update: held 3 after held 1 gives pushed 2.
    // A button kept down across a lost frame counts as pushed again, because that frame stored
    // held 0.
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
    if (State().driver) State().driver->SetCursorPos(x, y);
}

int MouseDevice::AcquireNow() { return State().driver ? State().driver->AcquireMouse() : platform::kInputFailed; }

void MouseDevice::ReleaseNow() {
    if (State().driver) State().driver->ReleaseMouse();
    held_ = pushed_ = 0;
}

int InputSystem::Init(platform::InputDriver& driver, WindowHandle window) {
    InputState& s = State();
    s.controllerCount = 0;
    for (int& a : s.controllerAcquired) a = 0;
    s.errorText.clear();
    if (!driver.Open()) {
        platform::LogError("input: the input devices do not open");
        s.errorText = LoadResText(9);
        return 0;
    }
    // Stored before the keyboard is created, since Create takes the driver from the shared state.
    // The mouse is not created here; it joins the list through its own Create.
    s.driver = &driver;
    s.keyboard.Create(window);  // a keyboard that did not open reads as all keys up
    s.controllerCount = driver.OpenControllers(kControllerSlots);
    // A negative or too large count is clamped so that the loops over controllerCount stay within
    // kControllerSlots.
    if (s.controllerCount < 0) s.controllerCount = 0;
    if (s.controllerCount > kControllerSlots) s.controllerCount = kControllerSlots;
    for (int i = 0; i < s.controllerCount; ++i) AcquireController(i);
    if (AppFrame* app = GetApp()) app->AddActivateCallback(&InputSystem::OnActivate);
    return 1;
}

const std::string& InputSystem::ErrorText() { return State().errorText; }

void InputSystem::Update() {
    InputState& s = State();
    if (!s.driver) return;
    for (int i = 0; i < s.controllerCount; ++i) {
        if (s.controllerAcquired[i]) {
            // A lost controller is re-acquired at once; one that stays lost is tried again on
            // every update by the branch below.
            if (s.driver->PollController(i) == platform::kInputLost) {
                s.controllerAcquired[i] = 0;
                AcquireController(i);
            }
        } else {
            AcquireController(i);
        }
    }
    for (InputDevice* device : s.devices) device->Update();
}

int InputSystem::IsKeyDown(uint8_t code) { return State().keyboard.IsDown(code); }

void InputSystem::OnActivate() {
    InputState& s = State();
    if (!s.driver) return;
    for (int i = 0; i < s.controllerCount; ++i) AcquireController(i);
    for (InputDevice* device : s.devices) device->Reacquire();
}

void InputSystem::Shutdown() {
    InputState& s = State();
    // Devices go first, because their ReleaseNow needs the driver that is closed and set to null
    // below. The list holds plain pointers, so clearing it deletes no device.
    for (InputDevice* device : s.devices) device->Release();
    s.devices.clear();
    if (s.driver) {
        s.driver->CloseControllers();
        s.driver->Close();
    }
    s.controllerCount = 0;
    for (int& a : s.controllerAcquired) a = 0;
    s.driver = nullptr;
    // An activation after this (the error box may bring one) must find nothing to touch.
    if (AppFrame* app = GetApp()) app->RemoveActivateCallback(&InputSystem::OnActivate);
}

KeyboardDevice& InputSystem::Keyboard() { return State().keyboard; }
MouseDevice& InputSystem::Mouse() { return State().mouse; }
platform::InputDriver* InputSystem::Driver() { return State().driver; }
int InputSystem::ControllerCount() { return State().controllerCount; }

int PollInput() {
    InputState& s = State();
    // Must come first: everything below copies what this update stored in the devices.
    InputSystem::Update();
    s.mouseX = s.mouse.X();
    s.mouseY = s.mouse.Y();
    s.mousePushed = s.mouse.GetPushed();
    uint32_t held = 0;
    for (int i = 0; i < kGameKeyCount; ++i) {
        if (InputSystem::IsKeyDown(kGameKeyCodes[i]) == 1) held |= 1u << i;
    }
    // Uses the previous frame's mask, so it must precede the assignment to heldKeys. With KEY_UP
    // already held (0x80) and KEY_SPACE new, held is 0x90 and pushedKeys is 0x10.
    s.pushedKeys = held & ~s.heldKeys;
    s.heldKeys = held;
    // Runs last, so code called by the dispatch already sees this frame's mouse and key state.
    return s.dispatch ? s.dispatch->Dispatch(s.mouseX, s.mouseY) : 0;
}

void GetMousePos(int32_t& x, int32_t& y) {
    x = State().mouseX;
    y = State().mouseY;
}

uint8_t GetMousePushed() { return State().mousePushed; }

int IsKeyPushed(int key) {
    // Shifting a 32-bit mask by 32 or more is undefined. Numbers 11 to 31 pass but give 0, as
    // PollInput sets no such bits.
    if (key < 0 || key >= 32) return 0;
    return (State().pushedKeys >> key) & 1u;
}

uint32_t GetHeldKeys() { return State().heldKeys; }

void SetMousePos(int32_t x, int32_t y) { State().mouse.SetCursor(x, y); }

// A key that is still down at the next PollInput then counts as newly pushed.
void ClearHeldKeys() { State().heldKeys = 0; }

void SetMouseDispatch(MouseDispatch* dispatch) { State().dispatch = dispatch; }
