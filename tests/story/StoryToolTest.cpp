// The data tool writes and lists story scripts with the file and story opcodes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "story/AVGMessageWindow.h"
#include "support/TempDir.h"
#include "tsuzuri-tool/Assembler.h"
#include "tsuzuri-tool/ScriptCommands.h"

namespace {

std::string ReadBack(FILE* f) {
    std::rewind(f);
    std::string text;
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) text.push_back(static_cast<char>(c));
    std::fclose(f);
    return text;
}

TEST(StoryTool, EveryOpcodeAssemblesByItsMnemonic) {
    const auto ops = StoryOpcodes();
    ASSERT_EQ(ops.size(), 78u);
    for (uint32_t i = 0; i < ops.size(); ++i) {
        const OpcodeInfo& op = ops[i];
        SCOPED_TRACE(op.mnemonic);
        EXPECT_EQ(op.number, 52 + i);
        std::string source = ".host story\n" + std::string(op.mnemonic);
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

TEST(StoryTool, ListingsAssembleBack) {
    const std::string source =
        ".host story\n"
        "start: allow 3\n"
        "       vline \"こんにちは\", \"名前\", 7\n"
        "       push 5\n"
        "       clamp 0, 3\n"
        "       choicepic start, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10\n"
        "       jread 4, start\n"
        "       setresult 7\n"
        "       end\n";
    TempDir dir;
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(AssembleToFile(source, "s.zasm", bytes, error)) << error;
    dir.Write("s.bin", bytes);
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    EXPECT_EQ(DisasmCommand({dir.HostPath() + "s.bin", "--host", "story"}, out, err), 0);
    const std::string listing = ReadBack(out);
    EXPECT_EQ(ReadBack(err), "");
    EXPECT_NE(listing.find("    clamp 0, 3"), std::string::npos) << listing;
    EXPECT_NE(listing.find("    jread 4, 0"), std::string::npos) << listing;
    std::vector<uint8_t> again;
    ASSERT_TRUE(AssembleToFile(listing, "l.zasm", again, error)) << error << "\n" << listing;
    EXPECT_EQ(again, bytes);
}

}  // namespace
