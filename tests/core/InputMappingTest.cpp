/*
 * Checks the translation between SDL's input numbers and the engine's: scancodes to key codes,
 * mouse buttons to indexes, and window points to the 640 by 480 screen and back. The functions
 * work on plain numbers, so no window or driver is set up. The picture keeps its shape and is
 * centred in the window, and points in the bars around it map to positions outside the screen.
 */
#include "platform/InputMapping.h"

#include <gtest/gtest.h>

#include <map>

#include "core/InputDevices.h"

namespace {

TEST(InputMapping, ScancodesMapToKeyCodes) {
    // SDL scancodes are USB usage numbers.
    struct Case {
        const char* name;
        int scancode;
        uint8_t code;
    };
    const Case cases[] = {
        {"A", 4, 0x1E},          {"Return", 40, 0x1C},       {"Escape", 41, 0x01},  {"Space", 44, 0x39},
        {"Right", 79, 0xCD}, {"Left", 80, 0xCB},      {"Down", 81, 0xD0},    {"Up", 82, 0xC8},
        {"keypad Enter", 88, 0x9C}, {"left Control", 224, 0x1D}, {"left Shift", 225, 0x2A},
        {"right Control", 228, 0x9D}, {"right Shift", 229, 0x36}, {"F1", 58, 0x3B},
        {"none", 0, 0},          {"out of range", 600, 0},   {"negative", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::KeyCodeOfScancode(c.scancode), c.code);
    }
}

// Two scancodes with one code would make two keys act as one, and a game key without a scancode
// could not be pressed.
TEST(InputMapping, EveryGameKeyHasExactlyOneScancode) {
    std::map<uint8_t, int> owners;
    for (int s = 0; s < 512; ++s) {
        uint8_t code = platform::KeyCodeOfScancode(s);
        if (code == 0) continue;
        EXPECT_EQ(owners.count(code), 0u) << "code " << int(code) << " from scancodes " << owners[code] << " and " << s;
        owners[code] = s;
    }
    for (uint8_t code : kGameKeyCodes) EXPECT_EQ(owners.count(code), 1u) << "game key code " << int(code);
}

// Indexes run left, right, middle, so SDL's middle 2 stays 2 and its right 3 becomes 1; numbers
// without a button give -1.
TEST(InputMapping, SdlButtonsMapToLeftRightMiddleFourth) {
    const int want[] = {-1, 0, 2, 1, 3, -1, -1};  // SDL numbers left 1, middle 2, right 3, X1 4
    for (int b = 0; b < 7; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(platform::ButtonIndexOfSdlButton(b), want[b]);
    }
}

// The smaller of the two ratios is the scale. For 1920 by 1080 it is 1080 / 480 = 2.25, the
// picture is 1440 wide and each bar 240. So x 240 maps to 0, and 239 must round down to -1, since
// rounding toward zero would put it on the screen.
TEST(InputMapping, WindowPointsMapIntoTheScaledScreen) {
    struct Case {
        const char* name;
        int cw, ch, wx, wy, vx, vy;
    };
    const Case cases[] = {
        {"unscaled corner", 640, 480, 639, 479, 639, 479},
        {"unscaled outside", 640, 480, -10, 500, -10, 500},
        {"double", 1280, 960, 3, 5, 1, 2},
        {"double far corner", 1280, 960, 1279, 959, 639, 479},
        {"wide, first pixel after the bar", 1920, 1080, 240, 0, 0, 0},
        {"wide, in the left bar", 1920, 1080, 239, 0, -1, 0},
        {"wide, last pixel", 1920, 1080, 1679, 1079, 639, 479},
        {"wide, in the right bar", 1920, 1080, 1680, 540, 640, 240},
        {"tall, above the picture", 800, 1000, 0, 199, 0, -1},
        {"tall, first row", 800, 1000, 0, 200, 0, 0},
        {"no client area", 0, 0, 17, 9, 17, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int vx = 0, vy = 0;
        platform::WindowToVirtual(c.wx, c.wy, c.cw, c.ch, vx, vy);
        EXPECT_EQ(vx, c.vx);
        EXPECT_EQ(vy, c.vy);
    }
}

// At 1366 by 768 the scale is 1.6, so screen row 1 begins at 1.6. Window row 1 would read back as
// 0, so the way out has to round up to 2.
TEST(InputMapping, WarpedCursorReadsBackAsTheSamePixel) {
    const int sizes[][2] = {{640, 480}, {1280, 960}, {1920, 1080}, {1000, 750}, {1366, 768}};
    for (const auto& size : sizes) {
        // The value serves as both x and y, so it ends at 479, the last row.
        for (int v : {0, 1, 239, 320, 479}) {
            SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1] << " at " << v);
            int wx = 0, wy = 0, vx = 0, vy = 0;
            platform::VirtualToWindow(v, v, size[0], size[1], wx, wy);
            platform::WindowToVirtual(wx, wy, size[0], size[1], vx, vy);
            EXPECT_EQ(vx, v);
            EXPECT_EQ(vy, v);
        }
    }
}

}  // namespace
