// The demo's screen-mode option played in the real program on an X server of the test's
// own: the settings screen reached by clicks, SCREEN switched to FULL and back to WINDOW
// with the mouse, and each mode read back from the server as the player sees it. Set
// TSUZURI_DEMO_SHOTS to a folder to also keep those read-backs there as PPM pictures.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "AppTestSupport.h"
#include "DemoPlay.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "support/XScreen.h"
#include "support/XServer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 640, kHeight = 480;
// How long any one step may take, on a loaded machine or under the sanitizers.
constexpr auto kStepLimit = std::chrono::seconds(60);

// The demo's screens in the game's pixels: where its parts stand and the cuts of sys.png
// they show while the pointer is elsewhere.
struct PartAt {
    int cut, x, y;
};
constexpr PartAt kTitleLoad{3, 220, 310}, kTitleConfig{9, 220, 360}, kTitleQuit{18, 220, 410};
constexpr PartAt kConfigHeading{53, 220, 24}, kConfigBack{15, 220, 400};
// The SCREEN option's two items, each with its cuts when not selected and when selected.
struct OptionItem {
    int normal, selected, x, y;
};
constexpr OptionItem kWindowItem{72, 74, 220, 350}, kFullItem{75, 77, 344, 350};
constexpr int kItemWidth = 120, kItemHeight = 32;
constexpr int kButtonWidth = 200, kButtonHeight = 40;
// Where the pointer rests while the screen is read back: over no part.
constexpr int kRestX = 630, kRestY = 470;

// The game's picture in a read-back of the whole screen, shown at `place`: each game pixel
// is taken from the screen pixel under its middle. At a scale of 3 that pixel's middle is
// the game pixel's own, so it shows that pixel as it is whatever the scaling filter.
Shot GamePicture(const std::vector<uint32_t>& screen, int screenWidth, const ScreenRect& place) {
    Shot shot;
    shot.w = kWidth;
    shot.h = kHeight;
    shot.pixels.resize(static_cast<size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int sx = place.x + (2 * x + 1) * place.width / (2 * kWidth);
            const int sy = place.y + (2 * y + 1) * place.height / (2 * kHeight);
            shot.pixels[static_cast<size_t>(y) * kWidth + x] = screen[static_cast<size_t>(sy) * screenWidth + sx];
        }
    return shot;
}

// Keeps a read-back of the screen as NAME.ppm in the folder TSUZURI_DEMO_SHOTS names, if any.
void KeepShot(const std::string& name, const std::vector<uint32_t>& screen, int screenWidth, int screenHeight) {
    const char* folder = std::getenv("TSUZURI_DEMO_SHOTS");
    if (!folder || screen.size() != static_cast<size_t>(screenWidth) * screenHeight) return;
    std::ofstream ppm(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
    ppm << "P6\n" << screenWidth << " " << screenHeight << "\n255\n";
    for (const uint32_t p : screen) {
        const char rgb[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)};
        ppm.write(rgb, 3);
    }
}

// The screen pixels outside `place` that are not black.
long LitOutside(const std::vector<uint32_t>& screen, int screenWidth, int screenHeight, const ScreenRect& place) {
    long lit = 0;
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x) {
            const bool inside = x >= place.x && x < place.x + place.width && y >= place.y && y < place.y + place.height;
            lit += !inside && screen[static_cast<size_t>(y) * screenWidth + x] != 0;
        }
    return lit;
}

// Of the solid pixels that an option item's selected cut draws otherwise than its normal one
// (the ring and the dot), the share that the shot shows as the selected cut draws them.
double RingShown(const Shot& shot, const demo::SheetCuts& sys, const OptionItem& item) {
    const demo::Cut& on = sys.cuts[item.selected];
    const demo::Cut& off = sys.cuts[item.normal];
    const platform::DecodedImage& p = sys.picture;
    int ring = 0, shown = 0;
    for (int v = 0; v < on.h; ++v)
        for (int u = 0; u < on.w; ++u) {
            const uint8_t* a = &p.bgra[(static_cast<size_t>(on.y + v) * p.width + on.x + u) * 4];
            const uint8_t* b = &p.bgra[(static_cast<size_t>(off.y + v) * p.width + off.x + u) * 4];
            int most = 0;
            for (int c = 0; c < 4; ++c) most = std::max(most, std::abs(a[c] - b[c]));
            if (a[3] != 255 || most <= 40) continue;
            ++ring;
            shown += demo::ChannelDistance(shot.At(item.x + on.ox + u, item.y + on.oy + v), a) <= 12;
        }
    return ring ? static_cast<double>(shown) / ring : 0;
}

bool Shows(const Shot& shot, const demo::SheetCuts& sys, const PartAt& part) {
    return demo::CutShown(shot, sys, part.cut, part.x, part.y) >= 0.9;
}

// The title: its picture above the buttons, and LOAD, CONFIG and QUIT (START glows).
bool ShowsTitle(const Shot& shot, const demo::SheetCuts& sys, const platform::DecodedImage& title) {
    return demo::MostFromPicture(shot, title, 0, 0, kWidth, 200) <= 12 && Shows(shot, sys, kTitleLoad) &&
           Shows(shot, sys, kTitleConfig) && Shows(shot, sys, kTitleQuit);
}

// The settings screen with the SCREEN option on FULL (`full`) or on WINDOW.
bool ShowsConfig(const Shot& shot, const demo::SheetCuts& sys, bool full) {
    const OptionItem& on = full ? kFullItem : kWindowItem;
    const OptionItem& off = full ? kWindowItem : kFullItem;
    return Shows(shot, sys, kConfigHeading) && Shows(shot, sys, kConfigBack) && RingShown(shot, sys, on) >= 0.9 &&
           RingShown(shot, sys, off) <= 0.1;
}

// The pixels of two shots of the settings screen that differ, but for the SCREEN option's
// row, where the selected item differs by mode.
int DifferingButTheScreenRow(const Shot& a, const Shot& b) {
    const int rowTop = kWindowItem.y - 2, rowBottom = kWindowItem.y + kItemHeight + 2;
    const int rowLeft = kWindowItem.x - 2, rowRight = kFullItem.x + kItemWidth + 2;
    return demo::Differing(a, b, 0, 0, kWidth, rowTop) +
           demo::Differing(a, b, 0, rowBottom, kWidth, kHeight - rowBottom) +
           demo::Differing(a, b, 0, rowTop, rowLeft, rowBottom - rowTop) +
           demo::Differing(a, b, rowRight, rowTop, kWidth - rowRight, rowBottom - rowTop);
}

struct Case {
    const char* name;
    const char* screen;  // as Xvfb takes it
    bool windowManager;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class DemoFullScreen : public ::testing::TestWithParam<Case> {};

// Both screens take the game's picture at a scale of 3: 1920 x 1600 between bars above and
// below it, 2000 x 1440 between bars at its sides.
TEST_P(DemoFullScreen, TheSettingsScreenSwitchesToFullScreenAndBackWithTheMouse) {
    const Case& c = GetParam();
    const std::string program = std::string(TSUZURI_DEMO_DIR) + "/tsuzuri";
    ASSERT_TRUE(fs::exists(program)) << program << " is missing: build the tsuzuri target";
    if (c.windowManager && !fs::exists(kOpenbox)) GTEST_SKIP() << "needs openbox for a window manager";
    XServer x(c.screen);
    if (!x.Running()) GTEST_SKIP() << "needs Xvfb";
    XScreen screen(x.Display());
    ASSERT_TRUE(screen.Open());
    ChildProcess windowManager;
    if (c.windowManager) {
        ASSERT_TRUE(StartWindowManager(screen, windowManager, kStepLimit)) << "openbox does not start";
    }

    TempDir game, runtime;
    demo::CopyDemo(game);
    fs::copy_file(program, game.HostPath() + "tsuzuri");
    fs::create_directory(runtime.HostPath() + "run");
    const std::string err = runtime.HostPath() + "err.txt";
    ChildProcess demoGame;
    ASSERT_TRUE(demoGame.Start({game.HostPath() + "tsuzuri"},
                               {"DISPLAY=" + x.Display(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                                "XDG_RUNTIME_DIR=" + runtime.HostPath() + "run/"},
                               err, runtime.HostPath()));
    const demo::SheetCuts sys = demo::LoadSheet("sys");
    const platform::DecodedImage title = demo::Picture("title.png");

    // Waits until `done` holds, or the game ends, or the step takes too long.
    auto await = [&](const std::function<bool()>& done) {
        const auto until = Clock::now() + kStepLimit;
        while (!demoGame.Ended() && Clock::now() < until) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    XWindowId window = 0;
    ASSERT_TRUE(await([&] { return (window = screen.FindWindowOf(demoGame.Pid())) != 0; }))
        << "no window; exit " << demoGame.ExitCode() << "\n" << ReadTextFile(err);

    // What the player sees: the window's place, whether it fills the screen, the game's
    // picture in it and the lit pixels around that picture.
    const ScreenRect whole{0, 0, screen.Width(), screen.Height()};
    const ScreenRect letterbox = Letterbox(screen.Width(), screen.Height());
    ScreenRect windowed;  // the window's place once the settings screen is up
    ScreenRect seen;      // the window's place at the last look
    std::vector<uint32_t> pixels;
    Shot picture;
    long lit = 0;
    auto look = [&](bool full) {
        const ScreenRect place = screen.PlaceOf(window);
        if ((screen.FullScreenAsked(window) == 1) != full) return false;
        if (full ? !(place == whole) : place.width != kWidth || place.height != kHeight) return false;
        if (!full && windowed.width && !(place == windowed)) return false;
        seen = place;
        pixels = screen.Capture();
        if (pixels.size() != static_cast<size_t>(whole.width) * whole.height) return false;
        picture = GamePicture(pixels, whole.width, full ? letterbox : place);
        lit = full ? LitOutside(pixels, whole.width, whole.height, letterbox) : 0;
        return true;
    };
    auto keep = [&](const std::string& name) { KeepShot(c.name + ("_" + name), pixels, whole.width, whole.height); };
    // Points the mouse at game pixel (x, y) of the picture as it is shown now.
    auto pointAt = [&](bool full, int x, int y) {
        const ScreenRect place = full ? letterbox : screen.PlaceOf(window);
        screen.MovePointer(place.x + (2 * x + 1) * place.width / (2 * kWidth),
                           place.y + (2 * y + 1) * place.height / (2 * kHeight));
    };
    // Clicks at game pixel (x, y); the button stays down until `taken` shows the click was
    // taken, so that a slow frame cannot miss it.
    auto click = [&](bool full, int x, int y, const std::function<bool()>& taken) {
        pointAt(full, x, y);
        screen.Button(window, true);
        const bool done = await(taken);
        screen.Button(window, false);
        return done;
    };
    auto failure = [&] {
        return "the window is " + ::testing::PrintToString(screen.PlaceOf(window)) + "; exit " +
               std::to_string(demoGame.ExitCode()) + "\n" + ReadTextFile(err);
    };

    ASSERT_TRUE(await([&] { return look(false) && ShowsTitle(picture, sys, title); })) << "no title; " << failure();
    keep("title");
    ASSERT_TRUE(click(false, kTitleConfig.x + kButtonWidth / 2, kTitleConfig.y + kButtonHeight / 2,
                      [&] { return look(false) && !ShowsTitle(picture, sys, title); }))
        << "CONFIG was not taken; " << failure();
    pointAt(false, kRestX, kRestY);
    // The screen as it stays, to compare the later ones with: two looks in a row alike.
    Shot settings;
    ASSERT_TRUE(await([&] {
        if (!look(false) || !ShowsConfig(picture, sys, false)) return false;
        const bool same = settings.w && demo::Differing(picture, settings, 0, 0, kWidth, kHeight) == 0;
        settings = picture;
        return same;
    })) << "no settings screen on WINDOW; " << failure();
    windowed = seen;
    keep("config");
    int step = 0;

    auto toFullScreen = [&] {
        ASSERT_TRUE(click(false, kFullItem.x + kItemWidth / 2, kFullItem.y + kItemHeight / 2,
                          [&] { return look(true); }))
            << "FULL did not switch to full screen; " << failure();
        pointAt(true, kRestX, kRestY);
        // The settings screen as it was, scaled between black bars, the option on FULL.
        bool onFull = false;
        int differing = -1;
        ASSERT_TRUE(await([&] {
            if (!look(true)) return false;
            onFull = ShowsConfig(picture, sys, true);
            differing = DifferingButTheScreenRow(picture, settings);
            return onFull && lit == 0 && differing == 0;
        })) << "full screen: the option on FULL " << onFull << ", " << lit << " lit pixels beside the picture, "
            << differing << " pixels not as in the window; " << failure();
        keep("full" + std::to_string(++step));
    };
    auto toWindow = [&] {
        // A click in full screen lands where the picture shows WINDOW.
        ASSERT_TRUE(click(true, kWindowItem.x + kItemWidth / 2, kWindowItem.y + kItemHeight / 2,
                          [&] { return look(false); }))
            << "WINDOW clicked in full screen did not switch back; " << failure();
        pointAt(false, kRestX, kRestY);
        bool onWindow = false;
        int differing = -1;
        ASSERT_TRUE(await([&] {
            if (!look(false)) return false;
            onWindow = ShowsConfig(picture, sys, false);
            differing = demo::Differing(picture, settings, 0, 0, kWidth, kHeight);
            return onWindow && differing == 0;
        })) << "back in the window: the option on WINDOW " << onWindow << ", " << differing
            << " pixels not as before; " << failure();
        keep("window" + std::to_string(step));
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("switch " + std::to_string(round + 1));
        toFullScreen();
        if (HasFatalFailure()) return;
        toWindow();
        if (HasFatalFailure()) return;
    }

    // Back to the title in full screen, and QUIT there.
    toFullScreen();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(click(true, kConfigBack.x + kButtonWidth / 2, kConfigBack.y + kButtonHeight / 2,
                      [&] { return look(true) && !ShowsConfig(picture, sys, true); }))
        << "BACK in full screen was not taken; " << failure();
    pointAt(true, kRestX, kRestY);
    ASSERT_TRUE(await([&] { return look(true) && ShowsTitle(picture, sys, title); }))
        << "no title in full screen; " << failure();
    keep("title_full");
    pointAt(true, kTitleQuit.x + kButtonWidth / 2, kTitleQuit.y + kButtonHeight / 2);
    screen.Button(window, true);
    const bool ended = demoGame.WaitEnd(kStepLimit);
    screen.Button(window, false);
    ASSERT_TRUE(ended) << "QUIT in full screen did not end the game; " << failure();
    EXPECT_EQ(demoGame.ExitCode(), 0) << ReadTextFile(err);
    EXPECT_TRUE(HasLine(Dump(game, "cfg.cfg"), "setting FullScreen 1"));
}

INSTANTIATE_TEST_SUITE_P(Screens, DemoFullScreen,
                         ::testing::Values(Case{"BarsAboveAndBelow", "1920x1600x24", false},
                                           Case{"BarsAtTheSidesWithWindowManager", "2000x1440x24", true}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
