/*
 * Tells whether pumping SDL events can find anything: Attach gets the Xlib display behind an SDL
 * window, AttachDisplay looks up the Xlib functions and the socket, and MayHaveEvents asks both
 * without reading.
 */
#include "platform/X11EventProbe.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

#include "platform/LoadedSymbol.h"

namespace platform {

void X11EventProbe::Attach(SDL_Window* window) {
    if (window == window_) return;
    window_ = window;
    void* display = nullptr;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) display = info.info.x11.display;
#endif
    AttachDisplay(display);
}

void X11EventProbe::AttachDisplay(void* display) {
    display_ = nullptr;
    fd_ = -1;
    if (!display) return;
    using ConnectionNumberFn = int (*)(void*);
    auto connection = reinterpret_cast<ConnectionNumberFn>(LoadedSymbol(kX11Libraries, "XConnectionNumber"));
    eventsQueued_ = reinterpret_cast<EventsQueuedFn>(LoadedSymbol(kX11Libraries, "XEventsQueued"));
    if (!connection || !eventsQueued_) return;
    fd_ = connection(display);
    // Set last, so a non-null display_ means that fd_ and eventsQueued_ are usable too.
    if (fd_ >= 0) display_ = display;
}

bool X11EventProbe::MayHaveEvents() const {
    if (!display_) return true;
    constexpr int kQueuedAlready = 0;
    // Events that Xlib has already read no longer make the socket readable, so poll alone would
    // miss them.
    if (eventsQueued_(display_, kQueuedAlready) > 0) return true;
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 0) != 0;  // readable, or an error the pump will meet
}

}  // namespace platform
