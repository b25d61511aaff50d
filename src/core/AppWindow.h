#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Locks.h"
#include "platform/Messages.h"
#include "platform/Window.h"

namespace platform {
class Host;
}

// The main window as the engine names it in messages; null when there is none.
using WindowHandle = platform::Window*;

// Something that sees the window's messages.
class MessageListener {
public:
    virtual ~MessageListener() = default;
    // Non-zero: handled, the value becomes the window procedure's result and the later
    // listeners and the default handling do not see the message.
    virtual int32_t OnMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
};

// Hands WM_KEYDOWN to OnKeyDown; every other message gives 0.
class KeyDownListener : public MessageListener {
public:
    int32_t OnMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    // The key's virtual-key code; returns 0 (not handled) in the base.
    virtual int32_t OnKeyDown(uintptr_t virtualKey);
};

// The application's key listener. Game keys come from the input devices, not from here.
class KeyHandler : public KeyDownListener {};

// The program's one top-level window and its ordered listener list.
class AppWindow : public MessageListener {
public:
    AppWindow() = default;
    // Destroy, so no listener is left pointing here.
    ~AppWindow() override;
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;

    // The window's own handling: the visible flag on WM_SIZE, hiding on WM_DESTROY, the
    // handle forgotten on WM_NCDESTROY. Always 0.
    int32_t OnMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    // Makes the shown, centred window with a client area of width x height and the CP932
    // name as its title, then joins the listener list itself. Without a window Handle()
    // stays null.
    virtual void Create(platform::Host& host, const std::string& nameCp932, int width, int height, int framed);
    // Removes itself from the list, then empties the list.
    virtual void Destroy();
    // Offers the message to each listener in list order under the list lock; the first
    // non-zero result is returned, else the default handling's.
    virtual intptr_t Dispatch(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

    void AddListener(MessageListener* listener);
    // Removes every entry equal to `listener`.
    void RemoveListener(MessageListener* listener);
    void ClearListeners();
    int ListenerCount();

    WindowHandle Handle() const { return window_.get(); }
    // 0 while minimised or hidden, else 1.
    uint8_t Visible() const { return visible_; }

private:
    // What the system does with a message nobody handled: the close command becomes
    // WM_CLOSE, and WM_CLOSE destroys the window (WM_DESTROY, then WM_NCDESTROY).
    intptr_t DefaultHandling(uint32_t message, uintptr_t wParam);

    std::unique_ptr<platform::Window> window_;
    uint8_t visible_ = 1;
    CriticalSection listLock_;
    std::vector<MessageListener*> listeners_;
};
