#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "script/Opcodes.h"

// Lists a code file as zasm source that assembles back to the same code, data size and
// texts. With a host given, the host's opcodes are listed by their mnemonics after a
// ".host" line. Returns true, or false with a message when the bytes are not a code file.
bool DisassembleCodeFile(const uint8_t* bytes, size_t size, std::string& listing, std::string& error,
                         const OpcodeHost* host = nullptr);
