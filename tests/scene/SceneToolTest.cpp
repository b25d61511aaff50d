// The data tool writes and lists system scripts with the scene opcodes.
#include <gtest/gtest.h>

#include <string>

#include "support/ToolTestHarness.h"

namespace {

// The count of 74 is the run of codes from '4' (52) to '}' (125); a new opcode changes it.
TEST(SceneTool, EveryOpcodeAssemblesByItsMnemonic) {
    const OpcodeHost* host = FindHost(EngineScriptHosts(), "scene");
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(host->opcodes.size(), 74u);
    ExpectEveryOpcodeAssembles(*host);
}

TEST(SceneTool, OperandsAreCheckedAndListingsAssembleBack) {
    CodeImage image;
    std::string error;
    EXPECT_FALSE(AssembleSource(".host scene\nsave 3", "s.zasm", image, error));
    EXPECT_EQ(error, "s.zasm:2: 'save' takes 2 operand(s)");
    EXPECT_FALSE(AssembleSource("playbgm", "s.zasm", image, error));  // not without .host

    // The label "values" comes after 3 + 3 + 1 + 8 + 3 + 3 + 1 = 22 words, so its byte offset is
    // 88.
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
    const std::string listing = ListAndAssembleBack(source, "scene", dir);
    EXPECT_NE(listing.find(".host scene\n"), std::string::npos) << listing;
    // A listing has no label names: "values" comes back as the offset 88, and "start" below as 0.
    EXPECT_NE(listing.find("    sysvalues 2, 88"), std::string::npos) << listing;
    EXPECT_NE(listing.find("    partstack"), std::string::npos) << listing;
    EXPECT_NE(listing.find("    save 10, 0"), std::string::npos) << listing;
    EXPECT_NE(listing.find("cut off by the end of the code"), std::string::npos) << listing;

    // One name that does not exist and one that differs from a real host in case alone; both must
    // fail with exit code 2 and name the host as it was given.
    for (const char* host : {"nobody", "Scene"}) {
        SCOPED_TRACE(host);
        const ToolOutput unknown = RunTool(DisasmCommand, {dir.HostPath() + "s.bin", "--host", host});
        EXPECT_EQ(unknown.code, 2);
        EXPECT_EQ(unknown.err, "disasm: no opcode table for host '" + std::string(host) +
                                   "' (host names are matched exactly, case included)\n");
    }
}

}  // namespace
