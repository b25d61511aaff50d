// The switch between a window and full screen in the real program, on an X server of its
// own, read back from the server: what the player sees, not what GL holds.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AppTestSupport.h"
#include "platform/HostPath.h"
#include "support/ArchiveFixture.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "support/XScreen.h"
#include "support/XServer.h"
#include "writers/PictureWriter.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPictureWidth = 640, kPictureHeight = 480;
// The picture's quadrants: top left, top right, bottom left, bottom right.
constexpr uint32_t kQuadrants[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
// How long any one step may take, on a loaded machine or under the sanitizers.
constexpr auto kStepLimit = std::chrono::seconds(60);

std::vector<uint8_t> QuadrantPng() {
    writers::Bytes rows;
    for (int y = 0; y < kPictureHeight; ++y) {
        rows.push_back(0);  // no filter
        for (int x = 0; x < kPictureWidth; ++x) {
            const uint32_t c = kQuadrants[(y < kPictureHeight / 2 ? 0 : 2) + (x < kPictureWidth / 2 ? 0 : 1)];
            rows.push_back(static_cast<uint8_t>(c >> 16));
            rows.push_back(static_cast<uint8_t>(c >> 8));
            rows.push_back(static_cast<uint8_t>(c));
        }
    }
    return writers::PngFile(kPictureWidth, kPictureHeight, 8, 2, rows, {}, {});
}

// Shows the picture on the image layer, then at every left click switches the screen mode.
const char* const kToggleScript =
    ".host scene\n"
    "        imageload 0, \"quad.png\"\n"
    "        image 0\n"
    "        imagealpha 255\n"
    "        imageon\n"
    "loop:   setresult 9\n"
    "        end\n"
    "        screenmode\n"
    "        jmp loop\n";

// How far a read-back is from the picture shown at `place`: the pixels that differ from the
// quadrant they lie in, and, when `bars` is set, those outside the picture that are not black.
// Pixels within two of a quadrant's edge are left out (the scaling filter blends there).
struct Difference {
    long wrong = 0;
    std::string first;  // the first wrong pixel, for the failure message
};
Difference Compare(const std::vector<uint32_t>& pixels, int screenWidth, int screenHeight, const ScreenRect& place,
                   bool bars) {
    Difference d;
    if (pixels.size() != static_cast<size_t>(screenWidth) * screenHeight) {
        d.wrong = 1;
        d.first = "no read-back";
        return d;
    }
    const int midX = place.x + place.width / 2, midY = place.y + place.height / 2;
    auto near = [](int v, int edge) { return std::abs(v - edge) <= 2; };
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x) {
            const bool inside =
                x >= place.x && x < place.x + place.width && y >= place.y && y < place.y + place.height;
            if (!inside && !bars) continue;
            if (near(x, place.x) || near(x, place.x + place.width) || near(y, place.y) ||
                near(y, place.y + place.height))
                continue;
            uint32_t want = 0;
            if (inside) {
                if (near(x, midX) || near(y, midY)) continue;
                want = kQuadrants[(y < midY ? 0 : 2) + (x < midX ? 0 : 1)];
            }
            const uint32_t got = pixels[static_cast<size_t>(y) * screenWidth + x];
            if (got == want) continue;
            if (d.wrong++ == 0) {
                std::ostringstream s;
                s << "pixel " << x << "," << y << " is " << std::hex << got << ", not " << want;
                d.first = s.str();
            }
        }
    return d;
}

struct Case {
    const char* name;
    const char* screen;  // as Xvfb takes it
    bool windowManager;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class FullScreenTest : public ::testing::TestWithParam<Case> {};

std::string BuiltProgram() { return platform::ExecutableFolder() + "../demo/tsuzuri"; }

TEST_P(FullScreenTest, TheScriptSwitchesToFullScreenAndBackAndEveryReadBackShowsThePicture) {
    const Case& c = GetParam();
    ASSERT_TRUE(fs::exists(BuiltProgram())) << BuiltProgram() << " is missing: build the tsuzuri target";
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
    fs::copy_file(BuiltProgram(), game.HostPath() + "tsuzuri");
    fs::create_directory(runtime.HostPath() + "run");
    WriteArchive(game, "data.adf", {{"BaseSys.bin", Assemble(kToggleScript)}, {"quad.png", QuadrantPng()}});
    const std::string err = runtime.HostPath() + "err.txt";
    ChildProcess program;
    ASSERT_TRUE(program.Start({game.HostPath() + "tsuzuri"},
                              {"DISPLAY=" + x.Display(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                               "XDG_RUNTIME_DIR=" + runtime.HostPath() + "run/"},
                              err, runtime.HostPath()));

    // Waits until `done` holds, or the program ends, or the step takes too long.
    auto await = [&](const std::function<bool()>& done) {
        const auto until = Clock::now() + kStepLimit;
        while (!program.Ended() && Clock::now() < until) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    XWindowId window = 0;
    ASSERT_TRUE(await([&] { return (window = screen.FindWindowOf(program.Pid())) != 0; }))
        << "no window; exit " << program.ExitCode() << "\n" << ReadTextFile(err);

    // The window as the player sees it: the place it is in and the picture 1:1 in it. On a
    // screen of the picture's size both modes look alike; the program's request to the
    // window system tells them apart.
    ScreenRect windowed;
    Difference last;
    auto showsWindowed = [&] {
        if (screen.FullScreenAsked(window) == 1) return false;
        const ScreenRect place = screen.PlaceOf(window);
        if (place.width != kPictureWidth || place.height != kPictureHeight) return false;
        if (windowed.width && !(place == windowed)) return false;
        last = Compare(screen.Capture(), screen.Width(), screen.Height(), place, false);
        if (last.wrong) return false;
        windowed = place;
        return true;
    };
    const ScreenRect whole{0, 0, screen.Width(), screen.Height()};
    auto showsFullScreen = [&] {
        if (screen.FullScreenAsked(window) != 1 || !(screen.PlaceOf(window) == whole)) return false;
        last = Compare(screen.Capture(), screen.Width(), screen.Height(), Letterbox(screen.Width(), screen.Height()),
                       true);
        return last.wrong == 0;
    };
    ASSERT_TRUE(await(showsWindowed)) << "the window: " << screen.PlaceOf(window) << ", " << last.wrong
                                      << " pixels wrong, " << last.first << "\n" << ReadTextFile(err);

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("switch " + std::to_string(round + 1));
        // The button stays down until the switch is seen, so that a slow frame cannot miss it.
        screen.Button(window, true);
        const bool full = await(showsFullScreen);
        screen.Button(window, false);
        ASSERT_TRUE(full) << "full screen: the window is " << screen.PlaceOf(window) << ", " << last.wrong
                          << " pixels wrong, " << last.first << "; exit " << program.ExitCode() << "\n"
                          << ReadTextFile(err);
        screen.Button(window, true);
        const bool back = await(showsWindowed);
        screen.Button(window, false);
        ASSERT_TRUE(back) << "back in the window: it is " << screen.PlaceOf(window) << ", not " << windowed << ", "
                          << last.wrong << " pixels wrong, " << last.first << "; exit " << program.ExitCode()
                          << "\n" << ReadTextFile(err);
    }

    kill(program.Pid(), SIGTERM);
    ASSERT_TRUE(program.WaitEnd(kStepLimit));
    EXPECT_EQ(program.ExitCode(), 0) << ReadTextFile(err);
}

// 640 x 480 is a screen the picture fills 1:1; 1280 x 1024 gives bars above and below, and
// 1920 x 1080 at the sides.
INSTANTIATE_TEST_SUITE_P(Screens, FullScreenTest,
                         ::testing::Values(Case{"Xga", "1024x768x24", false}, Case{"Vga", "640x480x24", false},
                                           Case{"Sxga", "1280x1024x24", false},
                                           Case{"FullHd", "1920x1080x24", false},
                                           Case{"XgaWithWindowManager", "1024x768x24", true},
                                           Case{"FullHdWithWindowManager", "1920x1080x24", true}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
