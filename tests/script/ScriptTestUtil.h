#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "script/ScriptMachine.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"
#include "tsuzuri-tool/Assembler.h"

// A machine with one assembled program loaded from its own temporary program folder.
class LoadedScript {
public:
    // Assembles `source` (failing the test on an error) and loads it as "t.bin".
    explicit LoadedScript(const std::string& source) : folder_(dir_) {
        std::vector<uint8_t> bytes;
        std::string error;
        ok_ = AssembleToFile(source, "t.zasm", bytes, error);
        EXPECT_TRUE(ok_) << error;
        dir_.Write("t.bin", bytes);
        if (ok_) ok_ = machine.Load("t.bin") == 1;
        EXPECT_TRUE(ok_) << "the assembled program did not load";
    }
    bool ok() const { return ok_; }

    // One run the way the hosts do it: status, result and halt cleared, then every word
    // offered to ExecOp until a code word 0.
    void HostRun() {
        ScriptContext& ctx = machine.Main();
        ctx.status = SCRIPT_OK;
        ctx.result = 0;
        ctx.halt = 0;
        for (uint32_t w = machine.FetchWord(ctx); w != 0; w = machine.FetchWord(ctx)) machine.ExecOp(ctx, w);
    }

    ScriptMachine machine;

private:
    TempDir dir_;
    ScopedProgramFolder folder_;
    bool ok_ = false;
};
