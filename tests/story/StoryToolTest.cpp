// The data tool writes and lists story scripts with the file and story opcodes.
#include <gtest/gtest.h>

#include <string>

#include "support/ToolTestHarness.h"

namespace {

TEST(StoryTool, EveryOpcodeAssemblesByItsMnemonic) {
    const OpcodeHost* host = FindHost(EngineScriptHosts(), "story");
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(host->opcodes.size(), 78u);  // the file opcodes 52 to 56, then the story's
    ExpectEveryOpcodeAssembles(*host);
}

TEST(StoryTool, ListingsAssembleBack) {
    // The operands cover a label, Japanese strings and lists from none, as in end, to eleven, as
    // in choicepic.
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
    const std::string listing = ListAndAssembleBack(source, "story", dir);
    EXPECT_NE(listing.find("    clamp 0, 3"), std::string::npos) << listing;
    // start stands before the first instruction, so the label operand is listed as address 0.
    EXPECT_NE(listing.find("    jread 4, 0"), std::string::npos) << listing;
}

}  // namespace
