#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/InputDriver.h"
#include "platform/Messages.h"
#include "platform/Window.h"

// The operating-system services of the application shell, behind one interface so that
// the shell runs in tests on a fake.
namespace platform {

class Host {
public:
    virtual ~Host() = default;

    // Takes the program's single-instance lock named after `nameUtf8`. 1 when this process
    // holds it now, 0 when another process does (or it cannot be taken).
    virtual int AcquireInstanceLock(const std::string& nameUtf8) = 0;
    virtual void ReleaseInstanceLock() = 0;

    // The main window, shown and centred; null (reason on stderr) when it cannot be made.
    virtual std::unique_ptr<Window> CreateMainWindow(const WindowDesc& desc) = 0;

    // The next event of the window system as a window message; false when none waits.
    virtual bool PollEvent(Msg& out) = 0;
    // Blocks until an event may be waiting (or a short while has passed).
    virtual void WaitEvent() = 0;

    // The error box: CP932 text and caption. Always written to stderr as well.
    virtual void ShowMessageBox(const std::string& textCp932, const std::string& captionCp932) = 0;
    // Shows or hides the system cursor over the window.
    virtual void ShowSystemCursor(bool show) = 0;

    virtual InputDriver& Input() = 0;
};

// The host on SDL. Installs the SIGINT and SIGTERM handlers, which request the close.
std::unique_ptr<Host> CreateSdlHost();

}  // namespace platform
