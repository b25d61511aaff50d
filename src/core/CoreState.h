#pragma once

// What the core keeps once per engine: the application services, the program's use of the
// component runtime, the program folder, the random generator, the log with what was
// already told on stderr, the input system with the frame's input state, and the task
// list. The engine object owns one; Core() is the current one, and the core's lookups
// (GetTaskList(), GetFrameInput(), ...) find their objects in it.

#include "core/AppFrame.h"
#include "core/AppServices.h"
#include "core/CurrentScope.h"
#include "core/Helpers.h"
#include "core/InputDevices.h"
#include "core/LogFile.h"
#include "core/Paths.h"
#include "core/TaskList.h"
#include "platform/ErrorLog.h"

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
    AppServices services;
    ComInitializer com;
    ProgramFolderKeeper folder;
    RandomGenerator random;
    LogFileHolder log;
    // The load failures and unknown script words already told on stderr in this run.
    platform::SaidOnce said;
    InputSystem inputSystem;
    FrameInput input;
    TaskList tasks;
};

// The current engine's core state.
inline CoreState& Core() { return CurrentScope<CoreState>::Require("core state"); }
