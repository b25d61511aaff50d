#pragma once

#include <span>

#include "script/Opcodes.h"

// The hosts whose opcodes the data tool knows, by the names ".host" and "--host" take:
// "scene" (a script scene's opcodes) and "story" (the file stack's, then the message
// window's). Made from the hosts' opcode tables at compile time.
std::span<const OpcodeHost> EngineScriptHosts();
