/*
 * Loads a code file into an image of 32-bit words, a zeroed data area and a string table, then
 * interprets the image over a ScriptContext. Load checks and copies everything through LoadImage;
 * Run then fetches word after word, and Exec picks a row that decodes operands into cell pointers
 * and calls a CoreOp handler. Contexts hold registers, stacks, flags and counter, while code, data
 * and host variables are shared by the contexts run on one machine. Counters count words but
 * script addresses count bytes, so each crossing multiplies or divides by 4. Script errors become
 * a status, a null cell or a skipped instruction.
 */
#include "script/ScriptMachine.h"

#include <array>
#include <bit>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

#include "archive/ArchiveFile.h"
#include "core/LogFile.h"
#include "platform/ByteReader.h"
#include "platform/ErrorLog.h"
#include "script/CoreOpcodes.h"

using platform::ReadLe32;

namespace {

// The expression stack's count, never past the stack's depth (a host may have set it).
inline uint32_t ExprCount(const ScriptContext& ctx) {
    return ctx.exprCount < kScriptStackDepth ? ctx.exprCount : kScriptStackDepth;
}

// Cells are handled as uint32_t so that arithmetic wraps without undefined behaviour; this gives
// the signed reading where a sign matters.
inline int32_t Signed(uint32_t v) { return static_cast<int32_t>(v); }

// Why a code file's header was refused (a CodeFileCheck other than CODEFILE_OK), in words.
std::string CodeFileProblem(int check, const uint8_t* bytes, size_t size) {
    // The header fields at offsets 16, 20 and 24 may be read only for checks that come after the
    // length test; a file under 28 bytes ends in the first case, which reads none of them.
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
    // The length is tested before the magic, so memcmp never reads past a short buffer.
    if (!bytes || size < kCodeFileHeaderSize || std::memcmp(bytes, kCodeFileMagic, sizeof kCodeFileMagic) != 0)
        return CODEFILE_NOT_CODE;
    CodeFileHeader h;
    h.codeBytes = ReadLe32(bytes + 16);
    h.stringBytes = ReadLe32(bytes + 20);
    h.dataWords = ReadLe32(bytes + 24);
    if (h.codeBytes % 4 != 0) return CODEFILE_BAD_CODE_SIZE;
    // The sum is taken in 64 bits. In 32 bits a code size of 0xFFFFFFFC plus 28 would wrap to 24
    // and pass. Extra bytes after the strings are accepted.
    if (uint64_t{kCodeFileHeaderSize} + h.codeBytes + h.stringBytes > size) return CODEFILE_PAST_END;
    if (h.dataWords > kMaxScriptDataWords) return CODEFILE_DATA_TOO_LARGE;
    // The caller's header is written only once every check has passed.
    header = h;
    return CODEFILE_OK;
}

// Only the pointer is kept, so the table must stay valid until another one, or null, is set.
void SetScriptVarTable(int32_t* table, uint32_t byteSize) { GetHostVarTable().Set(table, byteSize); }

ScriptMachine::ScriptMachine() = default;

ScriptMachine::~ScriptMachine() {
    // Unload calls the virtual ClearContext; during destruction this class's version runs, not a
    // derived one.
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

// A limit of 0 is enough to make Run refuse the context, since no counter is below it.
void ScriptMachine::ClearContext(ScriptContext& ctx) { ctx.limit = 0; }

// Pointers handed out by CodePtr, CodeSpan and Data are dead after this. The main context loses
// only its limit here; its counter, registers and stack counts stay until LoadImage resets them.
// The data limit also survives.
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
    // The counter already stands past the reported word: with pc 5 the word is number 4, at byte
    // offset 16.
    const uint32_t offset = ctx.pc > 0 ? (ctx.pc - 1) * 4 : 0;
    // The zero bytes in the key keep the file name and the number from running together. The
    // offset is left out of the key, so the same word elsewhere in the file counts as already
    // told.
    platform::LogErrorOnce(SaidErrors(), std::string("word") + '\0' + name_ + '\0' + std::to_string(word),
                           "script %s: word %u (0x%08x) at code offset %u is no core or %s opcode; it passes as one "
                           "word",
                           shown.c_str(), word, word, offset, host);
}

int ScriptMachine::Load(const std::string& name) {
    // The old script goes first, so a failed load never leaves it runnable.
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
    // The name is set last, so Name() stays empty after a failure.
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
    // The header check used the fixed maximum; this machine's own limit may be lower. Testing it
    // here also keeps AllocData's 0 below to mean a lack of memory.
    if (dataWords > dataLimit_) {
        why = "too large: a data area of " + std::to_string(dataWords) + " words, past the " +
              std::to_string(dataLimit_) + " left to it";
        return 0;
    }

    // Everything that can fail comes first, so a failed load leaves the machine empty.
    const uint32_t words = codeBytes / 4;
    // The code is built in a local and moved into code_ only after the data area is allocated.
    // With no code words it stays null, and Run then refuses to start.
    std::unique_ptr<uint32_t[]> code;
    if (words != 0) {
        code.reset(new (std::nothrow) uint32_t[words]);
        if (!code) {
            why = "too large: no memory for its " + std::to_string(words) + " code words";
            return 0;
        }
    }
    // This is the last step that can fail; AllocData leaves no data area behind when it does.
    if (dataWords != 0 && !AllocData(dataWords)) {
        why = "too large: no memory for its data area of " + std::to_string(dataWords) + " words";
        return 0;
    }

    ResetContext(main_);
    // ResetContext does not touch the limit, so it has to be set separately.
    main_.limit = words;
    const uint8_t* src = bytes + kCodeFileHeaderSize;
    // Words are assembled from little-endian bytes, whatever the byte order or alignment of the
    // source.
    for (uint32_t i = 0; i < words; ++i) code[i] = ReadLe32(src + 4 * i);
    code_ = std::move(code);
    codeWords_ = words;
    main_.loadMarker = 1;
    // The strings follow the code directly: with 8 code bytes they start at file offset 28 + 8 =
    // 36.
    if (stringBytes != 0) strings_.Parse(src + codeBytes, stringBytes);
    main_.dataSize = dataWords;
    return 1;
}

// Counter, registers and stacks of dst are not touched. A new ScriptContext has them at 0; a
// reused one needs ResetContext to start afresh.
int ScriptMachine::InitFrom(ScriptContext& dst, const ScriptContext& src) {
    ClearContext(dst);
    dst.limit = src.limit;
    dst.dataSize = src.dataSize;
    dst.loadMarker = 0;
    return 1;
}

int ScriptMachine::InitMainFrom(const ScriptContext& src) { return InitFrom(main_, src); }

int ScriptMachine::InitFromMain(ScriptContext& dst) { return InitFrom(dst, main_); }

// RunLoop calls Exec directly, so an override of ExecOp is not reached from Run.
int ScriptMachine::ExecOp(ScriptContext& ctx, uint32_t opcode) { return Exec(ctx, opcode); }

// Forced inline: out of line, every operand travels through memory, which costs more than
// the decoding itself in the dispatch loop.
template <OpcodeForm Form>
[[gnu::always_inline]] inline bool ScriptMachine::Decode(ScriptContext& ctx, uint32_t& pc, uint32_t*& a, uint32_t& av,
                                                         uint32_t*& b, uint32_t& bv) {
    static_assert(Form == OpcodeForm::kOne || Form == OpcodeForm::kTwo);
    // The low half of the descriptor is A's type and the high half B's. 0x00220001 means A = r0
    // (1) and B = immediate (34), so one extra word follows. Past the code's end the descriptor
    // reads 0, which is two absent operands and a skip.
    const uint32_t descriptor = FetchAt(pc);
    a = OperandAt(ctx, descriptor, pc);
    if constexpr (Form == OpcodeForm::kTwo) {
        // B is decoded even when A came back null, so that the counter passes B's extra word too.
        // A's extra word always comes before B's.
        b = OperandAt(ctx, descriptor >> 16, pc);
        // An immediate A is a cell inside the code image, and storing a result there would change
        // the instruction itself.
        if (!b || (descriptor & 0xFFFF) == kOperandImmediate) return false;
        bv = *b;
    }
    if (!a) return false;
    // Handlers work on these copies, so A and B may name the same cell.
    av = *a;
    return true;
}

namespace {

// Pushes v on the expression stack; on a full stack sets status 2 and drops v.
inline void PushExprWord(ScriptContext& ctx, int32_t v) {
    if (ctx.exprCount >= kScriptStackDepth) {
        ctx.status = SCRIPT_STACK_OVERFLOW;
        return;
    }
    ctx.exprStack[ctx.exprCount++] = v;
}

// Pops the expression stack's top word; on an empty stack sets status 3 and gives 0.
inline int32_t PopExprWord(ScriptContext& ctx) {
    // With a count of 200 set from outside, the pop takes entry 127 and leaves a count of 127, so
    // the count is back in range.
    const uint32_t n = ExprCount(ctx);
    if (n == 0) {
        ctx.status = SCRIPT_STACK_UNDERFLOW;
        return 0;
    }
    ctx.exprCount = n - 1;
    return ctx.exprStack[n - 1];
}

// The same for the call stack.
inline void PushCallWord(ScriptContext& ctx, uint32_t v) {
    if (ctx.callCount >= kScriptStackDepth) {
        ctx.status = SCRIPT_STACK_OVERFLOW;
        return;
    }
    ctx.callStack[ctx.callCount++] = v;
}

inline uint32_t PopCallWord(ScriptContext& ctx) {
    const uint32_t n = ctx.callCount < kScriptStackDepth ? ctx.callCount : kScriptStackDepth;
    if (n == 0) {
        ctx.status = SCRIPT_STACK_UNDERFLOW;
        return 0;
    }
    ctx.callCount = n - 1;
    return ctx.callStack[n - 1];
}

// flags = sign bit of value | carry | (Z when value is 0).
inline void SetFlagsOf(ScriptContext& ctx, uint32_t value, uint32_t carry) {
    // The S flag is bit 31, the same place as the sign bit, so masking copies it. The carry is
    // ORed in as it is and must be 0 or kScriptFlagC. A value of 0x80000000 with no carry gives S
    // alone.
    ctx.flags = (value & kScriptFlagS) | carry | (value == 0 ? kScriptFlagZ : 0);
}

}  // namespace

// The counter stays here while an instruction runs and is stored back after it. The
// descriptor opcodes find their operand cells and values in a, av, b and bv; the stack
// operators find the expression stack with its count, never past its depth.
struct CoreOperands {
    explicit CoreOperands(ScriptContext& c) : ctx(c), pc(c.pc), stack(c.exprStack), n(ExprCount(c)) {}

    ScriptContext& ctx;
    // Jumps must write this copy; a change to ctx.pc would be overwritten by ExecRow after the
    // handler.
    uint32_t pc;
    uint32_t* a = nullptr;
    uint32_t* b = nullptr;
    uint32_t av = 0;
    uint32_t bv = 0;
    int32_t* const stack;
    // ExecRow has compared this with the row's stackValues before a stack operator runs; Top and
    // Second index below it without a test of their own.
    const uint32_t n;
};

namespace {

bool FlagSet(const CoreOperands& op, uint32_t flag) { return (op.ctx.flags & flag) != 0; }

void JumpIf(CoreOperands& op, bool taken) {
    // The two low bits of the address are dropped: 10 leads to word 2. The target is not checked
    // here; beyond the code the next fetch gives 0 and ends the run.
    if (taken) op.pc = op.av / 4;
}

// A call pushes before it jumps; with a full call stack the jump still happens.
void CallIf(CoreOperands& op, bool taken) {
    if (!taken) return;
    // The counter is already past the call's operands, so it names the next instruction: word 7 is
    // pushed as address 28, and RET turns it back into 7.
    PushCallWord(op.ctx, op.pc * 4);
    op.pc = op.av / 4;
}

// The stack operators' top and second words.
uint32_t Top(const CoreOperands& op) { return static_cast<uint32_t>(op.stack[op.n - 1]); }
uint32_t Second(const CoreOperands& op) { return static_cast<uint32_t>(op.stack[op.n - 2]); }

// A two-word operator's result takes the second word's place and the top goes.
void Binary(CoreOperands& op, uint32_t v) {
    // With three words on the stack the result lands in entry 1 and the count becomes 2; the old
    // top stays in memory above the count.
    op.stack[op.n - 2] = static_cast<int32_t>(v);
    op.ctx.exprCount = op.n - 1;
}

}  // namespace

// Returning with an empty call stack is the normal end of a run: the pop sets status 3, which is
// turned into a halt with status 0. The test also sees a status left by an earlier instruction,
// such as a division by zero, so a RET after that halts as well.
void CoreOp_RET(CoreOperands& op) {
    const uint32_t address = PopCallWord(op.ctx);
    if (op.ctx.status == SCRIPT_OK) {
        op.pc = address / 4;
    } else {
        op.ctx.status = SCRIPT_OK;
        op.ctx.halt = 1;
    }
}

// Setting the result does not stop the script; a later SETRESULT replaces it.
void CoreOp_SETRESULT(CoreOperands& op) { op.ctx.result = Signed(op.av); }
void CoreOp_JMP(CoreOperands& op) { op.pc = op.av / 4; }
// Among the core opcodes only ADD and CMP write the flags that these conditions test; the others
// leave them as they were.
void CoreOp_JZ(CoreOperands& op) { JumpIf(op, FlagSet(op, kScriptFlagZ)); }
void CoreOp_JNZ(CoreOperands& op) { JumpIf(op, !FlagSet(op, kScriptFlagZ)); }
void CoreOp_JC(CoreOperands& op) { JumpIf(op, FlagSet(op, kScriptFlagC)); }
void CoreOp_JNC(CoreOperands& op) { JumpIf(op, !FlagSet(op, kScriptFlagC)); }
void CoreOp_JNS(CoreOperands& op) { JumpIf(op, !FlagSet(op, kScriptFlagS)); }
void CoreOp_JS(CoreOperands& op) { JumpIf(op, FlagSet(op, kScriptFlagS)); }
void CoreOp_CALL(CoreOperands& op) { CallIf(op, true); }
void CoreOp_CALLZ(CoreOperands& op) { CallIf(op, FlagSet(op, kScriptFlagZ)); }
void CoreOp_CALLNZ(CoreOperands& op) { CallIf(op, !FlagSet(op, kScriptFlagZ)); }
void CoreOp_CALLC(CoreOperands& op) { CallIf(op, FlagSet(op, kScriptFlagC)); }
void CoreOp_CALLNC(CoreOperands& op) { CallIf(op, !FlagSet(op, kScriptFlagC)); }
void CoreOp_CALLNS(CoreOperands& op) { CallIf(op, !FlagSet(op, kScriptFlagS)); }
void CoreOp_CALLS(CoreOperands& op) { CallIf(op, FlagSet(op, kScriptFlagS)); }
void CoreOp_MOV(CoreOperands& op) { *op.a = op.bv; }

void CoreOp_ADD(CoreOperands& op) {
    const uint32_t sum = op.av + op.bv;
    *op.a = sum;
    // C tells whether the exact (unbounded) sum is 0 or negative.
    const int64_t exact = int64_t{Signed(op.av)} + int64_t{Signed(op.bv)};
    // C comes from the 64-bit sum, S and Z from the wrapped one. 0x7FFFFFFF + 1 wraps to
    // 0x80000000, so S is set, but the exact sum is positive and C stays clear. -1 + 1 sets Z and
    // C.
    SetFlagsOf(op.ctx, sum, exact <= 0 ? kScriptFlagC : 0);
}

void CoreOp_SUB(CoreOperands& op) { *op.a = op.av - op.bv; }

// A is not written; the signed 64-bit product goes to hi and lo, which scripts read as operand
// types 37 and 38. -1 * 2 gives hi = -1 and lo = -2.
void CoreOp_MUL(CoreOperands& op) {
    const int64_t product = int64_t{Signed(op.av)} * int64_t{Signed(op.bv)};
    op.ctx.hi = static_cast<int32_t>(static_cast<uint64_t>(product) >> 32);
    op.ctx.lo = static_cast<int32_t>(static_cast<uint32_t>(product));
}

void CoreOp_DIV(CoreOperands& op) {
    const int32_t a = Signed(op.av), b = Signed(op.bv);
    // Both special cases must come before the division, which is undefined in C++ for them. A zero
    // divisor leaves hi and lo unchanged. Otherwise hi is the quotient and lo the remainder,
    // truncated towards zero: -7 by 2 gives -3 and -1.
    if (b == 0) {
        op.ctx.status = SCRIPT_DIV_ERROR;
    } else if (a == INT32_MIN && b == -1) {
        op.ctx.hi = INT32_MIN;  // the quotient wraps
        op.ctx.lo = 0;
    } else {
        op.ctx.hi = a / b;
        op.ctx.lo = a % b;
    }
}

void CoreOp_AND(CoreOperands& op) { *op.a = op.av & op.bv; }
void CoreOp_OR(CoreOperands& op) { *op.a = op.av | op.bv; }
void CoreOp_XOR(CoreOperands& op) { *op.a = op.av ^ op.bv; }
void CoreOp_NEG(CoreOperands& op) { *op.a = 0u - op.av; }
void CoreOp_NOT(CoreOperands& op) { *op.a = ~op.av; }
// C is an unsigned "below", while S is the sign of the wrapped difference. Comparing 1 with
// 0xFFFFFFFF sets C, but the difference is 2, so S stays clear.
void CoreOp_CMP(CoreOperands& op) { SetFlagsOf(op.ctx, op.av - op.bv, op.av < op.bv ? kScriptFlagC : 0); }
// Shift counts are taken modulo 32, because C++ leaves a shift by 32 or more undefined; 33 shifts
// by 1.
void CoreOp_SHL(CoreOperands& op) { *op.a = op.av << (op.bv & 31); }
void CoreOp_SHR(CoreOperands& op) { *op.a = op.av >> (op.bv & 31); }
// The signed shift copies the sign bit down: 0xFFFFFFF8 by 1 gives 0xFFFFFFFC.
void CoreOp_SAR(CoreOperands& op) { *op.a = static_cast<uint32_t>(Signed(op.av) >> (op.bv & 31)); }
void CoreOp_ROL(CoreOperands& op) { *op.a = std::rotl(op.av, static_cast<int>(op.bv & 31)); }
void CoreOp_ROR(CoreOperands& op) { *op.a = std::rotr(op.av, static_cast<int>(op.bv & 31)); }
void CoreOp_PUSH(CoreOperands& op) { PushExprWord(op.ctx, Signed(op.av)); }

void CoreOp_POP(CoreOperands& op) {
    const int32_t v = PopExprWord(op.ctx);
    // The cell is written only while the status is 0, so an empty stack leaves A unchanged. With
    // an earlier error still in the status, the word is popped but not stored.
    if (op.ctx.status == SCRIPT_OK) *op.a = static_cast<uint32_t>(v);
}

void CoreOp_EADD(CoreOperands& op) { Binary(op, Second(op) + Top(op)); }
// The word pushed first is the left operand: pushing 5, then 3, leaves 2.
void CoreOp_ESUB(CoreOperands& op) { Binary(op, Second(op) - Top(op)); }
void CoreOp_EMUL(CoreOperands& op) { Binary(op, Second(op) * Top(op)); }

// Division by zero reports like DIV; the divisor is still taken off.
void CoreOp_EDIV(CoreOperands& op) {
    // On a zero divisor the dividend stays as the result. The division is unsigned, unlike DIV:
    // 0xFFFFFFFE by 2 gives 0x7FFFFFFF.
    if (Top(op) == 0) op.ctx.status = SCRIPT_DIV_ERROR;
    Binary(op, Top(op) == 0 ? Second(op) : Second(op) / Top(op));
}

void CoreOp_EMOD(CoreOperands& op) {
    if (Top(op) == 0) op.ctx.status = SCRIPT_DIV_ERROR;
    Binary(op, Top(op) == 0 ? Second(op) : Second(op) % Top(op));
}

void CoreOp_EAND(CoreOperands& op) { Binary(op, Second(op) & Top(op)); }
void CoreOp_EOR(CoreOperands& op) { Binary(op, Second(op) | Top(op)); }
void CoreOp_EXOR(CoreOperands& op) { Binary(op, Second(op) ^ Top(op)); }
// One-word operators rewrite the top in place, so the count does not change.
void CoreOp_ENEG(CoreOperands& op) { op.stack[op.n - 1] = static_cast<int32_t>(0u - Top(op)); }
void CoreOp_ENOT(CoreOperands& op) { op.stack[op.n - 1] = static_cast<int32_t>(~Top(op)); }
void CoreOp_ELNOT(CoreOperands& op) { op.stack[op.n - 1] = Top(op) == 0 ? 1 : 0; }
void CoreOp_EEQ(CoreOperands& op) { Binary(op, Second(op) == Top(op)); }
void CoreOp_ENE(CoreOperands& op) { Binary(op, Second(op) != Top(op)); }
// The ordering operators read the signed stack entries directly; through Top and Second, which are
// unsigned, -1 would count as greater than 1.
void CoreOp_EGT(CoreOperands& op) { Binary(op, op.stack[op.n - 2] > op.stack[op.n - 1]); }
void CoreOp_EGE(CoreOperands& op) { Binary(op, op.stack[op.n - 2] >= op.stack[op.n - 1]); }
void CoreOp_ELE(CoreOperands& op) { Binary(op, op.stack[op.n - 2] <= op.stack[op.n - 1]); }
void CoreOp_ELT(CoreOperands& op) { Binary(op, op.stack[op.n - 2] < op.stack[op.n - 1]); }

template <size_t Row>
int ScriptMachine::ExecRow(ScriptMachine& m, ScriptContext& ctx) {
    constexpr OpcodeInfo info = kCoreOpcodes[Row].info;
    constexpr auto handler = kCoreOpcodes[Row].handler;
    CoreOperands op(ctx);
    // Descriptor opcodes consume every operand word before anything is tested, then skip
    // when A is unusable (or, with two operands, B is, or A is an immediate); stack
    // operators with too few words set status 3 and decline.
    if constexpr (info.form == OpcodeForm::kOne || info.form == OpcodeForm::kTwo) {
        if (!m.Decode<info.form>(ctx, op.pc, op.a, op.av, op.b, op.bv)) {
            // The counter is stored even for a skipped instruction, so the next fetch finds an
            // opcode and not a leftover operand. The 1 tells a host that the word has been dealt
            // with.
            ctx.pc = op.pc;
            return 1;
        }
    } else if constexpr (info.form == OpcodeForm::kStack) {
        if (op.n < info.stackValues) {
            ctx.status = SCRIPT_STACK_UNDERFLOW;
            return 0;
        }
    }
    handler(op);
    ctx.pc = op.pc;
    return 1;
}

inline int ScriptMachine::Exec(ScriptContext& ctx, uint32_t opcode) {
    // One entry per row, each with its row's operand decoding and handler built in.
    static constexpr auto kExec = []<size_t... Row>(std::index_sequence<Row...>) {
        return std::array<int (*)(ScriptMachine&, ScriptContext&), sizeof...(Row)>{&ScriptMachine::ExecRow<Row>...};
    }(std::make_index_sequence<std::size(kCoreOpcodes)>());
    // The subtraction is unsigned, so an opcode below the first core one wraps to a huge row and
    // fails the same single test. Rows must therefore stand in opcode order without gaps.
    const uint32_t row = opcode - kFirstCoreOpcode;
    if (row >= kExec.size()) return 0;
    return kExec[row](*this, ctx);
}

// Exec's return value is ignored: a word that is no core opcode is passed over, and an error
// status alone does not stop the loop. The next word is fetched before halt is tested, so after a
// halt the counter stands one word further on, unless it was at the code's end.
void ScriptMachine::RunLoop(ScriptContext& ctx) {
    uint32_t word = Fetch(ctx);
    while (word != 0 && ctx.halt == 0) {
        Exec(ctx, word);
        word = Fetch(ctx);
    }
}

int ScriptMachine::Run(ScriptContext& ctx, int32_t* result) {
    // A refused start leaves the context and *result untouched. The limit is tested only here;
    // during the run the size of the code image bounds each fetch.
    if (!code_ || ctx.pc >= ctx.limit) return 0;
    // A stale status would make the first RET halt, and a stale halt would end the loop at once.
    // The counter is kept, so callers set the start beforehand.
    ctx.status = SCRIPT_OK;
    ctx.result = 0;
    ctx.halt = 0;
    RunLoop(ctx);
    if (result) *result = ctx.result;
    return ctx.status;
}

int ScriptMachine::RunMain(int32_t* result) { return Run(main_, result); }

// The new context has an empty call stack, so the subroutine's own final RET ends the run. The
// main context's registers and stacks are not touched, but changes to code, data and host
// variables remain.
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

// A non-null regs16 must point to 16 values; with null the registers start at 0.
int ScriptMachine::Call(uint32_t address, int32_t* result, const int32_t* regs16) {
    return CallWithArgs(address, result, regs16, static_cast<int>(kScriptRegisterCount));
}

void ScriptMachine::SetPC(ScriptContext& ctx, uint32_t address) { ctx.pc = address / 4; }

void ScriptMachine::SetMainPC(uint32_t address) { SetPC(main_, address); }

void ScriptMachine::CallSub(ScriptContext& ctx, uint32_t address) {
    // The return address is ctx.pc as it stands, so the caller must have consumed the call's
    // operand words first, and the push must precede SetPC.
    PushCall(ctx, ctx.pc * 4);
    SetPC(ctx, address);
}

void ScriptMachine::SetReg(ScriptContext& ctx, uint32_t i, int32_t v) {
    // Only the low byte counts: 0x103 names r3, and 0x10 names no register, so the write is
    // dropped.
    if ((i & 0xFF) < kScriptRegisterCount) ctx.regs[i & 0xFF] = v;
}

int32_t ScriptMachine::GetReg(const ScriptContext& ctx, uint32_t i) {
    return (i & 0xFF) < kScriptRegisterCount ? ctx.regs[i & 0xFF] : 0;
}

void ScriptMachine::SetMainReg(uint32_t i, int32_t v) { SetReg(main_, i, v); }

int32_t ScriptMachine::GetMainReg(uint32_t i) { return GetReg(main_, i); }

// The pointer leads into the live image: a write through it changes what later fetches execute.
uint32_t* ScriptMachine::CodePtr(uint32_t address) { return CodeCell(address); }

inline uint32_t* ScriptMachine::CodeCell(uint32_t address) {
    const uint32_t word = address / 4;
    return word < codeWords_ ? &code_[word] : nullptr;
}

const uint32_t* ScriptMachine::CodeSpan(uint32_t address, uint32_t words) const {
    const uint32_t first = address / 4;
    // Comparing with the remainder avoids an overflow in first + words. In a code of 10 words, 3
    // words from word 8 are refused because only 2 remain.
    if (first > codeWords_ || words > codeWords_ - first) return nullptr;
    return code_.get() + first;
}

void ScriptMachine::DecodeOperands(ScriptContext& ctx, uint32_t descriptor, uint32_t** a, uint32_t** b) {
    // The descriptor itself must already be fetched. An operand passed over with a null pointer
    // does not have its extra word consumed, so a null a leaves A's extra word to be read as B's.
    if (a) *a = OperandPtr(ctx, descriptor);
    if (b) *b = OperandPtr(ctx, descriptor >> 16);
}

// The public stack methods share the helpers of PUSH, POP, CALL and RET, so hosts and core opcodes
// keep the same bounds and statuses.
void ScriptMachine::PushExpr(ScriptContext& ctx, int32_t v) { PushExprWord(ctx, v); }

int32_t ScriptMachine::PopExpr(ScriptContext& ctx) { return PopExprWord(ctx); }

void ScriptMachine::PushCall(ScriptContext& ctx, uint32_t v) { PushCallWord(ctx, v); }

uint32_t ScriptMachine::PopCall(ScriptContext& ctx) { return PopCallWord(ctx); }

uint32_t ScriptMachine::PeekWord(const ScriptContext& ctx) { return ctx.pc < codeWords_ ? code_[ctx.pc] : 0; }

inline uint32_t ScriptMachine::Fetch(ScriptContext& ctx) { return FetchAt(ctx.pc); }

inline uint32_t ScriptMachine::FetchAt(uint32_t& pc) {
    // Past the code's end every fetch gives 0, which ends a run, and the counter stays.
    if (pc >= codeWords_) return 0;
    return code_[pc++];
}

void ScriptMachine::SetFlags(ScriptContext& ctx, uint32_t value, uint32_t carry) { SetFlagsOf(ctx, value, carry); }

uint32_t* ScriptMachine::OperandPtr(ScriptContext& ctx, uint32_t type) {
    uint32_t pc = ctx.pc;
    uint32_t* cell = OperandAt(ctx, type, pc);
    // The counter is stored even when the cell is null, because an extra word may have been
    // consumed before the lookup failed.
    ctx.pc = pc;
    return cell;
}

// Forced inline, the common types first: the decoding is most of an instruction's work.
// The types that read a table go out of line with their extra word by value, so that the
// counter can stay in a register.
[[gnu::always_inline]] inline uint32_t* ScriptMachine::OperandAt(ScriptContext& ctx, uint32_t type, uint32_t& pc) {
    // Callers may pass a whole descriptor for A; the mask drops B's half.
    type &= 0xFFFF;
    // The unsigned difference checks both ends at once: type 0 wraps to a huge value and falls
    // through, while 1 to 16 give r0 to r15.
    if (type - kOperandReg0 < kScriptRegisterCount) return reinterpret_cast<uint32_t*>(&ctx.regs[type - kOperandReg0]);
    if (type == kOperandImmediate) return pc < codeWords_ ? &code_[pc++] : nullptr;
    if (type == kOperandNone) return nullptr;
    // This relies on the tests above: only types 17 to 32 are left below 33. Type 20 takes the
    // byte address held in r3.
    if (type < kOperandCode) return CodeCell(static_cast<uint32_t>(ctx.regs[type - kOperandRegCode0]));
    if (type == kOperandCode || type == kOperandHostVar || type == kOperandData) {
        // An extra word past the code's end is missing, not a 0 that names cell 0.
        if (pc >= codeWords_) return nullptr;
        return TableOperand(type, code_[pc++]);
    }
    if (type == kOperandHi) return reinterpret_cast<uint32_t*>(&ctx.hi);
    if (type == kOperandLo) return reinterpret_cast<uint32_t*>(&ctx.lo);
    return nullptr;
}

uint32_t* ScriptMachine::TableOperand(uint32_t type, uint32_t extra) {
    switch (type) {
        case kOperandCode: return CodeCell(extra);
        // The extra word is a word index here but a byte address for code and data: 8 means host
        // variable 8, yet data word 2.
        case kOperandHostVar: return GetHostVarTable().Cell(extra);
        // OperandAt passes only the three table types, so this case is the data operand.
        default: {
            const uint32_t word = extra / 4;
            if (!data_ || word >= dataWords_) return nullptr;
            return reinterpret_cast<uint32_t*>(&data_[word]);
        }
    }
}

const std::string& ScriptMachine::GetString(int32_t i) const { return strings_.GetAt(i); }

int ScriptMachine::AllocData(uint32_t words) {
    // The old area is released before the new size is checked, so a refusal loses it as well. The
    // dataSize of a context is not updated here; LoadImage sets the main one itself.
    data_.reset();
    dataWords_ = 0;
    // Asking for 0 words succeeds and leaves no data area.
    if (words == 0 || words > dataLimit_) return words == 0;
    data_.reset(new (std::nothrow) int32_t[words]());
    if (!data_) return 0;
    // The size is set only after the allocation succeeded, so the bounds test in TableOperand
    // never admits a word that does not exist.
    dataWords_ = words;
    return 1;
}
