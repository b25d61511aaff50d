#include <gtest/gtest.h>
#include <poll.h>

#include "platform/X11EventProbe.h"
#include "support/XServer.h"

// Last: Xlib's macros (None, Bool, ...) would break the headers above.
#include <X11/Xlib.h>

namespace {

// Waits until the connection has something to read; false after 10 s.
bool Readable(Display* display) {
    pollfd p{ConnectionNumber(display), POLLIN, 0};
    return poll(&p, 1, 10000) == 1;
}

void Drain(Display* display) {
    XEvent event;
    while (XPending(display)) XNextEvent(display, &event);
}

TEST(X11EventProbeTest, SaysMaybeForQueuedOrUnreadEventsAndNoOnlyWhenThereAreNone) {
    XServer x;
    if (!x.Running()) GTEST_SKIP() << "needs Xvfb";
    Display* display = XOpenDisplay(x.Display().c_str());
    Display* other = XOpenDisplay(x.Display().c_str());
    ASSERT_TRUE(display && other);

    platform::X11EventProbe probe;
    EXPECT_FALSE(probe.Active());
    EXPECT_TRUE(probe.MayHaveEvents());  // not knowing, it says maybe
    probe.AttachDisplay(display);
    ASSERT_TRUE(probe.Active());

    ::Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 16, 16, 0, 0, 0);
    XSelectInput(display, window, StructureNotifyMask);
    XSync(display, False);
    Drain(display);
    EXPECT_FALSE(probe.MayHaveEvents());

    // The map's notification is read while the sync waits for its reply: it waits in Xlib's
    // queue, with nothing left on the connection.
    XMapWindow(display, window);
    XSync(display, False);
    EXPECT_TRUE(probe.MayHaveEvents());
    Drain(display);
    EXPECT_FALSE(probe.MayHaveEvents());

    // Another client's event arrives on the connection, unread.
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = XInternAtom(other, "TSUZURI_TEST", False);
    message.xclient.format = 32;
    XSendEvent(other, window, False, 0, &message);
    XFlush(other);
    ASSERT_TRUE(Readable(display));
    EXPECT_TRUE(probe.MayHaveEvents());
    Drain(display);
    EXPECT_FALSE(probe.MayHaveEvents());

    probe.AttachDisplay(nullptr);
    EXPECT_FALSE(probe.Active());
    XCloseDisplay(other);
    XCloseDisplay(display);
}

}  // namespace
