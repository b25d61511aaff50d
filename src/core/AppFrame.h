#pragma once

#include <cstdint>

// The application: window, message loop, devices, single instance and close. Exactly one
// exists at a time; it registers itself with the application services while it lives.
class AppFrame {
public:
    AppFrame();
    virtual ~AppFrame();
    AppFrame(const AppFrame&) = delete;
    AppFrame& operator=(const AppFrame&) = delete;

    // Clears the running flag and asks the window to close.
    virtual void RequestClose();

    // A display mode to apply between two frames; 255 means none.
    void SetPendingDisplayMode(uint8_t mode) { pendingDisplayMode_ = mode; }
    uint8_t PendingDisplayMode() const { return pendingDisplayMode_; }

    // 1 from Init until a close request.
    uint8_t Running() const { return running_; }

protected:
    uint8_t running_ = 0;
    uint8_t pendingDisplayMode_ = 255;
};
