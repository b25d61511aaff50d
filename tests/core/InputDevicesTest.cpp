/*
 * Drives the input layer with a scripted driver and checks what it reports frame by frame. A test
 * sets fields of the driver, calls PollInput and then reads held keys, new pushes or the mouse
 * through global functions. InputSystem is static state shared by the tests, so the fixture sets
 * it up in its constructor and shuts it down in its destructor, while the last test does both by
 * hand. A push depends on the frame before, so the order of polls within a test matters.
 */
#include "core/InputDevices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "core/AppServices.h"
#include "core/CoreState.h"
#include "core/Helpers.h"
#include "platform/InputDriver.h"

namespace {

// Input whose state the test sets frame by frame.
class ScriptedDriver final : public platform::InputDriver {
public:
    int Open() override { return opens; }
    void Close() override { closed = true; }
    int CreateKeyboard() override { return 1; }
    int CreateMouse() override { return 1; }
    void ReleaseKeyboard() override {}
    void ReleaseMouse() override {}
    int AcquireKeyboard() override { return focus ? platform::kInputOk : platform::kInputFailed; }
    int AcquireMouse() override { return focus ? platform::kInputOk : platform::kInputFailed; }
    // A pending loss is reported once and leaves the caller's buffer unwritten; the next read
    // succeeds. The high bit 0x80 marks a key as down.
    int ReadKeyboard(uint8_t state[256]) override {
        if (lostOnce) {
            lostOnce = false;
            return platform::kInputLost;
        }
        std::memset(state, 0, 256);
        for (int code : down) state[code] = 0x80;
        return platform::kInputOk;
    }
    int ReadMouseButtons(uint8_t buttons[4]) override {
        std::memcpy(buttons, this->buttons, 4);
        return platform::kInputOk;
    }
    void GetCursorPos(int& x, int& y) override { x = cx, y = cy; }
    void SetCursorPos(int x, int y) override { cx = x, cy = y; }
    // Grants no more than the caller asks for: with 5 attached and a limit of 2 the result is 2.
    int OpenControllers(int max) override { return max < controllers ? max : controllers; }
    void CloseControllers() override {}
    int AcquireController(int) override {
        ++controllerAcquires;
        return platform::kInputOk;
    }
    // Every poll reports a loss, so an update has to acquire the controller again, and
    // controllerAcquires counts that.
    int PollController(int) override { return platform::kInputLost; }

    int opens = 1;
    bool focus = true;
    bool lostOnce = false;
    bool closed = false;
    std::set<int> down;
    uint8_t buttons[4] = {};
    int cx = 0, cy = 0;
    int controllers = 0;
    int controllerAcquires = 0;
};

// The position the mouse listeners were last handed.
int32_t gHitX = -1, gHitY = -1;
// Captures the mouse at a single point, so a test can tell a captured poll from one that passes
// through.
struct RecordingDispatch final : MouseDispatch {
    int Dispatch(int32_t x, int32_t y) override {
        gHitX = x, gHitY = y;
        return x == 320 && y == 240 ? 1 : 0;  // a listener in the middle of the screen
    }
} gRecordHit;

class InputDevicesTest : public ::testing::Test {
protected:
    InputDevicesTest() {
        EXPECT_EQ(InputSystem::Init(driver, nullptr), 1);
        InputSystem::Mouse().Create(nullptr);
        // A key left held by an earlier test would otherwise hide a push in the first frame.
        ClearHeldKeys();
    }
    ~InputDevicesTest() override {
        SetMouseDispatch(nullptr);
        // The driver member is destroyed after this body, so Shutdown can still call Close on it.
        InputSystem::Shutdown();
    }
    ScriptedDriver driver;
};

// Held has one bit per game key, and pushed is what is held now but was not in the frame before.
// In the third frame return and left shift are both held, yet only left shift is new.
TEST_F(InputDevicesTest, KeysArePushedInTheFirstFrameTheyAreSeenDown) {
    struct Frame {
        std::set<int> down;
        uint32_t held;
        uint32_t pushed;
    };
    const uint32_t lshift = 1u << KEY_LSHIFT, rshift = 1u << KEY_RSHIFT, ret = 1u << KEY_RETURN,
                   enter = 1u << KEY_NUMPADENTER, left = 1u << KEY_LEFT;
    const Frame frames[] = {
        {{0x1C}, ret, ret},
        {{0x1C}, ret, 0},
        {{0x1C, 0x2A}, ret | lshift, lshift},
        {{0x36}, rshift, rshift},
        {{}, 0, 0},
        {{0x1C, 0x9C, 0xCB}, ret | enter | left, ret | enter | left},
        {{0x1E, 0x01}, 0, 0},  // keys that are no game keys
    };
    int n = 0;
    for (const Frame& f : frames) {
        SCOPED_TRACE(n++);
        driver.down = f.down;
        PollInput();
        EXPECT_EQ(GetHeldKeys(), f.held);
        for (int key = 0; key < kGameKeyCount; ++key) EXPECT_EQ(IsKeyPushed(key), int((f.pushed >> key) & 1u));
    }
    // Key numbers outside the 32-bit mask answer 0; shifting by them would be undefined.
    EXPECT_EQ(IsKeyPushed(32), 0);
    EXPECT_EQ(IsKeyPushed(-1), 0);
}

// A loss empties the held mask for that frame, so a key that never came up counts as new once
// reads succeed again.
TEST_F(InputDevicesTest, LostInputReadsAllUpAndAStillHeldKeyIsPushedAgain) {
    driver.down = {0x39};
    PollInput();
    EXPECT_EQ(IsKeyPushed(KEY_SPACE), 1);
    driver.lostOnce = true;
    PollInput();
    EXPECT_EQ(GetHeldKeys(), 0u);
    PollInput();
    EXPECT_EQ(IsKeyPushed(KEY_SPACE), 1);

    // Without the focus the keyboard cannot be acquired and stays all up.
    driver.lostOnce = true;
    driver.focus = false;
    PollInput();
    // The first poll meets the loss, the second a keyboard that is still not acquired.
    PollInput();
    EXPECT_EQ(GetHeldKeys(), 0u);
    EXPECT_EQ(InputSystem::Keyboard().Acquired(), 0);
    driver.focus = true;
    InputSystem::OnActivate();
    PollInput();
    EXPECT_EQ(IsKeyPushed(KEY_SPACE), 1);
}

// Each axis is clamped on its own, x to 0..639 and y to 0..479, so (640, -1) reads as (639, 0).
TEST_F(InputDevicesTest, MousePositionIsClampedToTheScreenAndButtonsMapToBits) {
    SetMouseDispatch(&gRecordHit);
    struct Case {
        int x, y;
        int32_t wantX, wantY;
    };
    const Case cases[] = {{320, 240, 320, 240}, {-5, 10, 0, 10},    {700, 500, 639, 479},
                          {639, 0, 639, 0},     {640, -1, 639, 0}, {0, 480, 0, 479}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        driver.cx = c.x, driver.cy = c.y;
        // The dispatch's capture is PollInput's result.
        EXPECT_EQ(PollInput(), c.wantX == 320 && c.wantY == 240 ? 1 : 0);
        int32_t x = -1, y = -1;
        GetMousePos(x, y);
        EXPECT_EQ(x, c.wantX);
        EXPECT_EQ(y, c.wantY);
        // The listeners hit-test the same clamped point.
        EXPECT_EQ(gHitX, c.wantX);
        EXPECT_EQ(gHitY, c.wantY);
    }
    uint8_t all[4] = {0x80, 0x80, 0x80, 0x80};
    std::memcpy(driver.buttons, all, 4);
    PollInput();
    // Four buttons give four bits, 0x0F. A push lasts one poll, so the next one reads 0 while held
    // stays 0x0F.
    EXPECT_EQ(GetMousePushed(), 0x0F);
    PollInput();
    EXPECT_EQ(GetMousePushed(), 0);
    EXPECT_EQ(InputSystem::Mouse().GetHeld(), 0x0F);
    uint8_t right[4] = {0, 0x80, 0, 0};
    std::memcpy(driver.buttons, right, 4);
    PollInput();
    EXPECT_EQ(InputSystem::Mouse().GetHeld(), 0x02);

    SetMousePos(100, 50);
    // The last case left the driver's cursor at (0, 480), which this poll would bring back if
    // SetMousePos did not reach the driver.
    PollInput();
    int32_t x = 0, y = 0;
    GetMousePos(x, y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
}

TEST(InputSystem, InitFailureAndShutdownLeaveNothingBehind) {
    ScriptedDriver failing;
    failing.opens = 0;
    // A failed Init must not keep a pointer to the driver, which here is a local of the test.
    EXPECT_EQ(InputSystem::Init(failing, nullptr), 0);
    EXPECT_EQ(InputSystem::ErrorText(), SjisText("DirectInput8オブジェクトの生成に失敗しました。"));
    EXPECT_EQ(InputSystem::Driver(), nullptr);

    ScriptedDriver driver;
    driver.controllers = 5;
    ASSERT_EQ(InputSystem::Init(driver, nullptr), 1);
    // Five controllers are attached, but the system takes two at most.
    EXPECT_EQ(InputSystem::ControllerCount(), 2);
    // Taken after Init, so acquires made during setup do not count.
    int before = driver.controllerAcquires;
    InputSystem::Update();  // both controllers report lost and are acquired again at once
    EXPECT_EQ(driver.controllerAcquires - before, 2);
    InputSystem::Shutdown();
    EXPECT_TRUE(driver.closed);
    EXPECT_EQ(InputSystem::ControllerCount(), 0);
    EXPECT_EQ(InputSystem::Driver(), nullptr);
    InputSystem::OnActivate();  // touches nothing
    InputSystem::Update();
    EXPECT_EQ(InputSystem::Keyboard().Exists(), false);
    InputSystem::Shutdown();  // twice is safe
}

}  // namespace
