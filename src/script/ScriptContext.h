#pragma once

#include <cstddef>
#include <cstdint>

// Status of a ScriptContext.
enum ScriptStatus : int32_t {
    SCRIPT_OK = 0,
    SCRIPT_STACK_OVERFLOW = 2,   // a push onto a full stack
    SCRIPT_STACK_UNDERFLOW = 3,  // a pop from an empty stack
    SCRIPT_DIV_ERROR = 4,        // division by zero
};

// Flag bits of a ScriptContext.
inline constexpr uint32_t kScriptFlagZ = 1u << 0;
inline constexpr uint32_t kScriptFlagC = 1u << 1;
inline constexpr uint32_t kScriptFlagS = 1u << 31;

inline constexpr uint32_t kScriptRegisterCount = 16;
inline constexpr uint32_t kScriptStackDepth = 128;
// Size of a context in its stored form (saves keep it byte for byte).
inline constexpr size_t kScriptContextSize = 1136;

// One execution state of a script machine. The fields are in stored order.
struct ScriptContext {
    uint32_t limit = 0;                            // number of code words Run may start below
    uint32_t pc = 0;                               // index of the next code word
    int32_t result = 0;                            // exit or stop code read by hosts
    int32_t regs[kScriptRegisterCount] = {};       // r0 .. r15
    int32_t exprStack[kScriptStackDepth] = {};     // entry 0 at the bottom
    uint32_t callStack[kScriptStackDepth] = {};    // byte addresses to return to
    uint32_t exprCount = 0;                        // words on the expression stack, 0..128
    uint32_t callCount = 0;                        // words on the call stack, 0..128
    uint32_t dataSize = 0;                         // data-area size in words
    int32_t status = SCRIPT_OK;                    // ScriptStatus
    uint32_t flags = 0;                            // kScriptFlagZ | kScriptFlagC | kScriptFlagS
    int32_t loadMarker = 0;                        // 1 in the main context after a Load
    int32_t hi = 0;
    int32_t lo = 0;
    int32_t halt = 0;                              // 1 after a return with a bad status

    // Writes the 1136-byte stored form (32-bit little-endian fields) to out.
    void Store(uint8_t* out) const;
    // Reads the stored form from 1136 bytes. Returns 1, or 0 when a stack count was past
    // 128 (it is then cut to 128 so the context stays safe to run).
    int Restore(const uint8_t* in);
};
