#include "platform/MessageBox.h"

#include <SDL.h>

#include <cstdio>

#include "platform/ErrorLog.h"
#include "platform/HostPath.h"
#include "platform/SdlInternal.h"
#include "platform/Signals.h"

namespace platform {
namespace {

std::string ToUtf8(const std::string& cp932) {
    std::string utf8;
    if (Cp932ToUtf8(cp932, utf8)) return utf8;
    return cp932;  // shown as it is rather than not at all
}

// A box needs a real display: the headless drivers have none, and without video there
// is nothing to show it on.
bool HasDisplay() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && !IsHeadlessVideoDriver(driver);
}

}  // namespace

void ShowErrorBox(const std::string& textCp932, const std::string& captionCp932) {
    std::string text = ToUtf8(textCp932);
    std::string caption = ToUtf8(captionCp932);
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    if (!HasDisplay()) return;
    // SDL shows the box from a child process and waits for it; waiting on a thread of our
    // own keeps a termination signal able to end the box, and with it the program.
    WaitUnlessCloseSignal([text, caption] {
        // The text is on stderr already; this says why no box showed it (on X11, most often
        // a server without the core fonts the box draws with).
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr) != 0)
            LogError("error box: cannot be shown: %s", SDL_GetError());
    });
}

}  // namespace platform
