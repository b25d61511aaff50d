// A code file loaded and run through the core host: every fetched word is offered to the
// machine, for a bounded number of words, with a host variable table bound.
#include "script/ScriptMachine.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    fuzz::WriteFile("t.bin", data, size);
    ScriptMachine machine;
    if (machine.Load("t.bin") != 1) return 0;
    int32_t vars[64] = {};
    SetScriptVarTable(vars, sizeof vars);
    ScriptContext& ctx = machine.Main();
    int runs = 0;
    for (int words = 0; words < 20000 && runs < 4; ++words) {
        const uint32_t w = machine.FetchWord(ctx);
        if (w == 0) {
            // The next frame of a host: status, result and halt cleared.
            ++runs;
            ctx.status = SCRIPT_OK;
            ctx.result = 0;
            ctx.halt = 0;
            continue;
        }
        machine.ExecOp(ctx, w);
    }
    SetScriptVarTable(nullptr, 0);
    return 0;
}
