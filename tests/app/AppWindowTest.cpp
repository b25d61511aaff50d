/*
 * Drives an AppWindow on a fake host by dispatching messages straight into it, and checks the
 * listener order, the close and destroy handling and the visible flag. Recorders in a test write
 * to one shared log, so its entries show the order across listeners as well as what each received.
 * The window is created before listeners are added, and the log is compared after the dispatch.
 */
#include "core/AppWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeHost.h"

namespace {

using platform::Msg;

class Recorder final : public MessageListener {
public:
    // The default result 0 lets a message go on to the next listener; any other value ends it
    // there.
    Recorder(std::vector<std::string>& log, std::string name, int32_t result = 0)
        : log_(log), name_(std::move(name)), result_(result) {}
    int32_t OnMessage(WindowHandle window, uint32_t message, uintptr_t, intptr_t) override {
        // M() never adds this suffix, so comparing with its text also checks that the handle was
        // not null.
        log_.push_back(name_ + " " + std::to_string(message) + (window ? "" : " (no window)"));
        return result_;
    }

private:
    std::vector<std::string>& log_;
    std::string name_;
    int32_t result_;
};

class KeyCounter final : public KeyDownListener {
public:
    int32_t OnKeyDown(uintptr_t virtualKey) override {
        last = virtualKey;
        return 9;
    }
    uintptr_t last = 0;
};

std::string M(const char* name, uint32_t message) { return std::string(name) + " " + std::to_string(message); }

TEST(AppWindow, FirstNonZeroResultStopsTheMessage) {
    FakeHost host;
    AppWindow window;
    window.Create(host, "t", 640, 480, 1);
    std::vector<std::string> log;
    Recorder a(log, "a"), b(log, "b", 5), c(log, "c");
    window.AddListener(&a);
    window.AddListener(&b);
    window.AddListener(&c);
    // The 5 from b ends the dispatch, so c logs nothing.
    EXPECT_EQ(window.Dispatch(window.Handle(), platform::WM_CLOSE, 0, 0), 5);
    EXPECT_EQ(log, (std::vector<std::string>{M("a", platform::WM_CLOSE), M("b", platform::WM_CLOSE)}));
    EXPECT_NE(window.Handle(), nullptr);  // the default handling did not destroy it

    KeyCounter keys;
    window.RemoveListener(&b);
    window.AddListener(&keys);
    // With b gone, a and c both return 0, so the key reaches the counter and its 9 comes back.
    EXPECT_EQ(window.Dispatch(window.Handle(), platform::WM_KEYDOWN, 'A', 0), 9);
    EXPECT_EQ(keys.last, uintptr_t('A'));
    EXPECT_EQ(window.Dispatch(window.Handle(), platform::WM_SIZE, 0, 0), 0);
}

TEST(AppWindow, CloseCommandBecomesCloseThenDestroyWithoutDeadlock) {
    FakeHost host;
    AppWindow window;
    window.Create(host, "t", 640, 480, 1);
    std::vector<std::string> log;
    Recorder r(log, "r");
    window.AddListener(&r);
    // All four messages are logged before this one call returns, so listeners are called again
    // while the outer dispatch is still running.
    EXPECT_EQ(window.Dispatch(window.Handle(), platform::WM_SYSCOMMAND, platform::SC_CLOSE, 0), 0);
    const std::vector<std::string> want = {M("r", platform::WM_SYSCOMMAND), M("r", platform::WM_CLOSE),
                                           M("r", platform::WM_DESTROY),
                                           M("r", platform::WM_NCDESTROY)};
    EXPECT_EQ(log, want);
    EXPECT_EQ(window.Handle(), nullptr);
}

TEST(AppWindow, RemoveListenerTakesEveryEntryAndDestroyEmptiesTheList) {
    FakeHost host;
    AppWindow window;
    window.Create(host, "t", 640, 480, 1);
    std::vector<std::string> log;
    Recorder a(log, "a"), b(log, "b");
    window.AddListener(&a);
    window.AddListener(&b);
    window.AddListener(&a);
    // The list goes from window, a, b, a to window, b: one call removes both entries of a.
    window.RemoveListener(&a);
    EXPECT_EQ(window.ListenerCount(), 2);  // the window itself and b
    window.Dispatch(window.Handle(), platform::WM_SIZE, 0, 0);
    EXPECT_EQ(log, (std::vector<std::string>{M("b", platform::WM_SIZE)}));
    window.Destroy();
    EXPECT_EQ(window.ListenerCount(), 0);
}

TEST(AppWindow, SizeMessagesSetTheVisibleFlag) {
    FakeHost host;
    AppWindow window;
    window.Create(host, "t", 640, 480, 1);
    struct Step {
        uintptr_t size;
        uint8_t visible;
    };
    // The order matters: maximizing keeps the flag as it was, 0 after a minimize and 1 after a
    // restore, so it appears once after each.
    const Step steps[] = {{platform::SIZE_MINIMIZED, 0}, {platform::SIZE_MAXIMIZED, 0}, {platform::SIZE_RESTORED, 1},
                          {platform::SIZE_MAXHIDE, 0},   {platform::SIZE_RESTORED, 1}, {platform::SIZE_MAXIMIZED, 1}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.size);
        window.Dispatch(window.Handle(), platform::WM_SIZE, s.size, 0);
        EXPECT_EQ(window.Visible(), s.visible);
    }
}

TEST(AppWindow, NoWindowWhenTheHostCannotMakeOne) {
    FakeHost host;
    host.windowWorks = false;
    AppWindow window;
    window.Create(host, "t", 640, 480, 1);
    EXPECT_EQ(window.Handle(), nullptr);
    // A failed creation leaves out even the window's own entry.
    EXPECT_EQ(window.ListenerCount(), 0);
    // A close still goes through the listeners with nothing to destroy.
    std::vector<std::string> log;
    Recorder r(log, "r");
    window.AddListener(&r);
    window.Dispatch(nullptr, platform::WM_CLOSE, 0, 0);
    EXPECT_EQ(log, (std::vector<std::string>{M("r", platform::WM_CLOSE) + " (no window)"}));
}

}  // namespace
