/*
 * Sets the program folder at birth and kills the tasks while every member still exists.
 */
#include "core/CoreState.h"

#include "core/Paths.h"

CoreState::CoreState() { folder = ExecutableProgramFolder(); }

CoreState::~CoreState() { tasks.KillAll(); }
