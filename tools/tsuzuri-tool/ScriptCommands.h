#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The data tool's script commands, with their streams passed in. `args` are the arguments
// after the command name; each returns the process exit code (2 for a bad command line).

// asm IN.zasm OUT.bin: assembles a source file into a code file.
int AsmCommand(const std::vector<std::string>& args, FILE* err);
// disasm IN.bin [--host NAME]: prints the code file as zasm source, with the mnemonics of
// a host's opcodes when one is named.
int DisasmCommand(const std::vector<std::string>& args, FILE* out, FILE* err);
// run IN.bin [--vars N]: runs the code file with the core opcodes only until a code word 0
// and prints the machine's state; 1 when the file does not load.
int RunCommand(const std::vector<std::string>& args, FILE* out, FILE* err);

namespace scripttool {
// Reads a whole host file; false when it cannot be read.
bool ReadHostFile(const std::string& path, std::vector<uint8_t>& bytes);
}  // namespace scripttool
