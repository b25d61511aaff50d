#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "script/CoreOpcodes.h"
#include "script/ScriptContext.h"
#include "script/ScriptStringTable.h"

// The host variables that operand type 35 reads and writes: a table of signed words and its
// size in bytes, shared by every machine of one engine. The table is not owned.
class HostVarTable {
public:
    // Points the table at byteSize bytes of `table` (none when it is null).
    void Set(int32_t* table, uint32_t byteSize) {
        vars_ = table;
        bytes_ = table ? byteSize : 0;
    }
    // The cell of word `index`, or null outside the table.
    uint32_t* Cell(uint32_t index) const {
        if (!vars_ || index >= bytes_ / 4) return nullptr;
        return reinterpret_cast<uint32_t*>(&vars_[index]);
    }

private:
    int32_t* vars_ = nullptr;
    uint32_t bytes_ = 0;
};

// The current engine's host variables.
HostVarTable& GetHostVarTable();

// Points every machine's host variables (operand type 35) at a table of byteSize bytes.
void SetScriptVarTable(int32_t* table, uint32_t byteSize);

// Operand types of a descriptor half.
inline constexpr uint32_t kOperandNone = 0;
inline constexpr uint32_t kOperandReg0 = 1;        // 1..16: r0..r15
inline constexpr uint32_t kOperandRegCode0 = 17;   // 17..32: code word at the address in r0..r15
inline constexpr uint32_t kOperandCode = 33;       // code word at the address in the extra word
inline constexpr uint32_t kOperandImmediate = 34;  // the extra word itself
inline constexpr uint32_t kOperandHostVar = 35;    // host variable at the index in the extra word
inline constexpr uint32_t kOperandData = 36;       // data word at the byte offset in the extra word
inline constexpr uint32_t kOperandHi = 37;
inline constexpr uint32_t kOperandLo = 38;

// Largest data area a code file may ask for, in words.
inline constexpr uint32_t kMaxScriptDataWords = 16u * 1024 * 1024;
// Size of the code file header.
inline constexpr size_t kCodeFileHeaderSize = 28;
// The 16 bytes that start every code file (no terminator).
inline constexpr char kCodeFileMagic[16] = {'Q', 'Z', '_', 'Z', 'E', 'M', '_', 'C', 'O', 'D', 'E', '_', 'F', 'I', 'L', 'E'};

// The sizes that a code file's header gives.
struct CodeFileHeader {
    uint32_t codeBytes = 0;    // a multiple of 4
    uint32_t stringBytes = 0;
    uint32_t dataWords = 0;
};
// Results of ReadCodeFileHeader.
enum CodeFileCheck : int {
    CODEFILE_OK = 0,
    CODEFILE_NOT_CODE = 1,        // shorter than the header, or a wrong magic
    CODEFILE_BAD_CODE_SIZE = 2,   // a code size that is not a multiple of 4
    CODEFILE_PAST_END = 3,        // code and strings run past the end of the file
    CODEFILE_DATA_TOO_LARGE = 4,  // a data area over kMaxScriptDataWords
};
// Reads and checks the header of a code file of `size` bytes. Returns a CodeFileCheck;
// `header` is filled only for CODEFILE_OK.
int ReadCodeFileHeader(const uint8_t* bytes, size_t size, CodeFileHeader& header);

// One loaded code file with its main context. Executes the core opcodes; hosts run their
// own fetch loop, offer each word to ExecOp and execute what it declines.
class ScriptMachine {
public:
    ScriptMachine();
    virtual ~ScriptMachine();
    ScriptMachine(const ScriptMachine&) = delete;
    ScriptMachine& operator=(const ScriptMachine&) = delete;

    // ResetContext on the main context.
    virtual void ResetMain();
    // Program counter, both stack counts and r0..r15 to 0; everything else stays.
    virtual void ResetContext(ScriptContext& ctx);
    // Limit to 0.
    virtual void ClearContext(ScriptContext& ctx);
    // Loads a code file through the archives. Returns 1, or 0 (the machine is then empty)
    // for a missing file, a wrong magic or a header that does not fit the file; a failure
    // is told once on stderr (name, archive or loose file, why).
    virtual int Load(const std::string& name);
    // dst takes src's limit and data-area size, its load marker 0. Returns 1.
    virtual int InitFrom(ScriptContext& dst, const ScriptContext& src);
    // InitFrom(main, src).
    virtual int InitMainFrom(const ScriptContext& src);
    // InitFrom(dst, main).
    virtual int InitFromMain(ScriptContext& dst);
    // Executes a core opcode. Returns 1, or 0 for any other number and for a stack
    // operator that finds too few words (status 3).
    virtual int ExecOp(ScriptContext& ctx, uint32_t opcode);
    // Runs ctx until a code word 0 or a halt. Returns the status (0 without running when
    // there is no code or pc is not below the limit); stores the result when asked.
    virtual int Run(ScriptContext& ctx, int32_t* result);
    // Run on the main context.
    virtual int RunMain(int32_t* result);
    // Runs the subroutine at a byte address on a fresh context with up to 16 arguments in
    // r0.. (more are ignored). Returns its status.
    virtual int CallWithArgs(uint32_t address, int32_t* result, const int32_t* args, int n);
    // The same with all 16 registers given.
    virtual int Call(uint32_t address, int32_t* result, const int32_t* regs16);
    // Program counter = address / 4.
    virtual void SetPC(ScriptContext& ctx, uint32_t address);
    // SetPC on the main context.
    virtual void SetMainPC(uint32_t address);
    // Pushes the next instruction's byte address on the call stack, then SetPC.
    virtual void CallSub(ScriptContext& ctx, uint32_t address);
    // r(i) = v when the low byte of i is below 16.
    virtual void SetReg(ScriptContext& ctx, uint32_t i, int32_t v);
    // r(i) when the low byte of i is below 16, else 0.
    virtual int32_t GetReg(const ScriptContext& ctx, uint32_t i);
    virtual void SetMainReg(uint32_t i, int32_t v);
    virtual int32_t GetMainReg(uint32_t i);
    // The code word at a byte address (two low bits ignored), or null outside the code.
    virtual uint32_t* CodePtr(uint32_t address);
    // Decodes the operands of a descriptor, consuming their extra words; a or b may be null
    // when that operand is not wanted. An unusable operand comes back null.
    virtual void DecodeOperands(ScriptContext& ctx, uint32_t descriptor, uint32_t** a, uint32_t** b);
    // Pushes v; on a full stack sets status 2 and drops v.
    virtual void PushExpr(ScriptContext& ctx, int32_t v);
    // Pops the top word; on an empty stack sets status 3 and gives 0.
    virtual int32_t PopExpr(ScriptContext& ctx);
    virtual void PushCall(ScriptContext& ctx, uint32_t v);
    virtual uint32_t PopCall(ScriptContext& ctx);
    // The code word at the program counter; 0 at or past the code's end.
    virtual uint32_t PeekWord(const ScriptContext& ctx);
    // PeekWord, then the counter moves on by one (it stays put at the code's end).
    virtual uint32_t FetchWord(ScriptContext& ctx) { return ctx.pc < codeWords_ ? code_[ctx.pc++] : 0; }
    // flags = sign bit of value | carry | (Z when value is 0).
    virtual void SetFlags(ScriptContext& ctx, uint32_t value, uint32_t carry);
    // The cell of an operand type, consuming its extra word; null when the type is none or
    // its index or address lies outside its table, the code or the data area.
    virtual uint32_t* OperandPtr(ScriptContext& ctx, uint32_t type);

    // ClearContext on the main context; releases the code, the data area and the strings.
    void Unload();
    // The name of the loaded code file; "" when none is loaded.
    const std::string& Name() const { return name_; }
    // Tells once per file and word on stderr that the word just fetched on ctx (at the
    // word before its counter) is neither a core opcode nor one of the `host`'s, so it
    // passes as one word. A core opcode that declined (a stack short of words) is not told.
    [[gnu::cold]] [[gnu::noinline]] void ReportUnknownWord(const ScriptContext& ctx, uint32_t word,
                                                           const char* host) const;
    // String i of the string table; the empty text when out of range.
    const std::string& GetString(int32_t i) const;
    // Replaces the data area by one of that many zero words. Returns 1, or 0 when memory
    // runs out or the size is over the data limit (no data area then).
    int AllocData(uint32_t words);
    // The largest data area, in words, that Load and AllocData accept from now on (never
    // more than kMaxScriptDataWords); a code file that asks for more does not load.
    void SetDataLimit(uint32_t words) { dataLimit_ = words < kMaxScriptDataWords ? words : kMaxScriptDataWords; }

    // `words` code words from a byte address, or null unless all of them lie in the code.
    const uint32_t* CodeSpan(uint32_t address, uint32_t words) const;
    // Number of words in the code image.
    uint32_t CodeWords() const { return codeWords_; }
    // The data area (null when none) and its size in words.
    int32_t* Data() { return data_.get(); }
    const int32_t* Data() const { return data_.get(); }
    uint32_t DataWords() const { return dataWords_; }

    ScriptContext& Main() { return main_; }
    const ScriptContext& Main() const { return main_; }
    const ScriptStringTable& Strings() const { return strings_; }

private:
    // Takes a code file's bytes. Returns 1, or 0 with why it failed in `why`.
    int LoadImage(const uint8_t* bytes, size_t size, std::string& why);
    void RunLoop(ScriptContext& ctx);
    // ExecOp without the virtual call: through the core rows, indexed by code.
    int Exec(ScriptContext& ctx, uint32_t opcode);
    // Executes the opcode of core row `Row`: decodes its operands as the row says, then
    // calls the row's handler. Returns as ExecOp.
    template <size_t Row>
    static int ExecRow(ScriptMachine& m, ScriptContext& ctx);
    // Reads a descriptor and its operands; false when the instruction is to be skipped.
    template <OpcodeForm Form>
    bool Decode(ScriptContext& ctx, uint32_t& pc, uint32_t*& a, uint32_t& av, uint32_t*& b, uint32_t& bv);
    uint32_t Fetch(ScriptContext& ctx);
    uint32_t FetchAt(uint32_t& pc);
    uint32_t* OperandAt(ScriptContext& ctx, uint32_t type, uint32_t& pc);
    // The cell of a code (33), host-variable (35) or data (36) operand whose extra word is
    // `extra`; null outside its table.
    uint32_t* TableOperand(uint32_t type, uint32_t extra);
    uint32_t* CodeCell(uint32_t address);

    ScriptContext main_;
    ScriptStringTable strings_;
    std::unique_ptr<uint32_t[]> code_;
    uint32_t codeWords_ = 0;
    std::unique_ptr<int32_t[]> data_;
    uint32_t dataWords_ = 0;
    uint32_t dataLimit_ = kMaxScriptDataWords;
    std::string name_;
};
