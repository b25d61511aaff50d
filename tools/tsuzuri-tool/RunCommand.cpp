/*
 * Runs a code file without the rest of the engine and prints the state the machine ends in. The
 * variable table is memory owned here and lent to the script system before the load. It is
 * withdrawn both after a failed load and after the run, so no pointer to it stays behind once the
 * memory is freed.
 */
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "core/Paths.h"
#include "platform/HostPath.h"
#include "script/ScriptMachine.h"
#include "tsuzuri-tool/ScriptCommands.h"

namespace {

constexpr uint32_t kDefaultVars = 512;
constexpr uint32_t kMaxVars = 1u << 24;

int Usage(FILE* err) {
    std::fprintf(err, "usage: tsuzuri-tool run IN.bin [--vars N]\n");
    return 2;
}

}  // namespace

int RunCommand(const std::vector<std::string>& args, FILE* out, FILE* err) {
    std::string input;
    uint32_t varCount = kDefaultVars;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--vars") {
            if (i + 1 >= args.size()) return Usage(err);
            const std::string& n = args[++i];
            char* end = nullptr;
            // strtoul reports overflow through errno but does not clear it on success, so an older
            // error would look like a bad number.
            errno = 0;
            unsigned long v = std::strtoul(n.c_str(), &end, 10);
            // strtoul takes a minus sign and wraps the value, so the sign is refused by hand.
            // "12x" stops at the x and fails the end test; 16777216 passes and 16777217 does not.
            if (n.empty() || n[0] == '-' || *end != '\0' || errno != 0 || v > kMaxVars) {
                std::fprintf(err, "run: --vars wants a count from 0 to %u, not '%s'\n", kMaxVars, n.c_str());
                return 2;
            }
            varCount = static_cast<uint32_t>(v);
        } else if (input.empty()) {
            input = args[i];
        } else {
            return Usage(err);
        }
    }
    if (input.empty()) return Usage(err);

    // The file is loaded the engine's way, by name from the program folder, which is the
    // file's own folder here.
    std::error_code ec;
    // Made absolute so that a bare file name also has a parent folder to set below.
    std::filesystem::path path = std::filesystem::absolute(input, ec);
    std::string name;
    if (ec || !platform::Utf8ToCp932(path.filename().string(), name)) {
        std::fprintf(err, "run: '%s' has no Shift-JIS form\n", input.c_str());
        return 1;
    }
    SetProgramHostFolder(path.parent_path().string());

    // A count of 0 still allocates one element, so the table pointer is never null here. The
    // trailing parentheses zero the array, which the listing at the end relies on.
    std::unique_ptr<int32_t[]> vars(new (std::nothrow) int32_t[varCount == 0 ? 1 : varCount]());
    if (!vars) {
        std::fprintf(err, "run: no memory for %u variables\n", varCount);
        return 1;
    }
    // The size is in bytes: 512 variables give 2048, and the largest count gives 67108864, which
    // fits 32 bits.
    SetScriptVarTable(vars.get(), varCount * 4);

    ScriptMachine machine;
    if (!machine.Load(name)) {
        std::fprintf(err, "run: '%s' does not load as a code file (missing, wrong header or sizes)\n", input.c_str());
        SetScriptVarTable(nullptr, 0);
        return 1;
    }
    // A host without opcodes of its own: every word the machine declines passes as one word.
    ScriptContext& ctx = machine.Main();
    ctx.status = SCRIPT_OK;
    ctx.result = 0;
    ctx.halt = 0;
    // Only a fetched word of 0 ends the loop. The status is printed afterwards but not tested
    // between words.
    for (uint32_t word = machine.FetchWord(ctx); word != 0; word = machine.FetchWord(ctx)) machine.ExecOp(ctx, word);
    SetScriptVarTable(nullptr, 0);

    std::fprintf(out, "result %d\nstatus %d\nflags %d\nhi %d\nlo %d\npc %d\n", ctx.result, ctx.status,
                 static_cast<int32_t>(ctx.flags), ctx.hi, ctx.lo, static_cast<int32_t>(ctx.pc));
    for (uint32_t i = 0; i < kScriptRegisterCount; ++i) std::fprintf(out, "r%u %d\n", i, ctx.regs[i]);
    std::fprintf(out, "vars\n");
    // Variables equal to 0 are left out, so an index missing from the output below varCount means
    // 0.
    for (uint32_t i = 0; i < varCount; ++i)
        if (vars[i] != 0) std::fprintf(out, "v%u %d\n", i, vars[i]);
    return 0;
}
