#include "script/ScriptMachine.h"

#include <bit>
#include <cstring>
#include <new>

#include "archive/ArchiveFile.h"
#include "script/Opcodes.h"

namespace {

int32_t* g_hostVars = nullptr;
uint32_t g_hostVarBytes = 0;

constexpr char kMagic[16] = {'Q', 'Z', '_', 'Z', 'E', 'M', '_', 'C', 'O', 'D', 'E', '_', 'F', 'I', 'L', 'E'};

uint32_t ReadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The expression stack's count, never past the stack's depth (a host may have set it).
inline uint32_t ExprCount(const ScriptContext& ctx) {
    return ctx.exprCount < kScriptStackDepth ? ctx.exprCount : kScriptStackDepth;
}

inline bool TestCondition(ScriptOpcode op, uint32_t flags) {
    switch (op) {
        case ScriptOpcode::JZ:
        case ScriptOpcode::CALLZ: return (flags & kScriptFlagZ) != 0;
        case ScriptOpcode::JNZ:
        case ScriptOpcode::CALLNZ: return (flags & kScriptFlagZ) == 0;
        case ScriptOpcode::JC:
        case ScriptOpcode::CALLC: return (flags & kScriptFlagC) != 0;
        case ScriptOpcode::JNC:
        case ScriptOpcode::CALLNC: return (flags & kScriptFlagC) == 0;
        case ScriptOpcode::JNS:
        case ScriptOpcode::CALLNS: return (flags & kScriptFlagS) == 0;
        case ScriptOpcode::JS:
        case ScriptOpcode::CALLS: return (flags & kScriptFlagS) != 0;
        default: return true;
    }
}

}  // namespace

void SetScriptVarTable(int32_t* table, uint32_t byteSize) {
    g_hostVars = table;
    g_hostVarBytes = table ? byteSize : 0;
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
    code_.reset();
    codeWords_ = 0;
    data_.reset();
    dataWords_ = 0;
    strings_.Clear();
}

int ScriptMachine::Load(const std::string& name) {
    Unload();
    ArchiveFile file;
    const uint8_t* bytes = file.Load(name);
    if (!bytes) return 0;
    return LoadImage(bytes, file.GetSize());
}

int ScriptMachine::LoadImage(const uint8_t* bytes, size_t size) {
    if (size < kCodeFileHeaderSize || std::memcmp(bytes, kMagic, sizeof kMagic) != 0) return 0;
    const uint32_t codeBytes = ReadLe32(bytes + 16);
    const uint32_t stringBytes = ReadLe32(bytes + 20);
    const uint32_t dataWords = ReadLe32(bytes + 24);
    if (codeBytes % 4 != 0) return 0;
    if (uint64_t{kCodeFileHeaderSize} + codeBytes + stringBytes > size) return 0;
    if (dataWords > kMaxScriptDataWords) return 0;

    // Everything that can fail comes first, so a failed load leaves the machine empty.
    const uint32_t words = codeBytes / 4;
    std::unique_ptr<uint32_t[]> code;
    if (words != 0) {
        code.reset(new (std::nothrow) uint32_t[words]);
        if (!code) return 0;
    }
    if (dataWords != 0 && !AllocData(dataWords)) return 0;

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

int ScriptMachine::ExecOp(ScriptContext& ctx, uint32_t opcode) {
    const OpcodeInfo* info = CoreOpcode(opcode);
    if (!info) return 0;
    const auto op = static_cast<ScriptOpcode>(opcode);

    if (info->form == OpcodeForm::kNone) {  // RET
        uint32_t address = PopCall(ctx);
        if (ctx.status == SCRIPT_OK) {
            ctx.pc = address / 4;
        } else {
            ctx.status = SCRIPT_OK;
            ctx.halt = 1;
        }
        return 1;
    }

    if (info->form == OpcodeForm::kStack) {
        uint32_t n = ExprCount(ctx);
        if (n < info->stackValues) {
            ctx.status = SCRIPT_STACK_UNDERFLOW;
            return 0;
        }
        int32_t* s = ctx.exprStack;
        if (info->stackValues == 1) {
            uint32_t top = static_cast<uint32_t>(s[n - 1]);
            switch (op) {
                case ScriptOpcode::ENEG: top = 0u - top; break;
                case ScriptOpcode::ENOT: top = ~top; break;
                default: top = top == 0 ? 1 : 0; break;  // ELNOT
            }
            s[n - 1] = static_cast<int32_t>(top);
            return 1;
        }
        const uint32_t top = static_cast<uint32_t>(s[n - 1]);
        const uint32_t second = static_cast<uint32_t>(s[n - 2]);
        const int32_t topS = s[n - 1];
        const int32_t secondS = s[n - 2];
        uint32_t out = second;
        switch (op) {
            case ScriptOpcode::EADD: out = second + top; break;
            case ScriptOpcode::ESUB: out = second - top; break;
            case ScriptOpcode::EMUL: out = second * top; break;
            case ScriptOpcode::EDIV:
            case ScriptOpcode::EMOD:
                // Division by zero reports like DIV; the divisor is still taken off.
                if (top == 0) {
                    ctx.status = SCRIPT_DIV_ERROR;
                } else {
                    out = op == ScriptOpcode::EDIV ? second / top : second % top;
                }
                break;
            case ScriptOpcode::EAND: out = second & top; break;
            case ScriptOpcode::EOR: out = second | top; break;
            case ScriptOpcode::EXOR: out = second ^ top; break;
            case ScriptOpcode::EEQ: out = second == top; break;
            case ScriptOpcode::ENE: out = second != top; break;
            case ScriptOpcode::EGT: out = secondS > topS; break;
            case ScriptOpcode::EGE: out = secondS >= topS; break;
            case ScriptOpcode::ELE: out = secondS <= topS; break;
            default: out = secondS < topS; break;  // ELT
        }
        s[n - 2] = static_cast<int32_t>(out);
        ctx.exprCount = n - 1;
        return 1;
    }

    // Descriptor opcodes: every operand word is consumed before anything is tested.
    const uint32_t descriptor = FetchWord(ctx);
    uint32_t* a = OperandPtr(ctx, descriptor);
    if (info->form == OpcodeForm::kOne) {
        if (!a) return 1;
        const uint32_t av = *a;
        switch (op) {
            case ScriptOpcode::SETRESULT: ctx.result = static_cast<int32_t>(av); break;
            case ScriptOpcode::JMP:
            case ScriptOpcode::JZ:
            case ScriptOpcode::JNZ:
            case ScriptOpcode::JC:
            case ScriptOpcode::JNC:
            case ScriptOpcode::JNS:
            case ScriptOpcode::JS:
                if (TestCondition(op, ctx.flags)) ctx.pc = av / 4;
                break;
            case ScriptOpcode::CALL:
            case ScriptOpcode::CALLZ:
            case ScriptOpcode::CALLNZ:
            case ScriptOpcode::CALLC:
            case ScriptOpcode::CALLNC:
            case ScriptOpcode::CALLNS:
            case ScriptOpcode::CALLS:
                if (TestCondition(op, ctx.flags)) CallSub(ctx, av);
                break;
            case ScriptOpcode::NEG: *a = 0u - av; break;
            case ScriptOpcode::NOT: *a = ~av; break;
            case ScriptOpcode::PUSH: PushExpr(ctx, static_cast<int32_t>(av)); break;
            default: {  // POP
                int32_t v = PopExpr(ctx);
                if (ctx.status == SCRIPT_OK) *a = static_cast<uint32_t>(v);
                break;
            }
        }
        return 1;
    }

    uint32_t* b = OperandPtr(ctx, descriptor >> 16);
    if (!a || !b || (descriptor & 0xFFFF) == kOperandImmediate) return 1;
    const uint32_t av = *a;
    const uint32_t bv = *b;
    const int32_t as = static_cast<int32_t>(av);
    const int32_t bs = static_cast<int32_t>(bv);
    switch (op) {
        case ScriptOpcode::MOV: *a = bv; break;
        case ScriptOpcode::ADD: {
            const uint32_t sum = av + bv;
            *a = sum;
            // C tells whether the exact (unbounded) sum is 0 or negative.
            const int64_t exact = int64_t{as} + int64_t{bs};
            SetFlags(ctx, sum, exact <= 0 ? kScriptFlagC : 0);
            break;
        }
        case ScriptOpcode::SUB: *a = av - bv; break;
        case ScriptOpcode::MUL: {
            const int64_t product = int64_t{as} * int64_t{bs};
            ctx.hi = static_cast<int32_t>(static_cast<uint64_t>(product) >> 32);
            ctx.lo = static_cast<int32_t>(static_cast<uint32_t>(product));
            break;
        }
        case ScriptOpcode::DIV:
            if (bs == 0) {
                ctx.status = SCRIPT_DIV_ERROR;
            } else if (as == INT32_MIN && bs == -1) {
                ctx.hi = INT32_MIN;  // the quotient wraps
                ctx.lo = 0;
            } else {
                ctx.hi = as / bs;
                ctx.lo = as % bs;
            }
            break;
        case ScriptOpcode::AND: *a = av & bv; break;
        case ScriptOpcode::OR: *a = av | bv; break;
        case ScriptOpcode::XOR: *a = av ^ bv; break;
        case ScriptOpcode::CMP: SetFlags(ctx, av - bv, av < bv ? kScriptFlagC : 0); break;
        case ScriptOpcode::SHL: *a = av << (bv & 31); break;
        case ScriptOpcode::SHR: *a = av >> (bv & 31); break;
        case ScriptOpcode::SAR: *a = static_cast<uint32_t>(as >> (bv & 31)); break;
        case ScriptOpcode::ROL: *a = std::rotl(av, static_cast<int>(bv & 31)); break;
        default: *a = std::rotr(av, static_cast<int>(bv & 31)); break;  // ROR
    }
    return 1;
}

void ScriptMachine::RunLoop(ScriptContext& ctx) {
    uint32_t word = FetchWord(ctx);
    while (word != 0 && ctx.halt == 0) {
        ExecOp(ctx, word);
        word = FetchWord(ctx);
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

uint32_t* ScriptMachine::CodePtr(uint32_t address) {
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

void ScriptMachine::PushExpr(ScriptContext& ctx, int32_t v) {
    if (ctx.exprCount >= kScriptStackDepth) {
        ctx.status = SCRIPT_STACK_OVERFLOW;
        return;
    }
    ctx.exprStack[ctx.exprCount++] = v;
}

int32_t ScriptMachine::PopExpr(ScriptContext& ctx) {
    const uint32_t n = ExprCount(ctx);
    if (n == 0) {
        ctx.status = SCRIPT_STACK_UNDERFLOW;
        return 0;
    }
    ctx.exprCount = n - 1;
    return ctx.exprStack[n - 1];
}

void ScriptMachine::PushCall(ScriptContext& ctx, uint32_t v) {
    if (ctx.callCount >= kScriptStackDepth) {
        ctx.status = SCRIPT_STACK_OVERFLOW;
        return;
    }
    ctx.callStack[ctx.callCount++] = v;
}

uint32_t ScriptMachine::PopCall(ScriptContext& ctx) {
    uint32_t n = ctx.callCount < kScriptStackDepth ? ctx.callCount : kScriptStackDepth;
    if (n == 0) {
        ctx.status = SCRIPT_STACK_UNDERFLOW;
        return 0;
    }
    ctx.callCount = n - 1;
    return ctx.callStack[n - 1];
}

uint32_t ScriptMachine::PeekWord(const ScriptContext& ctx) { return ctx.pc < codeWords_ ? code_[ctx.pc] : 0; }

uint32_t ScriptMachine::FetchWord(ScriptContext& ctx) {
    // Past the code's end every fetch gives 0, which ends a run, and the counter stays.
    if (ctx.pc >= codeWords_) return 0;
    return code_[ctx.pc++];
}

void ScriptMachine::SetFlags(ScriptContext& ctx, uint32_t value, uint32_t carry) {
    ctx.flags = (value & kScriptFlagS) | carry | (value == 0 ? kScriptFlagZ : 0);
}

uint32_t* ScriptMachine::OperandPtr(ScriptContext& ctx, uint32_t type) {
    type &= 0xFFFF;
    if (type == kOperandNone) return nullptr;
    if (type < kOperandRegCode0) return reinterpret_cast<uint32_t*>(&ctx.regs[type - kOperandReg0]);
    if (type < kOperandCode) return CodePtr(static_cast<uint32_t>(ctx.regs[type - kOperandRegCode0]));
    switch (type) {
        case kOperandCode: return CodePtr(FetchWord(ctx));
        case kOperandImmediate: {
            if (ctx.pc >= codeWords_) return nullptr;
            return &code_[ctx.pc++];
        }
        case kOperandHostVar: {
            const uint32_t index = FetchWord(ctx);
            if (!g_hostVars || index >= g_hostVarBytes / 4) return nullptr;
            return reinterpret_cast<uint32_t*>(&g_hostVars[index]);
        }
        case kOperandData: {
            const uint32_t word = FetchWord(ctx) / 4;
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
    if (words == 0 || words > kMaxScriptDataWords) return words == 0;
    data_.reset(new (std::nothrow) int32_t[words]());
    if (!data_) return 0;
    dataWords_ = words;
    return 1;
}
