#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/AppWindow.h"
#include "core/FrameTimer.h"
#include "platform/D3DTypes.h"
#include "platform/Messages.h"

namespace platform {
class Host;
}

// The graphics and sound devices as the shell drives them; the layers above the core supply them.
class AppDevices {
public:
    virtual ~AppDevices() = default;
    // 0, or a negative code with ErrorText saying why.
    virtual int Create(WindowHandle window, unsigned mode, int width, int height, D3DFORMAT backBufferFormat,
                       D3DFORMAT depthFormat) = 0;
    virtual const char* ErrorText() = 0;
    virtual void Release() = 0;
    // 0, or a negative code.
    virtual int ChangeDisplayMode(unsigned mode) = 0;
    virtual D3DFORMAT DesktopFormat() = 0;
    // 1 when the sound device is up, else 0 with SoundErrorText saying why.
    virtual int InitSound(WindowHandle window) = 0;
    virtual const char* SoundErrorText() = 0;
    // Deletes every sound, pauses, releases the sound device.
    virtual void ShutdownSound() = 0;
};

// The application: window, message loop, devices, single instance and close. Exactly one
// exists at a time; it registers itself with the application services while it lives.
class AppFrame : public MessageListener {
public:
    using ActivateFn = void (*)();

    // Without a host the application can be registered but not run.
    explicit AppFrame(platform::Host* host = nullptr, AppDevices* devices = nullptr);
    ~AppFrame() override;
    AppFrame(const AppFrame&) = delete;
    AppFrame& operator=(const AppFrame&) = delete;

    // WM_CLOSE (the first only): devices released, the recorded error shown, Term, quit posted
    // with exit code 1 after a fatal error, else 0.
    // WM_ACTIVATEAPP (active): the activation callbacks. Always 0.
    int32_t OnMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    // The 1 ms timer, the application as the window's first listener, running = 1.
    virtual void Init();
    // Single instance, Init, then the message loop until the quit message. Returns at
    // once, with exit code 0, when another copy of this game runs.
    virtual void Run();
    // The timer resolution given back and the single-instance lock released.
    virtual void Term();
    // One game frame; nothing in the base.
    virtual int Frame();
    // Clears the running flag and asks the window to close.
    virtual void RequestClose();
    // COM, input, then graphics.
    virtual void ShutdownDevices();
    // Graphics, input, then COM. 1, or 0 after a FatalError.
    virtual int CreateDevices(unsigned mode, int width, int height, D3DFORMAT backBufferFormat, D3DFORMAT depthFormat);

    // A display mode to apply between two frames; 255 means none.
    void SetPendingDisplayMode(uint8_t mode) { pendingDisplayMode_ = mode; }
    uint8_t PendingDisplayMode() const { return pendingDisplayMode_; }
    // 1 from Init until a close request.
    uint8_t Running() const { return running_; }
    // Shows (1) or hides (anything else) the system cursor; acts only on a change.
    void ShowCursor(int show);
    void AddActivateCallback(ActivateFn fn);
    void RemoveActivateCallback(ActivateFn fn);
    // 1 when this is the first copy of this game (title and program folder) and its lock
    // is now held; 0 otherwise, said on stderr when another copy holds it.
    int CheckSingleInstance();
    void ReleaseSingleInstance();

    // The thread's message queue: posted messages first, then the quit message, then the
    // window system's events.
    void PostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
    void PostQuitMessage(int exitCode);
    bool PeekMessage(platform::Msg& out);

    // The exit code: the wParam of the last message the loop took (0 when Run ended at once).
    int ExitCode() const { return static_cast<int>(lastMessage_.wParam); }
    AppWindow& Window() { return window_; }
    FrameTimer& Timer() { return frameTimer_; }
    // Replaces the frame timer's clock and sleep (tests).
    void SetTimerFunctions(FrameTimer::ClockFn clock, FrameTimer::SleepFn sleep);

protected:
    uint8_t running_ = 0;
    platform::Msg lastMessage_;
    bool instanceHeld_ = false;
    AppWindow window_;
    FrameTimer frameTimer_;
    uint8_t cursorShown_ = 1;
    uint8_t pendingDisplayMode_ = 255;
    std::vector<ActivateFn> activateCallbacks_;

    platform::Host* host_;
    AppDevices* devices_;
    std::deque<platform::Msg> posted_;
    bool closed_ = false;  // WM_CLOSE has run
    bool quitPosted_ = false;
    int quitCode_ = 0;
};

// The program's use of the component runtime: the count of users that every counted start
// shares, and the application's own start (its result and whether it succeeded).
class ComInitializer {
public:
    // Starts the runtime for the first user. Returns the previous count of users (0 for the
    // first), or -1 when the runtime fails to start.
    int AddUser();
    // Drops a user; the runtime stops with the last one.
    void DropUser();
    // The application's start; it counts as initialised only when the start succeeded.
    void Init();
    // The application's stop, only when its start succeeded.
    void Release();

private:
    unsigned users_ = 0;
    int result_ = 0;
    bool initialised_ = false;
};

// The current engine's use of the component runtime.
ComInitializer& GetComInitializer();

// The counted start and stop of the component runtime. CoInitializeCounted returns the
// previous count of users (0 for the first), or -1 when the runtime fails to start.
int CoInitializeCounted();
// Drops a user; the runtime stops with the last one.
void CoUninitializeCounted();

// Stores the program's names and deletes "log.txt" in the program folder. Returns 1.
int InitFrameGlobals(const std::string& windowNameCp932, const std::string& mutexNameCp932);

// The application's window (null without an application) and its handle.
AppWindow* GetAppWindow();
WindowHandle GetMainHwnd();
// Appends a listener to the application window's list.
void AddWindowListener(MessageListener* listener);
