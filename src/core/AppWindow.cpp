/*
 * Owns the main window and runs its messages through an ordered list of listeners, which the
 * window joins itself once Create succeeds. A message that no listener answers reaches
 * DefaultHandling, which sends the follow-up messages of a close back through Dispatch, so the
 * listeners see those too. The list holds plain pointers, so a listener has to be removed before
 * it is deleted.
 */
#include "core/AppWindow.h"

#include <algorithm>

#include "platform/Host.h"
#include "platform/HostPath.h"

int32_t KeyDownListener::OnMessage(WindowHandle, uint32_t message, uintptr_t wParam, intptr_t) {
    return message == platform::WM_KEYDOWN ? OnKeyDown(wParam) : 0;
}

int32_t KeyDownListener::OnKeyDown(uintptr_t) { return 0; }

AppWindow::~AppWindow() { Destroy(); }

int32_t AppWindow::OnMessage(WindowHandle, uint32_t message, uintptr_t wParam, intptr_t) {
    switch (message) {
        case platform::WM_SIZE:
            if (wParam == platform::SIZE_RESTORED) visible_ = 1;
            // Other size codes leave the flag as it was.
            if (wParam == platform::SIZE_MINIMIZED || wParam == platform::SIZE_MAXHIDE) visible_ = 0;
            break;
        case platform::WM_DESTROY:
            if (window_) window_->Hide();
            break;
        case platform::WM_NCDESTROY:
            window_.reset();
            break;
        default:
            break;
    }
    return 0;
}

void AppWindow::Create(platform::Host& host, const std::string& nameCp932, int width, int height, int) {
    platform::WindowDesc desc;
    // A name that does not convert is used as it stands rather than losing the title.
    if (!platform::Cp932ToUtf8(nameCp932, desc.titleUtf8)) desc.titleUtf8 = nameCp932;
    desc.clientWidth = width;
    desc.clientHeight = height;
    window_ = host.CreateMainWindow(desc);
    if (!window_) return;
    visible_ = 1;
    AddListener(this);
}

void AppWindow::Destroy() {
    // Only the list is touched here; the window object lives on until a close resets it or the
    // member is destroyed.
    RemoveListener(this);
    ClearListeners();
}

intptr_t AppWindow::Dispatch(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Held through the listeners and the default handling, which may lock again on this thread by
    // nested dispatching or list changes, so the lock has to be re-entrant.
    ScopedLock lock(listLock_);
    // By index: a listener may add or remove listeners while it handles the message.
    for (size_t i = 0; i < listeners_.size(); ++i) {
        int32_t result = listeners_[i]->OnMessage(window, message, wParam, lParam);
        if (result != 0) return result;
    }
    return DefaultHandling(message, wParam);
}

intptr_t AppWindow::DefaultHandling(uint32_t message, uintptr_t wParam) {
    // The system uses the low four bits of this wParam itself, so they are masked off: 0xF063
    // compares as 0xF060.
    if (message == platform::WM_SYSCOMMAND && (wParam & 0xFFF0) == platform::SC_CLOSE) {
        return Dispatch(Handle(), platform::WM_CLOSE, 0, 0);
    }
    if (message == platform::WM_CLOSE && window_) {
        Dispatch(Handle(), platform::WM_DESTROY, 0, 0);
        Dispatch(Handle(), platform::WM_NCDESTROY, 0, 0);
        // Needed when a listener answered WM_NCDESTROY before the window's own handler saw it;
        // otherwise the pointer is already null.
        window_.reset();
    }
    return 0;
}

void AppWindow::AddListener(MessageListener* listener) {
    ScopedLock lock(listLock_);
    listeners_.push_back(listener);
}

void AppWindow::RemoveListener(MessageListener* listener) {
    ScopedLock lock(listLock_);
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void AppWindow::ClearListeners() {
    ScopedLock lock(listLock_);
    listeners_.clear();
}

int AppWindow::ListenerCount() {
    ScopedLock lock(listLock_);
    return static_cast<int>(listeners_.size());
}
