#pragma once

#include <span>

#include "script/Opcodes.h"

// The rows of the 74 scene opcodes '4' (52) to '}' (125) in number order: mnemonic,
// inline operand words and the values each pops.
std::span<const OpcodeInfo> SceneOpcodes();
// Makes the rows known to the data tool as host "scene".
void RegisterSceneOpcodes();
