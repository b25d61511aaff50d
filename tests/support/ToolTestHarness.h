#pragma once

// Runs the data tool's commands in the test process and checks a host's opcodes through the
// assembler and the disassembler.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "script/Opcodes.h"
#include "support/TempDir.h"
#include "tsuzuri-tool/Assembler.h"
#include "tsuzuri-tool/ScriptHosts.h"
#include "tsuzuri-tool/ScriptCommands.h"

// What a tool command printed and returned.
struct ToolOutput {
    int code = 0;
    std::string out, err;
};

// Everything written to `f` from its start; closes it.
inline std::string ReadBack(FILE* f) {
    std::rewind(f);
    std::string text;
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) text.push_back(static_cast<char>(c));
    std::fclose(f);
    return text;
}

// Runs `command(args, out, err)` with both streams caught in temporary files.
template <class Command>
ToolOutput RunTool(Command command, const std::vector<std::string>& args) {
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    ToolOutput result;
    result.code = command(args, out, err);
    result.out = ReadBack(out);
    result.err = ReadBack(err);
    return result;
}

// Every opcode of `host`, numbered from 52 on in table order, assembles by its mnemonic with
// its inline operands into its number and those words.
inline void ExpectEveryOpcodeAssembles(const OpcodeHost& host) {
    for (uint32_t i = 0; i < host.opcodes.size(); ++i) {
        const OpcodeInfo& op = host.opcodes[i];
        SCOPED_TRACE(op.mnemonic);
        EXPECT_EQ(op.number, 52 + i);
        std::string source = ".host " + std::string(host.name) + "\n" + std::string(op.mnemonic);
        std::vector<uint32_t> want = {op.number};
        for (uint32_t k = 0; k < op.inlineWords; ++k) {
            source += (k ? ", " : " ") + std::to_string(k + 1);
            want.push_back(k + 1);
        }
        CodeImage image;
        std::string error;
        ASSERT_TRUE(AssembleSource(source, "s.zasm", image, error)) << error;
        EXPECT_EQ(image.code, want);
    }
}

// Assembles `source` into the file "s.bin" of `dir`, lists it with the disassembler for
// `host` (which must succeed and say nothing on stderr) and checks that the listing
// assembles back to the same bytes. Returns the listing.
inline std::string ListAndAssembleBack(const std::string& source, const std::string& host, const TempDir& dir) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(AssembleToFile(source, "s.zasm", bytes, error)) << error;
    dir.Write("s.bin", bytes);
    const ToolOutput listed = RunTool(DisasmCommand, {dir.HostPath() + "s.bin", "--host", host});
    EXPECT_EQ(listed.code, 0);
    EXPECT_EQ(listed.err, "");
    std::vector<uint8_t> again;
    EXPECT_TRUE(AssembleToFile(listed.out, "l.zasm", again, error)) << error << "\n" << listed.out;
    EXPECT_EQ(again, bytes);
    return listed.out;
}
