#pragma once

// What the core keeps once per engine: the application services, the program folder, the
// random generator, the log with what was already told on stderr, the input devices with
// the frame's input state, and the task list. The engine object owns one; Core() is the
// current one.

#include <cstdint>
#include <string>
#include <vector>

#include "core/CurrentScope.h"
#include "core/InputDevices.h"
#include "core/LogFile.h"
#include "core/TaskList.h"
#include "platform/ErrorLog.h"

class AppFrame;

// Where the mouse position of each frame goes (the hit tests of the layer above); 1 when a
// listener captured the mouse.
class MouseDispatch {
public:
    virtual ~MouseDispatch() = default;
    virtual int Dispatch(int32_t x, int32_t y) = 0;
};

struct AppServiceState {
    AppFrame* app = nullptr;
    std::string windowName;
    std::string errorText;
    int errorFlag = 0;
    int32_t errorCode = 0;
    int windowed = 1;
    char textBuffer[1024] = {};
    // The program's use of the component runtime.
    unsigned comUsers = 0;
    int comResult = 0;
    bool comInitialised = false;
};

// The program folder of one engine: the executable's folder is the game folder while the
// engine lives, and the game folder it replaced comes back when it goes.
struct ProgramFolderState {
    ProgramFolderState();
    ~ProgramFolderState();
    ProgramFolderState(const ProgramFolderState&) = delete;
    ProgramFolderState& operator=(const ProgramFolderState&) = delete;

    std::string error;
    uint32_t lastReadSize = 0;
    std::string outerGameFolder;
};

struct RandomState {
    bool seeded = false;
    uint32_t state = 0;
};

inline constexpr int kControllerSlots = 2;

struct InputState {
    platform::InputDriver* driver = nullptr;
    KeyboardDevice keyboard;
    MouseDevice mouse;
    std::vector<InputDevice*> devices;
    int controllerCount = 0;
    int controllerAcquired[kControllerSlots] = {};
    std::string errorText;
    MouseDispatch* dispatch = nullptr;
    // The per-frame state.
    int32_t mouseX = 0, mouseY = 0;
    uint8_t mousePushed = 0;
    uint32_t heldKeys = 0;
    uint32_t pushedKeys = 0;
};

class CoreState {
public:
    // The program folder starts as the executable's.
    CoreState();
    // Deletes every task first: tasks belong to the layers above and may still reach them.
    ~CoreState();
    CoreState(const CoreState&) = delete;
    CoreState& operator=(const CoreState&) = delete;

private:
    CurrentScope<CoreState> scope_{this};

public:
    AppServiceState services;
    ProgramFolderState folder;
    RandomState random;
    LogFileHolder log;
    // The load failures and unknown script words already told on stderr in this run.
    platform::SaidOnce said;
    InputState input;
    TaskList tasks;
};

// The current engine's core state.
inline CoreState& Core() { return CurrentScope<CoreState>::Require("core state"); }
// What the current engine has already told on stderr; null without an engine (a tool),
// which then tells every failure.
inline platform::SaidOnce* SaidErrors() {
    CoreState* core = CurrentScope<CoreState>::Get();
    return core ? &core->said : nullptr;
}
