#pragma once

// The file opcodes 52 to 56 that a story's file stack executes, one row each: mnemonic,
// inline operand words, the values it pops, and its handler FileOp_<mnemonic>
// (script/NovelFileMgrInfo.cpp). NovelFileMgrInfo::Step indexes the rows by code.

#include <iterator>

#include "script/Opcodes.h"

// What a file opcode's handler works on: the file stack and its top file.
struct FileOpContext;
using FileOpcodeRow = OpcodeRow<FileOpContext>;

// code, mnemonic, inline words, values popped
#define TSUZURI_FILE_OPCODES(OP) \
    OP(52, FILEJUMP, 1, 0)       \
    OP(53, FILECALL, 1, 0)       \
    OP(54, FILERET, 0, 0)        \
    OP(55, FILEJUMPS, 0, 1)      \
    OP(56, FILECALLS, 0, 1)

#define TSUZURI_FILE_DECLARE(code, name, words, pops) void FileOp_##name(FileOpContext& c);
TSUZURI_FILE_OPCODES(TSUZURI_FILE_DECLARE)
#undef TSUZURI_FILE_DECLARE

// The rows of the file opcodes, in code order.
inline constexpr FileOpcodeRow kFileOpcodes[] = {
#define TSUZURI_FILE_ROW(code, name, words, pops) {{code, #name, OpcodeForm::kInline, words, pops}, &FileOp_##name},
    TSUZURI_FILE_OPCODES(TSUZURI_FILE_ROW)
#undef TSUZURI_FILE_ROW
};
#undef TSUZURI_FILE_OPCODES

inline constexpr uint32_t kFirstFileOpcode = 52;
inline constexpr uint32_t kLastFileOpcode = 56;
static_assert(NumberedFrom(kFileOpcodes, kFirstFileOpcode) &&
              std::size(kFileOpcodes) == kLastFileOpcode - kFirstFileOpcode + 1);
