#pragma once

// Whether an X11 window's connection has anything for SDL's event pump, told without a
// read: the pump reads the connection several times a frame, which a still picture does
// not need. Platform layer only.

struct SDL_Window;

namespace platform {

class X11EventProbe {
public:
    // Follows the window's display; inactive for a window that is not on X11, or none.
    void Attach(SDL_Window* window);
    // Follows an Xlib display (a Display*) directly; null: inactive.
    void AttachDisplay(void* display);
    bool Active() const { return display_ != nullptr; }
    // True unless Xlib has no event queued and the connection has nothing to read; true
    // when inactive. Nothing is read or sent (Xlib's flush reads the connection too).
    bool MayHaveEvents() const;

private:
    using EventsQueuedFn = int (*)(void*, int);

    SDL_Window* window_ = nullptr;
    void* display_ = nullptr;
    int fd_ = -1;
    EventsQueuedFn eventsQueued_ = nullptr;
};

}  // namespace platform
