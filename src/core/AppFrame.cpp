/*
 * Runs the application from the single-instance check through the message loop to the close. Run
 * takes one message per pass from PeekMessage and hands it to the window; only when none waits
 * does it apply a pending display mode or run a frame. Closing takes two steps: RequestClose
 * clears running_ and posts a message, and the WM_CLOSE branch of OnMessage later releases the
 * devices and posts the quit that ends the loop. ComInitializer keeps one user count, shared by
 * the application's own start and the counted free functions.
 */
#include "core/AppFrame.h"

#include <algorithm>

#include "core/AppServices.h"
#include "core/Helpers.h"
#include "core/InputDevices.h"
#include "core/LogFile.h"
#include "core/Paths.h"
#include "platform/ErrorLog.h"
#include "platform/Host.h"
#include "platform/HostPath.h"
#include "platform/SingleInstance.h"
#include "platform/SystemCalls.h"

int ComInitializer::AddUser() {
    // A failed start leaves the count at 0, so the next caller tries the start again.
    if (users_ == 0 && platform::CoInitialize() < 0) return -1;
    // The post-increment hands back the old count: three successful calls return 0, 1 and 2.
    return static_cast<int>(users_++);
}

void ComInitializer::DropUser() {
    // Without this check an unmatched drop would wrap the unsigned count and the runtime would not
    // stop at the right user.
    if (users_ == 0) return;
    if (--users_ == 0) platform::CoUninitialize();
}

void ComInitializer::Init() {
    result_ = AddUser();
    initialised_ = result_ >= 0;
}

void ComInitializer::Release() {
    // Clearing the flag makes a second Release do nothing, so it cannot drop a user counted
    // through CoInitializeCounted.
    if (initialised_) DropUser();
    initialised_ = false;
}

int CoInitializeCounted() { return GetComInitializer().AddUser(); }

void CoUninitializeCounted() { GetComInitializer().DropUser(); }

int InitFrameGlobals(const std::string& windowNameCp932, const std::string&) {
    // The single-instance lock takes its name from the window name (and the game's folder).
    SetWindowName(windowNameCp932);
    if (LogFile* log = GetLogFile()) log->DeleteFile();
    return 1;
}

AppWindow* GetAppWindow() {
    AppFrame* app = GetApp();
    return app ? &app->Window() : nullptr;
}

WindowHandle GetMainHwnd() {
    AppFrame* app = GetApp();
    return app ? app->Window().Handle() : nullptr;
}

void AddWindowListener(MessageListener* listener) {
    if (AppWindow* window = GetAppWindow()) window->AddListener(listener);
}

AppFrame::AppFrame(platform::Host* host, AppDevices* devices) : host_(host), devices_(devices) { SetApp(this); }

AppFrame::~AppFrame() {
    ReleaseSingleInstance();
    // Clears the registration only if it is still this object's, so another registered application
    // stays.
    if (GetApp() == this) SetApp(nullptr);
}

int32_t AppFrame::OnMessage(WindowHandle, uint32_t message, uintptr_t wParam, intptr_t) {
    switch (message) {
        case platform::WM_CLOSE:
            // The window closes once: a close request posted again before it went (a quit
            // and a fatal error in one frame) finds nothing left to close.
            if (closed_) break;
            closed_ = true;
            // The window goes at once: the sound device's release still pauses a second.
            if (platform::Window* window = window_.Handle()) window->Hide();
            // The error text and code live in the application services, so they can still be read
            // after the devices are gone.
            ShutdownDevices();
            if (HasFatalError() == 1 && host_) {
                std::string text = FatalErrorText() + "\n\nError Code [" + IntToText(FatalErrorCode()) + "]";
                host_->ShowMessageBox(text, SjisText("エラー"));
            }
            // Gives back the timer period that Init requested. The destructor may release the lock
            // again without effect, because instanceHeld_ is false by then.
            Term();
            // A run that stopped on an error says so to whoever started it.
            PostQuitMessage(HasFatalError() == 1 ? 1 : 0);
            break;
        case platform::WM_ACTIVATEAPP:
            if (wParam != 0) {
                // A callback may remove itself (the input shutdown does): walk a copy.
                std::vector<ActivateFn> callbacks = activateCallbacks_;
                // A callback removed by an earlier one in this walk is still called from the copy;
                // the removal counts from the next activation.
                for (ActivateFn fn : callbacks) fn();
            }
            break;
        case platform::WM_APP_CLOSE_REQUEST:
            // Once running_ is 0 a close is already under way, so no second request is posted.
            if (running_ == 1) RequestClose();
            break;
        default:
            break;
    }
    return 0;
}

void AppFrame::Init() {
    platform::TimeBeginPeriod(1);
    window_.AddListener(this);
    running_ = 1;
}

void AppFrame::Run() {
    // This return comes before Init, so there is no timer period to give back here.
    if (!host_ || CheckSingleInstance() != 1) return;
    Init();
    pendingDisplayMode_ = 255;
    for (;;) {
        platform::Msg msg;
        if (PeekMessage(msg)) {
            // Stored before the quit test, because ExitCode reads the quit message's wParam from
            // here.
            lastMessage_ = msg;
            if (msg.message == platform::WM_QUIT) break;
            window_.Dispatch(window_.Handle(), msg.message, msg.wParam, msg.lParam);
            continue;
        }
        // This test comes before the display mode and the frame, so neither touches a device once
        // a close was requested.
        if (running_ != 1) {
            // Closing: only messages are handled until the quit message arrives.
            host_->WaitEvent();
            continue;
        }
        if (pendingDisplayMode_ != 255) {
            uint8_t mode = pendingDisplayMode_;
            // A failed change is fatal only on a 24-bit desktop; after any other failure the loop
            // goes on.
            if (devices_ && devices_->ChangeDisplayMode(mode) < 0 && devices_->DesktopFormat() == D3DFMT_R8G8B8) {
                FatalError(LoadResText(8), 0);
            }
            pendingDisplayMode_ = 255;
            continue;
        }
        // A hidden window runs no frames; the loop sleeps until an event instead of spinning.
        if (window_.Visible() == 1) {
            Frame();
            frameTimer_.WaitNextFrame();
        } else {
            host_->WaitEvent();
        }
    }
}

void AppFrame::Term() {
    platform::TimeEndPeriod(1);
    ReleaseSingleInstance();
}

int AppFrame::Frame() { return 0; }

void AppFrame::RequestClose() {
    running_ = 0;
    // Posted to the thread's queue, so the close goes through even without a window.
    PostMessage(platform::WM_SYSCOMMAND, platform::SC_CLOSE, 0);
}

// Undoes CreateDevices in reverse order: COM, input, sound, then graphics.
void AppFrame::ShutdownDevices() {
    GetComInitializer().Release();
    InputSystem::Shutdown();
    if (devices_) {
        devices_->ShutdownSound();
        devices_->Release();
    }
}

int AppFrame::CreateDevices(unsigned mode, int width, int height, D3DFORMAT backBufferFormat, D3DFORMAT depthFormat) {
    // Create reports failure as a negative code, while InitSound and InputSystem::Init report it
    // as 0. Devices already up stay up on a failure; the close that FatalError requests releases
    // them through ShutdownDevices.
    if (!devices_ || devices_->Create(window_.Handle(), mode, width, height, backBufferFormat, depthFormat) < 0) {
        FatalError(devices_ ? devices_->ErrorText() : "", 0);
        return 0;
    }
    if (devices_->InitSound(window_.Handle()) == 0) {
        FatalError(devices_->SoundErrorText(), 0);
        return 0;
    }
    if (!host_ || InputSystem::Init(host_->Input(), window_.Handle()) == 0) {
        FatalError(InputSystem::ErrorText(), 0);
        return 0;
    }
    // The result is not tested: a COM runtime that fails to start does not stop the application.
    GetComInitializer().Init();
    return 1;
}

void AppFrame::ShowCursor(int show) {
    if (show == 1 && cursorShown_ == 0) {
        if (host_) host_->ShowSystemCursor(true);
        cursorShown_ = 1;
    } else if (show != 1 && cursorShown_ == 1) {
        if (host_) host_->ShowSystemCursor(false);
        cursorShown_ = 0;
    }
}

void AppFrame::AddActivateCallback(ActivateFn fn) { activateCallbacks_.push_back(fn); }

// Removes every entry equal to fn, so a function added twice goes in one call.
void AppFrame::RemoveActivateCallback(ActivateFn fn) {
    activateCallbacks_.erase(std::remove(activateCallbacks_.begin(), activateCallbacks_.end(), fn),
                             activateCallbacks_.end());
}

int AppFrame::CheckSingleInstance() {
    if (!host_) return 0;
    std::string title;
    if (!platform::Cp932ToUtf8(GetWindowName(), title)) title = GetWindowName();
    // Every game this engine runs has the same title, so the game's folder is part of the
    // name: two games, or two copies in two folders, share no file and run side by side.
    std::string folder = ProgramHostFolder();
    if (folder.empty()) folder = ".";
    std::string resolved;
    const std::string name = platform::InstanceLock::GameName(title, folder, &resolved);
    if (host_->AcquireInstanceLock(name) != 1) {
        platform::LogError("%s is already running from %s; this copy ends", title.c_str(), resolved.c_str());
        return 0;
    }
    // Set only after the lock was acquired, so a copy that was turned away never releases the lock
    // in its destructor.
    instanceHeld_ = true;
    return 1;
}

void AppFrame::ReleaseSingleInstance() {
    if (instanceHeld_ && host_) host_->ReleaseInstanceLock();
    instanceHeld_ = false;
}

void AppFrame::PostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    platform::Msg msg;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    posted_.push_back(msg);
}

// Only records the quit. PeekMessage delivers it after the posted messages have drained, and a
// second call before that replaces the code.
void AppFrame::PostQuitMessage(int exitCode) {
    quitPosted_ = true;
    quitCode_ = exitCode;
}

bool AppFrame::PeekMessage(platform::Msg& out) {
    if (!posted_.empty()) {
        out = posted_.front();
        posted_.pop_front();
        return true;
    }
    if (quitPosted_) {
        // Cleared so that one request yields one quit message.
        quitPosted_ = false;
        out = platform::Msg();
        out.message = platform::WM_QUIT;
        out.wParam = static_cast<uintptr_t>(quitCode_);
        return true;
    }
    return host_ && host_->PollEvent(out);
}

void AppFrame::SetTimerFunctions(FrameTimer::ClockFn clock, FrameTimer::SleepFn sleep) {
    frameTimer_ = FrameTimer(std::move(clock), std::move(sleep));
}
