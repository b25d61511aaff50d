/*
 * Checks the global application services with and without a live application. Constructing a
 * FakeApp is enough to make it the current application, and destroying it leaves none, so its
 * scope decides what the free functions act on. Fatal errors are recorded in either case, and with
 * an application each one also asks it to close.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/AppFrame.h"
#include "core/AppServices.h"

namespace {

// An application that is running and records its close requests.
class FakeApp : public AppFrame {
public:
    FakeApp() { running_ = 1; }
    void RequestClose() override {
        ++closeRequests;
        // Counting alone would hide the base class's own handling of the request.
        AppFrame::RequestClose();
    }
    int closeRequests = 0;
};

class AppServicesTest : public ::testing::Test {};

TEST_F(AppServicesTest, WithoutAnApplication) {
    EXPECT_EQ(GetApp(), nullptr);
    EXPECT_EQ(IsAppRunning(), 0);
    EXPECT_EQ(GetWindowName(), "");
    RequestAppClose();
    RequestDisplayMode(1);
    FatalError("no app", 3);
    EXPECT_EQ(HasFatalError(), 1);
}

TEST_F(AppServicesTest, CloseAndFatalErrors) {
    FakeApp app;
    EXPECT_EQ(GetApp(), &app);
    EXPECT_EQ(IsAppRunning(), 1);
    EXPECT_EQ(HasFatalError(), 0);
    FatalError("first", -5);
    FatalError("second", 7);
    EXPECT_EQ(HasFatalError(), 1);
    EXPECT_EQ(FatalErrorText(), "second");
    EXPECT_EQ(FatalErrorCode(), 7);
    EXPECT_EQ(app.closeRequests, 2);
    EXPECT_EQ(IsAppRunning(), 0) << "after a close request";
}

TEST_F(AppServicesTest, ToggleScreenModeAlternates) {
    FakeApp app;
    // 255 stands for no mode requested yet.
    EXPECT_EQ(app.PendingDisplayMode(), 255);
    // The first toggle asks for mode 1 and the next for 3; the windowed flag is 1 only with mode
    // 3.
    const uint8_t want[] = {1, 3, 1};
    for (uint8_t mode : want) {
        ToggleScreenMode();
        EXPECT_EQ(app.PendingDisplayMode(), mode);
        EXPECT_EQ(IsWindowedFlag(), mode == 3 ? 1 : 0);
    }
    RequestDisplayMode(2);
    EXPECT_EQ(app.PendingDisplayMode(), 2);
}

TEST_F(AppServicesTest, ApplicationGoneIsNoApplication) {
    {
        FakeApp app;
    }
    EXPECT_EQ(GetApp(), nullptr);
    EXPECT_EQ(IsAppRunning(), 0);
}

TEST_F(AppServicesTest, LoadResText) {
    // "デバイスの生成に失敗しました" in Shift-JIS.
    const std::vector<uint8_t> text3 = {0x83, 0x66, 0x83, 0x6F, 0x83, 0x43, 0x83, 0x58, 0x82, 0xCC,
                                        0x90, 0xB6, 0x90, 0xAC, 0x82, 0xC9, 0x8E, 0xB8, 0x94, 0x73,
                                        0x82, 0xB5, 0x82, 0xDC, 0x82, 0xB5, 0x82, 0xBD};
    std::string got = LoadResText(3);
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.end()), text3);
    EXPECT_EQ(std::string(LoadResText(1)).rfind("Direct3D8", 0), 0u);
    EXPECT_NE(std::string(LoadResText(2)).find('\n'), std::string::npos);
    EXPECT_EQ(std::string(LoadResText(9)).rfind("DirectInput8", 0), 0u);
    EXPECT_NE(std::string(LoadResText(8)), "");
    for (int missing : {0, 4, 5, 6, 7, 10, -1}) {
        SCOPED_TRACE(missing);
        EXPECT_EQ(std::string(LoadResText(missing)), "");
    }
    const char* shared = LoadResText(1);
    // Id 4 has no text, yet the same pointer comes back, so text 1 has been overwritten by now. A
    // caller that needs a text beyond the next call must copy it, as the std::string above does.
    EXPECT_EQ(LoadResText(4), shared) << "one shared buffer";
}

}  // namespace
