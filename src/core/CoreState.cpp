/*
 * Builds and tears down the per-engine core state and resolves the free lookup functions to
 * members of whichever one is current. Without a current one SaidErrors gives null, while the
 * lookups that go through Core() stop the program.
 */
#include "core/CoreState.h"

CoreState::CoreState() = default;

CoreState::~CoreState() { tasks.KillAll(); }

AppServices& GetAppServices() { return Core().services; }

ComInitializer& GetComInitializer() { return Core().com; }

ProgramFolderKeeper& GetProgramFolderKeeper() { return Core().folder; }

RandomGenerator& GetRandomGenerator() { return Core().random; }

LogFile* GetLogFile() { return Core().log.GetInstance(); }

platform::SaidOnce* SaidErrors() {
    CoreState* core = CurrentScope<CoreState>::Get();
    return core ? &core->said : nullptr;
}

InputSystem& InputSystem::Current() { return Core().inputSystem; }

FrameInput& GetFrameInput() { return Core().input; }

TaskList& GetTaskList() { return Core().tasks; }
