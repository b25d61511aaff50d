// The data tool writes and lists system scripts with the scene opcodes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "scene/SceneOpcodes.h"
#include "support/TempDir.h"
#include "tsuzuri-tool/Assembler.h"
#include "tsuzuri-tool/Disassembler.h"
#include "tsuzuri-tool/ScriptCommands.h"

namespace {

std::string ReadBack(FILE* f) {
    std::rewind(f);
    std::string text;
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) text.push_back(static_cast<char>(c));
    std::fclose(f);
    return text;
}

TEST(SceneTool, EveryOpcodeAssemblesByItsMnemonic) {
    const auto ops = SceneOpcodes();
    ASSERT_EQ(ops.size(), 74u);
    for (uint32_t i = 0; i < ops.size(); ++i) {
        const OpcodeInfo& op = ops[i];
        SCOPED_TRACE(op.mnemonic);
        EXPECT_EQ(op.number, 52 + i);
        std::string source = ".host scene\n" + std::string(op.mnemonic);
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

TEST(SceneTool, OperandsAreCheckedAndListingsAssembleBack) {
    CodeImage image;
    std::string error;
    EXPECT_FALSE(AssembleSource(".host scene\nsave 3", "s.zasm", image, error));
    EXPECT_EQ(error, "s.zasm:2: 'save' takes 2 operand(s)");
    EXPECT_FALSE(AssembleSource("playbgm", "s.zasm", image, error));  // not without .host

    const std::string source =
        ".host scene\n"
        "start: sysvalues 2, values\n"
        "       push 7\n"
        "       partstack\n"
        "       labeltext 0, 1, \"名前\", 255, 255, 255, 0\n"
        "       save 10, start\n"
        "       setresult 3\n"
        "       end\n"
        "values: .word 640, 480\n"
        "       .word 88\n";  // a word that reads as 'X', cut off by the end of the code
    TempDir dir;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(AssembleToFile(source, "s.zasm", bytes, error)) << error;
    dir.Write("s.bin", bytes);

    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    EXPECT_EQ(DisasmCommand({dir.HostPath() + "s.bin", "--host", "scene"}, out, err), 0);
    const std::string listing = ReadBack(out);
    EXPECT_EQ(ReadBack(err), "");
    EXPECT_NE(listing.find(".host scene\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("    sysvalues 2, 88"), std::string::npos) << listing;
    EXPECT_NE(listing.find("    partstack"), std::string::npos) << listing;
    EXPECT_NE(listing.find("    save 10, 0"), std::string::npos) << listing;
    EXPECT_NE(listing.find("cut off by the end of the code"), std::string::npos) << listing;

    std::vector<uint8_t> again;
    ASSERT_TRUE(AssembleToFile(listing, "l.zasm", again, error)) << error << "\n" << listing;
    EXPECT_EQ(again, bytes);

    out = std::tmpfile();
    err = std::tmpfile();
    EXPECT_EQ(DisasmCommand({dir.HostPath() + "s.bin", "--host", "nobody"}, out, err), 2);
    EXPECT_EQ(ReadBack(err), "disasm: no opcode table for host 'nobody'\n");
    ReadBack(out);
}

}  // namespace
