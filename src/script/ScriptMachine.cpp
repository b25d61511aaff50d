#include "script/ScriptMachine.h"

#include <bit>
#include <cstring>
#include <new>

#include "archive/ArchiveFile.h"
#include "core/CoreState.h"
#include "platform/ByteReader.h"
#include "platform/ErrorLog.h"
#include "script/Opcodes.h"
#include "script/ScriptState.h"

using platform::ReadLe32;

namespace {

// The expression stack's count, never past the stack's depth (a host may have set it).
inline uint32_t ExprCount(const ScriptContext& ctx) {
    return ctx.exprCount < kScriptStackDepth ? ctx.exprCount : kScriptStackDepth;
}

inline int32_t Signed(uint32_t v) { return static_cast<int32_t>(v); }

// Why a code file's header was refused (a CodeFileCheck other than CODEFILE_OK), in words.
std::string CodeFileProblem(int check, const uint8_t* bytes, size_t size) {
    switch (check) {
        case CODEFILE_NOT_CODE:
            if (size < kCodeFileHeaderSize)
                return "damaged: " + std::to_string(size) + " bytes, shorter than the 28-byte code file header";
            return "damaged: not a code file (no QZ_ZEM_CODE_FILE at its start)";
        case CODEFILE_BAD_CODE_SIZE:
            return "damaged: a code size of " + std::to_string(ReadLe32(bytes + 16)) + " bytes, not a multiple of 4";
        case CODEFILE_PAST_END:
            return "damaged: " + std::to_string(ReadLe32(bytes + 16)) + " code bytes and " +
                   std::to_string(ReadLe32(bytes + 20)) + " string bytes run past the end of its " +
                   std::to_string(size) + " bytes";
        default:
            return "too large: a data area of " + std::to_string(ReadLe32(bytes + 24)) + " words, past the limit of " +
                   std::to_string(kMaxScriptDataWords);
    }
}

}  // namespace

int ReadCodeFileHeader(const uint8_t* bytes, size_t size, CodeFileHeader& header) {
    if (!bytes || size < kCodeFileHeaderSize || std::memcmp(bytes, kCodeFileMagic, sizeof kCodeFileMagic) != 0)
        return CODEFILE_NOT_CODE;
    CodeFileHeader h;
    h.codeBytes = ReadLe32(bytes + 16);
    h.stringBytes = ReadLe32(bytes + 20);
    h.dataWords = ReadLe32(bytes + 24);
    if (h.codeBytes % 4 != 0) return CODEFILE_BAD_CODE_SIZE;
    if (uint64_t{kCodeFileHeaderSize} + h.codeBytes + h.stringBytes > size) return CODEFILE_PAST_END;
    if (h.dataWords > kMaxScriptDataWords) return CODEFILE_DATA_TOO_LARGE;
    header = h;
    return CODEFILE_OK;
}

void SetScriptVarTable(int32_t* table, uint32_t byteSize) {
    Scripts().hostVars = table;
    Scripts().hostVarBytes = table ? byteSize : 0;
}

ScriptMachine::ScriptMachine() = default;

ScriptMachine::~ScriptMachine() {
    Unload();
    strings_.Clear();
}

void ScriptMachine::ResetMain() { ResetContext(main_); }

void ScriptMachine::ResetContext(ScriptContext& ctx) {
    ctx.pc = 0;
    ctx.exprCount = 0;
    ctx.callCount = 0;
    for (int32_t& r : ctx.regs) r = 0;
}

void ScriptMachine::ClearContext(ScriptContext& ctx) { ctx.limit = 0; }

void ScriptMachine::Unload() {
    ClearContext(main_);
    name_.clear();
    code_.reset();
    codeWords_ = 0;
    data_.reset();
    dataWords_ = 0;
    strings_.Clear();
}

void ScriptMachine::ReportUnknownWord(const ScriptContext& ctx, uint32_t word, const char* host) const {
    if (CoreOpcode(word)) return;
    const std::string shown = name_.empty() ? "(not loaded from a file)" : platform::LogText(name_);
    const uint32_t offset = ctx.pc > 0 ? (ctx.pc - 1) * 4 : 0;
    platform::LogErrorOnce(SaidErrors(), std::string("word") + '\0' + name_ + '\0' + std::to_string(word),
                           "script %s: word %u (0x%08x) at code offset %u is no core or %s opcode; it passes as one "
                           "word",
                           shown.c_str(), word, word, offset, host);
}

int ScriptMachine::Load(const std::string& name) {
    Unload();
    ArchiveFile file;
    const uint8_t* bytes = file.Load(name);
    if (!bytes) {
        ReportLoadFailure("script", name, file);
        return 0;
    }
    std::string why;
    if (LoadImage(bytes, file.GetSize(), why) != 1) {
        ReportLoadFailure("script", name, file, why);
        return 0;
    }
    name_ = name;
    return 1;
}

int ScriptMachine::LoadImage(const uint8_t* bytes, size_t size, std::string& why) {
    CodeFileHeader header;
    const int check = ReadCodeFileHeader(bytes, size, header);
    if (check != CODEFILE_OK) {
        why = CodeFileProblem(check, bytes, size);
        return 0;
    }
    const uint32_t codeBytes = header.codeBytes;
    const uint32_t stringBytes = header.stringBytes;
    const uint32_t dataWords = header.dataWords;
    if (dataWords > dataLimit_) {
        why = "too large: a data area of " + std::to_string(dataWords) + " words, past the " +
              std::to_string(dataLimit_) + " left to it";
        return 0;
    }

    // Everything that can fail comes first, so a failed load leaves the machine empty.
    const uint32_t words = codeBytes / 4;
    std::unique_ptr<uint32_t[]> code;
    if (words != 0) {
        code.reset(new (std::nothrow) uint32_t[words]);
        if (!code) {
            why = "too large: no memory for its " + std::to_string(words) + " code words";
            return 0;
        }
    }
    if (dataWords != 0 && !AllocData(dataWords)) {
        why = "too large: no memory for its data area of " + std::to_string(dataWords) + " words";
        return 0;
    }

    ResetContext(main_);
    main_.limit = words;
    const uint8_t* src = bytes + kCodeFileHeaderSize;
    for (uint32_t i = 0; i < words; ++i) code[i] = ReadLe32(src + 4 * i);
    code_ = std::move(code);
    codeWords_ = words;
    main_.loadMarker = 1;
    if (stringBytes != 0) strings_.Parse(src + codeBytes, stringBytes);
    main_.dataSize = dataWords;
    return 1;
}

int ScriptMachine::InitFrom(ScriptContext& dst, const ScriptContext& src) {
    ClearContext(dst);
    dst.limit = src.limit;
    dst.dataSize = src.dataSize;
    dst.loadMarker = 0;
    return 1;
}

int ScriptMachine::InitMainFrom(const ScriptContext& src) { return InitFrom(main_, src); }

int ScriptMachine::InitFromMain(ScriptContext& dst) { return InitFrom(dst, main_); }

int ScriptMachine::ExecOp(ScriptContext& ctx, uint32_t opcode) { return Exec(ctx, opcode); }

// Forced inline: out of line, every operand travels through memory, which costs more than
// the decoding itself in the dispatch loop.
template <OpcodeForm Form>
[[gnu::always_inline]] inline bool ScriptMachine::Decode(ScriptContext& ctx, uint32_t& pc, uint32_t*& a, uint32_t& av,
                                                         uint32_t*& b, uint32_t& bv) {
    static_assert(Form == OpcodeForm::kOne || Form == OpcodeForm::kTwo);
    const uint32_t descriptor = FetchAt(pc);
    a = OperandAt(ctx, descriptor, pc);
    if constexpr (Form == OpcodeForm::kTwo) {
        b = OperandAt(ctx, descriptor >> 16, pc);
        if (!b || (descriptor & 0xFFFF) == kOperandImmediate) return false;
        bv = *b;
    }
    if (!a) return false;
    av = *a;
    return true;
}

inline int ScriptMachine::Exec(ScriptContext& ctx, uint32_t opcode) {
    if (!CoreOpcode(opcode)) return 0;
    const auto op = static_cast<ScriptOpcode>(opcode);

    // The counter stays in a local while the operands are read; every exit stores it back.
    uint32_t pc = ctx.pc;
    uint32_t* a = nullptr;
    uint32_t* b = nullptr;
    uint32_t av = 0, bv = 0;
    const uint32_t n = ExprCount(ctx);
    int32_t* const stack = ctx.exprStack;

    // Each case first takes its operands as its row in the opcode table says: descriptor
    // opcodes consume every operand word before anything is tested, then skip when A is
    // unusable (or, with two operands, B is, or A is an immediate); stack operators with
    // too few words set status 3 and decline.
#define OPERANDS(OP)                                                                 \
    if (!Decode<CoreRow(ScriptOpcode::OP).form>(ctx, pc, a, av, b, bv)) {             \
        ctx.pc = pc;                                                                 \
        return 1;                                                                    \
    }
#define STACK(OP)                                      \
    if (n < CoreRow(ScriptOpcode::OP).stackValues) {   \
        ctx.status = SCRIPT_STACK_UNDERFLOW;           \
        return 0;                                      \
    }

    // For the stack operators: top, second, and where a two-word result goes.
    auto top = [&]() { return static_cast<uint32_t>(stack[n - 1]); };
    auto second = [&]() { return static_cast<uint32_t>(stack[n - 2]); };
    auto binary = [&](uint32_t v) {
        stack[n - 2] = static_cast<int32_t>(v);
        ctx.exprCount = n - 1;
    };
    auto jump = [&](bool taken) {
        if (taken) pc = av / 4;
    };
    // A call pushes before it jumps; with a full call stack the jump still happens.
    auto call = [&](bool taken) {
        if (!taken) return;
        PushC(ctx, pc * 4);
        pc = av / 4;
    };

    switch (op) {
        case ScriptOpcode::RET: {
            const uint32_t address = PopC(ctx);
            if (ctx.status == SCRIPT_OK) {
                pc = address / 4;
            } else {
                ctx.status = SCRIPT_OK;
                ctx.halt = 1;
            }
            break;
        }
        case ScriptOpcode::SETRESULT: {
            OPERANDS(SETRESULT)
            ctx.result = Signed(av);
            break;
        }
        case ScriptOpcode::JMP: {
            OPERANDS(JMP)
            pc = av / 4;
            break;
        }
        case ScriptOpcode::JZ: {
            OPERANDS(JZ)
            jump((ctx.flags & kScriptFlagZ) != 0);
            break;
        }
        case ScriptOpcode::JNZ: {
            OPERANDS(JNZ)
            jump((ctx.flags & kScriptFlagZ) == 0);
            break;
        }
        case ScriptOpcode::JC: {
            OPERANDS(JC)
            jump((ctx.flags & kScriptFlagC) != 0);
            break;
        }
        case ScriptOpcode::JNC: {
            OPERANDS(JNC)
            jump((ctx.flags & kScriptFlagC) == 0);
            break;
        }
        case ScriptOpcode::JNS: {
            OPERANDS(JNS)
            jump((ctx.flags & kScriptFlagS) == 0);
            break;
        }
        case ScriptOpcode::JS: {
            OPERANDS(JS)
            jump((ctx.flags & kScriptFlagS) != 0);
            break;
        }
        case ScriptOpcode::CALL: {
            OPERANDS(CALL)
            call(true);
            break;
        }
        case ScriptOpcode::CALLZ: {
            OPERANDS(CALLZ)
            call((ctx.flags & kScriptFlagZ) != 0);
            break;
        }
        case ScriptOpcode::CALLNZ: {
            OPERANDS(CALLNZ)
            call((ctx.flags & kScriptFlagZ) == 0);
            break;
        }
        case ScriptOpcode::CALLC: {
            OPERANDS(CALLC)
            call((ctx.flags & kScriptFlagC) != 0);
            break;
        }
        case ScriptOpcode::CALLNC: {
            OPERANDS(CALLNC)
            call((ctx.flags & kScriptFlagC) == 0);
            break;
        }
        case ScriptOpcode::CALLNS: {
            OPERANDS(CALLNS)
            call((ctx.flags & kScriptFlagS) == 0);
            break;
        }
        case ScriptOpcode::CALLS: {
            OPERANDS(CALLS)
            call((ctx.flags & kScriptFlagS) != 0);
            break;
        }
        case ScriptOpcode::MOV: {
            OPERANDS(MOV)
            *a = bv;
            break;
        }
        case ScriptOpcode::ADD: {
            OPERANDS(ADD)
            const uint32_t sum = av + bv;
            *a = sum;
            // C tells whether the exact (unbounded) sum is 0 or negative.
            const int64_t exact = int64_t{Signed(av)} + int64_t{Signed(bv)};
            Flags(ctx, sum, exact <= 0 ? kScriptFlagC : 0);
            break;
        }
        case ScriptOpcode::SUB: {
            OPERANDS(SUB)
            *a = av - bv;
            break;
        }
        case ScriptOpcode::MUL: {
            OPERANDS(MUL)
            const int64_t product = int64_t{Signed(av)} * int64_t{Signed(bv)};
            ctx.hi = static_cast<int32_t>(static_cast<uint64_t>(product) >> 32);
            ctx.lo = static_cast<int32_t>(static_cast<uint32_t>(product));
            break;
        }
        case ScriptOpcode::DIV: {
            OPERANDS(DIV)
            if (Signed(bv) == 0) {
                ctx.status = SCRIPT_DIV_ERROR;
            } else if (Signed(av) == INT32_MIN && Signed(bv) == -1) {
                ctx.hi = INT32_MIN;  // the quotient wraps
                ctx.lo = 0;
            } else {
                ctx.hi = Signed(av) / Signed(bv);
                ctx.lo = Signed(av) % Signed(bv);
            }
            break;
        }
        case ScriptOpcode::AND: {
            OPERANDS(AND)
            *a = av & bv;
            break;
        }
        case ScriptOpcode::OR: {
            OPERANDS(OR)
            *a = av | bv;
            break;
        }
        case ScriptOpcode::XOR: {
            OPERANDS(XOR)
            *a = av ^ bv;
            break;
        }
        case ScriptOpcode::NEG: {
            OPERANDS(NEG)
            *a = 0u - av;
            break;
        }
        case ScriptOpcode::NOT: {
            OPERANDS(NOT)
            *a = ~av;
            break;
        }
        case ScriptOpcode::CMP: {
            OPERANDS(CMP)
            Flags(ctx, av - bv, av < bv ? kScriptFlagC : 0);
            break;
        }
        case ScriptOpcode::SHL: {
            OPERANDS(SHL)
            *a = av << (bv & 31);
            break;
        }
        case ScriptOpcode::SHR: {
            OPERANDS(SHR)
            *a = av >> (bv & 31);
            break;
        }
        case ScriptOpcode::SAR: {
            OPERANDS(SAR)
            *a = static_cast<uint32_t>(Signed(av) >> (bv & 31));
            break;
        }
        case ScriptOpcode::ROL: {
            OPERANDS(ROL)
            *a = std::rotl(av, static_cast<int>(bv & 31));
            break;
        }
        case ScriptOpcode::ROR: {
            OPERANDS(ROR)
            *a = std::rotr(av, static_cast<int>(bv & 31));
            break;
        }
        case ScriptOpcode::PUSH: {
            OPERANDS(PUSH)
            PushE(ctx, Signed(av));
            break;
        }
        case ScriptOpcode::POP: {
            OPERANDS(POP)
            const int32_t v = PopE(ctx);
            if (ctx.status == SCRIPT_OK) *a = static_cast<uint32_t>(v);
            break;
        }
        case ScriptOpcode::EADD: {
            STACK(EADD)
            binary(second() + top());
            break;
        }
        case ScriptOpcode::ESUB: {
            STACK(ESUB)
            binary(second() - top());
            break;
        }
        case ScriptOpcode::EMUL: {
            STACK(EMUL)
            binary(second() * top());
            break;
        }
        // Division by zero reports like DIV; the divisor is still taken off.
        case ScriptOpcode::EDIV: {
            STACK(EDIV)
            if (top() == 0) ctx.status = SCRIPT_DIV_ERROR;
            binary(top() == 0 ? second() : second() / top());
            break;
        }
        case ScriptOpcode::EMOD: {
            STACK(EMOD)
            if (top() == 0) ctx.status = SCRIPT_DIV_ERROR;
            binary(top() == 0 ? second() : second() % top());
            break;
        }
        case ScriptOpcode::EAND: {
            STACK(EAND)
            binary(second() & top());
            break;
        }
        case ScriptOpcode::EOR: {
            STACK(EOR)
            binary(second() | top());
            break;
        }
        case ScriptOpcode::EXOR: {
            STACK(EXOR)
            binary(second() ^ top());
            break;
        }
        case ScriptOpcode::ENEG: {
            STACK(ENEG)
            stack[n - 1] = static_cast<int32_t>(0u - top());
            break;
        }
        case ScriptOpcode::ENOT: {
            STACK(ENOT)
            stack[n - 1] = static_cast<int32_t>(~top());
            break;
        }
        case ScriptOpcode::ELNOT: {
            STACK(ELNOT)
            stack[n - 1] = top() == 0 ? 1 : 0;
            break;
        }
        case ScriptOpcode::EEQ: {
            STACK(EEQ)
            binary(second() == top());
            break;
        }
        case ScriptOpcode::ENE: {
            STACK(ENE)
            binary(second() != top());
            break;
        }
        case ScriptOpcode::EGT: {
            STACK(EGT)
            binary(stack[n - 2] > stack[n - 1]);
            break;
        }
        case ScriptOpcode::EGE: {
            STACK(EGE)
            binary(stack[n - 2] >= stack[n - 1]);
            break;
        }
        case ScriptOpcode::ELE: {
            STACK(ELE)
            binary(stack[n - 2] <= stack[n - 1]);
            break;
        }
        case ScriptOpcode::ELT: {
            STACK(ELT)
            binary(stack[n - 2] < stack[n - 1]);
            break;
        }
    }
#undef OPERANDS
#undef STACK
    ctx.pc = pc;
    return 1;
}

void ScriptMachine::RunLoop(ScriptContext& ctx) {
    uint32_t word = Fetch(ctx);
    while (word != 0 && ctx.halt == 0) {
        Exec(ctx, word);
        word = Fetch(ctx);
    }
}

int ScriptMachine::Run(ScriptContext& ctx, int32_t* result) {
    if (!code_ || ctx.pc >= ctx.limit) return 0;
    ctx.status = SCRIPT_OK;
    ctx.result = 0;
    ctx.halt = 0;
    RunLoop(ctx);
    if (result) *result = ctx.result;
    return ctx.status;
}

int ScriptMachine::RunMain(int32_t* result) { return Run(main_, result); }

int ScriptMachine::CallWithArgs(uint32_t address, int32_t* result, const int32_t* args, int n) {
    ScriptContext ctx;
    InitFromMain(ctx);
    SetPC(ctx, address);
    if (args && n > 0) {
        const int count = n < static_cast<int>(kScriptRegisterCount) ? n : static_cast<int>(kScriptRegisterCount);
        for (int i = 0; i < count; ++i) ctx.regs[i] = args[i];
    }
    return Run(ctx, result);
}

int ScriptMachine::Call(uint32_t address, int32_t* result, const int32_t* regs16) {
    return CallWithArgs(address, result, regs16, static_cast<int>(kScriptRegisterCount));
}

void ScriptMachine::SetPC(ScriptContext& ctx, uint32_t address) { ctx.pc = address / 4; }

void ScriptMachine::SetMainPC(uint32_t address) { SetPC(main_, address); }

void ScriptMachine::CallSub(ScriptContext& ctx, uint32_t address) {
    PushCall(ctx, ctx.pc * 4);
    SetPC(ctx, address);
}

void ScriptMachine::SetReg(ScriptContext& ctx, uint32_t i, int32_t v) {
    if ((i & 0xFF) < kScriptRegisterCount) ctx.regs[i & 0xFF] = v;
}

int32_t ScriptMachine::GetReg(const ScriptContext& ctx, uint32_t i) {
    return (i & 0xFF) < kScriptRegisterCount ? ctx.regs[i & 0xFF] : 0;
}

void ScriptMachine::SetMainReg(uint32_t i, int32_t v) { SetReg(main_, i, v); }

int32_t ScriptMachine::GetMainReg(uint32_t i) { return GetReg(main_, i); }

uint32_t* ScriptMachine::CodePtr(uint32_t address) { return CodeCell(address); }

inline uint32_t* ScriptMachine::CodeCell(uint32_t address) {
    const uint32_t word = address / 4;
    return word < codeWords_ ? &code_[word] : nullptr;
}

const uint32_t* ScriptMachine::CodeSpan(uint32_t address, uint32_t words) const {
    const uint32_t first = address / 4;
    if (first > codeWords_ || words > codeWords_ - first) return nullptr;
    return code_.get() + first;
}

void ScriptMachine::DecodeOperands(ScriptContext& ctx, uint32_t descriptor, uint32_t** a, uint32_t** b) {
    if (a) *a = OperandPtr(ctx, descriptor);
    if (b) *b = OperandPtr(ctx, descriptor >> 16);
}

void ScriptMachine::PushExpr(ScriptContext& ctx, int32_t v) { PushE(ctx, v); }

inline void ScriptMachine::PushE(ScriptContext& ctx, int32_t v) {
    if (ctx.exprCount >= kScriptStackDepth) {
        ctx.status = SCRIPT_STACK_OVERFLOW;
        return;
    }
    ctx.exprStack[ctx.exprCount++] = v;
}

int32_t ScriptMachine::PopExpr(ScriptContext& ctx) { return PopE(ctx); }

inline int32_t ScriptMachine::PopE(ScriptContext& ctx) {
    const uint32_t n = ExprCount(ctx);
    if (n == 0) {
        ctx.status = SCRIPT_STACK_UNDERFLOW;
        return 0;
    }
    ctx.exprCount = n - 1;
    return ctx.exprStack[n - 1];
}

void ScriptMachine::PushCall(ScriptContext& ctx, uint32_t v) { PushC(ctx, v); }

inline void ScriptMachine::PushC(ScriptContext& ctx, uint32_t v) {
    if (ctx.callCount >= kScriptStackDepth) {
        ctx.status = SCRIPT_STACK_OVERFLOW;
        return;
    }
    ctx.callStack[ctx.callCount++] = v;
}

uint32_t ScriptMachine::PopCall(ScriptContext& ctx) { return PopC(ctx); }

inline uint32_t ScriptMachine::PopC(ScriptContext& ctx) {
    const uint32_t n = ctx.callCount < kScriptStackDepth ? ctx.callCount : kScriptStackDepth;
    if (n == 0) {
        ctx.status = SCRIPT_STACK_UNDERFLOW;
        return 0;
    }
    ctx.callCount = n - 1;
    return ctx.callStack[n - 1];
}

uint32_t ScriptMachine::PeekWord(const ScriptContext& ctx) { return ctx.pc < codeWords_ ? code_[ctx.pc] : 0; }

inline uint32_t ScriptMachine::Fetch(ScriptContext& ctx) { return FetchAt(ctx.pc); }

inline uint32_t ScriptMachine::FetchAt(uint32_t& pc) {
    // Past the code's end every fetch gives 0, which ends a run, and the counter stays.
    if (pc >= codeWords_) return 0;
    return code_[pc++];
}

void ScriptMachine::SetFlags(ScriptContext& ctx, uint32_t value, uint32_t carry) { Flags(ctx, value, carry); }

inline void ScriptMachine::Flags(ScriptContext& ctx, uint32_t value, uint32_t carry) {
    ctx.flags = (value & kScriptFlagS) | carry | (value == 0 ? kScriptFlagZ : 0);
}

uint32_t* ScriptMachine::OperandPtr(ScriptContext& ctx, uint32_t type) {
    uint32_t pc = ctx.pc;
    uint32_t* cell = OperandAt(ctx, type, pc);
    ctx.pc = pc;
    return cell;
}

inline uint32_t* ScriptMachine::OperandAt(ScriptContext& ctx, uint32_t type, uint32_t& pc) {
    type &= 0xFFFF;
    // Registers and immediates first: they are most of what scripts use.
    if (type - kOperandReg0 < kScriptRegisterCount) return reinterpret_cast<uint32_t*>(&ctx.regs[type - kOperandReg0]);
    if (type == kOperandImmediate) return pc < codeWords_ ? &code_[pc++] : nullptr;
    if (type == kOperandNone) return nullptr;
    if (type < kOperandCode) return CodeCell(static_cast<uint32_t>(ctx.regs[type - kOperandRegCode0]));
    // An extra word past the code's end is missing, not a 0 that names cell 0.
    if ((type == kOperandCode || type == kOperandHostVar || type == kOperandData) && pc >= codeWords_)
        return nullptr;
    switch (type) {
        case kOperandCode: return CodeCell(FetchAt(pc));
        case kOperandHostVar: {
            const uint32_t index = FetchAt(pc);
            const ScriptState& state = Scripts();
            if (!state.hostVars || index >= state.hostVarBytes / 4) return nullptr;
            return reinterpret_cast<uint32_t*>(&state.hostVars[index]);
        }
        case kOperandData: {
            const uint32_t word = FetchAt(pc) / 4;
            if (!data_ || word >= dataWords_) return nullptr;
            return reinterpret_cast<uint32_t*>(&data_[word]);
        }
        case kOperandHi: return reinterpret_cast<uint32_t*>(&ctx.hi);
        case kOperandLo: return reinterpret_cast<uint32_t*>(&ctx.lo);
        default: return nullptr;
    }
}

const std::string& ScriptMachine::GetString(int32_t i) const { return strings_.GetAt(i); }

int ScriptMachine::AllocData(uint32_t words) {
    data_.reset();
    dataWords_ = 0;
    if (words == 0 || words > dataLimit_) return words == 0;
    data_.reset(new (std::nothrow) int32_t[words]());
    if (!data_) return 0;
    dataWords_ = words;
    return 1;
}
