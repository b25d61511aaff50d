#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/NamedSavable.h"
#include "script/ScriptMachine.h"

// The file opcodes of the story host.
enum NovelFileOp : uint32_t {
    FILE_JUMP = 52,      // inline string number: the top file loads that file and restarts
    FILE_CALL = 53,      // inline string number: a new file on top loads it and starts
    FILE_RETURN = 54,    // the top file goes; the one below continues after its call
    FILE_JUMP_POP = 55,  // as FILE_JUMP with the string number popped from the top file
    FILE_CALL_POP = 56,  // as FILE_CALL with the string number popped from the caller
};

// Most files on one stack that hold a script. A file call on a full stack pushes a file
// that loads nothing, as when its file does not load, so a stack never holds more than
// one file past this.
inline constexpr size_t kMaxNovelFileDepth = 32;
// Most data-area words that the files of one stack hold together (128 MiB); a file whose
// data area would go past it does not load.
inline constexpr uint64_t kMaxNovelFileDataWords = 32u * 1024 * 1024;

// Size of a file record before its name: the main context and the name length.
inline constexpr uint32_t kFileRecordFixedSize = 1140;

// One script file on the stack: a machine and the name of the file it holds.
class NovelFileContext {
public:
    NovelFileContext() = default;
    virtual ~NovelFileContext();
    NovelFileContext(const NovelFileContext&) = delete;
    NovelFileContext& operator=(const NovelFileContext&) = delete;

    // Writes the record: the main context, the name length and name, then the data area
    // as 4 x D bytes. Returns the byte after it.
    virtual uint8_t* Save(uint8_t* out) const;
    // Reads a record that lies before end, its data area dataBytesPerWord (1 or 4) bytes
    // per word: reloads the named file, then takes the stored context and data. Returns
    // the byte after the record, or null (the machine may then hold a half state) when the
    // record does not fit, its file does not load, a stack count is past 128 or the data
    // area is over its limit.
    virtual const uint8_t* Load(const uint8_t* in, const uint8_t* end, uint32_t dataBytesPerWord);
    // Adds the record size (1140 + L + 4 x D) to total.
    virtual void SavedSize(uint64_t& total) const;
    // ScriptMachine::Load; the name is taken over only when it returned 1. Returns it.
    virtual int SetFile(const std::string& name);
    // 1 exactly when the machine executed the core opcode.
    virtual int ExecOp(ScriptContext& ctx, uint32_t opcode);
    // Program counter, registers and stacks of the main context to 0.
    virtual void Restart();
    // Status, result and halt of the main context to 0.
    virtual void ResetStatus();
    // The machine's operations on its main context.
    virtual uint32_t FetchWord();
    virtual void Jump(uint32_t address);
    virtual void PushExpr(int32_t v);
    virtual int32_t PopExpr();

    ScriptMachine& GetMachine() { return machine_; }
    const ScriptMachine& GetMachine() const { return machine_; }
    // String i of the file's script; empty when out of range.
    const std::string& GetString(int32_t i) const { return machine_.GetString(i); }
    const std::string& FileName() const { return name_; }
    // Empties the machine and the name.
    void Clear();

private:
    ScriptMachine machine_;
    std::string name_;
};

class NovelFileMgrInfo;

// The game-variable count of every file stack of one engine, and the stack whose variables
// are the machines' host variables: replacing or releasing them unbinds them first, so the
// machines never point at freed memory.
class GameVarBinding {
public:
    explicit GameVarBinding(HostVarTable& hostVars) : hostVars_(hostVars) {}
    GameVarBinding(const GameVarBinding&) = delete;
    GameVarBinding& operator=(const GameVarBinding&) = delete;

    // The count of every stack's variables (negative counts as 0).
    void SetCount(int32_t n) { count_ = n > 0 ? static_cast<uint32_t>(n) : 0; }
    uint32_t Count() const { return count_; }
    // Makes the `count` variables of `owner` the host variables; null variables bind none.
    void Bind(const NovelFileMgrInfo* owner, int32_t* vars, uint32_t count);
    // Empties the host variables when they are those of `owner`.
    void Unbind(const NovelFileMgrInfo* owner);
    bool IsBound(const NovelFileMgrInfo* owner) const { return owner_ == owner; }

private:
    HostVarTable& hostVars_;
    uint32_t count_ = 0;
    const NovelFileMgrInfo* owner_ = nullptr;
};

// The current engine's binding.
GameVarBinding& GetGameVarBinding();
// The same, or null without an engine.
GameVarBinding* FindGameVarBinding();

// The script state of one game context: the stack of story files (top one running) and
// the game variables. Saved as the component "NovelFileMgrInfo".
class NovelFileMgrInfo : public NamedSavable {
public:
    NovelFileMgrInfo() = default;
    ~NovelFileMgrInfo() override;
    NovelFileMgrInfo(const NovelFileMgrInfo&) = delete;
    NovelFileMgrInfo& operator=(const NovelFileMgrInfo&) = delete;

    // The variable count of every instance (negative counts as 0).
    static void SetVarCount(int32_t n);
    static uint32_t GetVarCount();

    uint8_t* Alloc(uint32_t) override { return nullptr; }
    uint8_t* GetData() override { return nullptr; }
    // 8 + 4 x V + the records' sizes (saturating at 4 GiB - 1).
    uint32_t GetSavedSize() const override;
    uint8_t* Save(uint8_t* out) const override;
    // Accepts a payload whose files, variables and records add up exactly; the data areas
    // may be stored as D or 4 x D bytes. Every file is reloaded here; one that does not
    // load refuses the payload (4).
    int PrepareRestore(const NamedBlob& blob) override;
    void CommitRestore() override;
    void DiscardRestore() override;
    // BindVars.
    void Activate() override { BindVars(); }

    // Deletes every file and releases the variables.
    void ClearStack();
    // New variables, V of them, all 0.
    void AllocVars();
    // The top file, or null when the stack is empty.
    NovelFileContext* GetTopFile() const;
    size_t FileCount() const { return stack_.size(); }
    NovelFileContext* GetFile(size_t i) const { return i < stack_.size() ? stack_[i].get() : nullptr; }
    // A new file on top with its main context reset; null when memory runs out.
    NovelFileContext* PushFile();
    // Pops and deletes the top file; nothing on an empty stack.
    void PopFile();
    // Executes a core opcode on the top file or one of the file opcodes. Returns 1 when
    // handled (also on an empty stack), 0 for any other opcode.
    int Step(uint32_t opcode);
    // The top file's next word; 0 on an empty stack.
    uint32_t FetchWord();
    // The top file's jump; nothing on an empty stack.
    void Jump(uint32_t address);
    // The top file's result register after the last core opcode.
    int32_t GetResult() const { return result_; }
    // Makes these variables the host variable table of every machine.
    void BindVars();
    int32_t* GetVars() { return vars_.get(); }
    uint32_t GetVarsCount() const { return varCount_; }

private:
    // The file opcodes load files into the stack's files.
    friend struct FileOpContext;

    void LoadNamed(NovelFileContext& file, const std::string& name);
    // Data-area words held by every file of the stack but `except`.
    uint64_t DataWordsBesides(const NovelFileContext* except) const;

    std::vector<std::unique_ptr<NovelFileContext>> stack_;
    int32_t result_ = 0;
    std::unique_ptr<int32_t[]> vars_;
    uint32_t varCount_ = 0;

    // State built by PrepareRestore, taken by CommitRestore.
    std::vector<std::unique_ptr<NovelFileContext>> pendingStack_;
    std::unique_ptr<int32_t[]> pendingVars_;
    uint32_t pendingVarCount_ = 0;
    bool pending_ = false;
};
