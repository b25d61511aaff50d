#include "core/CoreState.h"

CoreState::CoreState() = default;

CoreState::~CoreState() { tasks.KillAll(); }
