#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "platform/InputDriver.h"

// One step of a scripted player: from `frame` on the pointer is at (x, y); with `click` the
// left button is down in that frame only.
struct InputStep {
    int frame;
    int x, y;
    bool click;
};

// The player's keys, mouse buttons and pointer as a test sets them, read through the input
// layer like the system's. Each mouse read is one frame: it counts `frames`, runs
// `everyFrame`, then applies the steps of that frame. Given a real driver, the keyboard and
// the controllers are the real ones (with `keys` held on top); the mouse is always the test's.
class ScriptedInput final : public platform::InputDriver {
public:
    ScriptedInput() = default;
    explicit ScriptedInput(platform::InputDriver& real) : real_(&real) {}

    int Open() override;
    void Close() override;
    int CreateKeyboard() override;
    int CreateMouse() override { return 1; }
    void ReleaseKeyboard() override;
    void ReleaseMouse() override {}
    int AcquireKeyboard() override;
    int AcquireMouse() override { return platform::kInputOk; }
    int ReadKeyboard(uint8_t state[256]) override;
    int ReadMouseButtons(uint8_t b[4]) override;
    void GetCursorPos(int& x, int& y) override { x = cursorX, y = cursorY; }
    void SetCursorPos(int x, int y) override {
        if (followsWarps) cursorX = x, cursorY = y;
    }
    int OpenControllers(int max) override;
    void CloseControllers() override;
    int AcquireController(int slot) override;
    int PollController(int slot) override;

    std::set<int> keys;          // game keys held, by their index into kGameKeyCodes
    uint8_t buttons[4] = {};     // left, right, middle, fourth; 0x80 while held
    int cursorX = 320, cursorY = 240;
    bool followsWarps = true;  // whether the engine's SetCursorPos moves the pointer
    std::vector<InputStep> steps;
    std::function<void(ScriptedInput&)> everyFrame;
    int frames = 0;  // mouse reads so far
    int clicks = 0;  // reads that reported the left button down

private:
    platform::InputDriver* real_ = nullptr;
};
