#pragma once

#include <cstdint>
#include <string>

class AppFrame;

// The application services of one engine: the one application, the window name, the
// fatal-error record, the windowed flag and the shared buffer of the string table's texts.
// The free functions below act on the current engine's.
class AppServices {
public:
    AppFrame* App() const { return app_; }
    void SetApp(AppFrame* app) { app_ = app; }
    const std::string& WindowName() const { return windowName_; }
    void SetWindowName(const std::string& name) { windowName_ = name; }

    // Replaces the error record and sets the error flag.
    void RecordFatalError(const std::string& text, int32_t code);
    int HasFatalError() const { return errorFlag_; }
    const std::string& FatalErrorText() const { return errorText_; }
    int32_t FatalErrorCode() const { return errorCode_; }

    int Windowed() const { return windowed_; }
    void SetWindowed(int windowed) { windowed_ = windowed; }

    // The string-table text of `id` in the shared buffer (see LoadResText).
    const char* LoadResText(int id);

private:
    AppFrame* app_ = nullptr;
    std::string windowName_;
    std::string errorText_;
    int errorFlag_ = 0;
    int32_t errorCode_ = 0;
    int windowed_ = 1;
    char textBuffer_[1024] = {};
};

// The current engine's application services.
AppServices& GetAppServices();

// The one application, or null before it exists.
AppFrame* GetApp();
// Registers (or with null clears) the one application; AppFrame's constructor and destructor call it.
void SetApp(AppFrame* app);
// 1 when an application exists and is running, else 0.
int IsAppRunning();

// The window class name (also the title and the single-instance name); "" while unset.
const std::string& GetWindowName();
void SetWindowName(const std::string& name);

// Records a fatal error (a later call replaces it) and requests the close. Nothing is shown
// now: the application shows the box when its window closes.
void FatalError(const std::string& text, int32_t code);
// The error record: flag (1 once FatalError ran), text and code.
int HasFatalError();
const std::string& FatalErrorText();
int32_t FatalErrorCode();

// Asks the one application to close (running flag 0, close request to the window).
void RequestAppClose();
// Asks the one application to switch to a display mode between two frames.
void RequestDisplayMode(uint8_t mode);
// Flips between the window (mode 3) and full screen without vertical sync (mode 1).
void ToggleScreenMode();
// 1 while windowed, as ToggleScreenMode last left it.
int IsWindowedFlag();
void SetWindowedFlag(int windowed);

// The string-table text of `id` (CP932) in a shared buffer that the next call overwrites;
// "" for an id the table lacks.
const char* LoadResText(int id);
