#include "script/NovelFileMgrInfo.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "script/FileOpcodes.h"
#include "script/GameStateLink.h"

namespace {

constexpr size_t kDataSizeOffset = 1108;

// The inline string number of a file jump or call; -1 (no string) when the word would lie
// past the code's end, like any other missing operand.
int32_t InlineString(NovelFileContext& file) {
    const ScriptMachine& m = file.GetMachine();
    if (m.Main().pc >= m.CodeWords()) return -1;
    return static_cast<int32_t>(file.FetchWord());
}

// The data limit for a file when `held` words are taken by the rest of its stack.
uint32_t DataLimitBeside(uint64_t held) {
    return held >= kMaxNovelFileDataWords ? 0 : static_cast<uint32_t>(kMaxNovelFileDataWords - held);
}

// Walks the F records of a payload assuming dataBytesPerWord bytes per data word.
// Returns true when they end exactly at end.
bool RecordsFit(const uint8_t* p, const uint8_t* end, uint32_t files, uint32_t dataBytesPerWord) {
    for (uint32_t i = 0; i < files; ++i) {
        uint64_t left = static_cast<uint64_t>(end - p);
        if (left < kFileRecordFixedSize) return false;
        uint64_t dataWords = ReadLe32(p + kDataSizeOffset);
        uint64_t nameLength = ReadLe32(p + kScriptContextSize);
        uint64_t record = kFileRecordFixedSize + nameLength + dataWords * dataBytesPerWord;
        if (record > left) return false;
        p += record;
    }
    return p == end;
}

}  // namespace

NovelFileContext::~NovelFileContext() { Clear(); }

uint8_t* NovelFileContext::Save(uint8_t* out) const {
    const ScriptContext& ctx = machine_.Main();
    ctx.Store(out);
    out += kScriptContextSize;
    WriteLe32(out, static_cast<uint32_t>(name_.size()));
    out += 4;
    if (!name_.empty()) std::memcpy(out, name_.data(), name_.size());
    out += name_.size();
    // The whole data area, D words; words the machine does not hold are written as 0.
    uint64_t bytes = uint64_t(ctx.dataSize) * 4;
    uint64_t held = uint64_t(machine_.DataWords()) * 4;
    uint64_t copy = held < bytes ? held : bytes;
    // The machine offers its data area only for writing; it is only read here.
    if (copy) std::memcpy(out, const_cast<ScriptMachine&>(machine_).Data(), copy);
    if (bytes > copy) std::memset(out + copy, 0, bytes - copy);
    return out + bytes;
}

const uint8_t* NovelFileContext::Load(const uint8_t* in, const uint8_t* end,
                                      uint32_t dataBytesPerWord) {
    uint64_t left = static_cast<uint64_t>(end - in);
    if (left < kFileRecordFixedSize) return nullptr;
    uint32_t nameLength = ReadLe32(in + kScriptContextSize);
    uint32_t dataWords = ReadLe32(in + kDataSizeOffset);
    uint64_t dataBytes = uint64_t(dataWords) * dataBytesPerWord;
    if (uint64_t(kFileRecordFixedSize) + nameLength + dataBytes > left) return nullptr;
    if (dataWords > kMaxScriptDataWords) return nullptr;

    const uint8_t* namePtr = in + kFileRecordFixedSize;
    // A record whose script does not load (a save of another game, or a damaged one)
    // could only restore a story that runs nothing.
    if (SetFile(std::string(reinterpret_cast<const char*>(namePtr), nameLength)) != 1) return nullptr;

    ScriptContext stored;
    if (!stored.Restore(in)) return nullptr;
    // A program counter past the code is kept: a jump can put it there, every fetch past
    // the code gives 0, and refusing it would make such a save unloadable.
    machine_.Main() = stored;
    if (dataWords != 0) {
        if (!machine_.AllocData(dataWords)) return nullptr;
        if (dataBytes) std::memcpy(machine_.Data(), namePtr + nameLength, dataBytes);
    }
    return namePtr + nameLength + dataBytes;
}

void NovelFileContext::SavedSize(uint64_t& total) const {
    total += kFileRecordFixedSize + name_.size() + uint64_t(machine_.Main().dataSize) * 4;
}

int NovelFileContext::SetFile(const std::string& name) {
    int result = machine_.Load(name);
    if (result == 1) name_ = name;
    return result;
}

int NovelFileContext::ExecOp(ScriptContext& ctx, uint32_t opcode) {
    return machine_.ExecOp(ctx, opcode) == 1 ? 1 : 0;
}

void NovelFileContext::Restart() { machine_.ResetMain(); }

void NovelFileContext::ResetStatus() {
    ScriptContext& ctx = machine_.Main();
    ctx.status = SCRIPT_OK;
    ctx.result = 0;
    ctx.halt = 0;
}

uint32_t NovelFileContext::FetchWord() { return machine_.FetchWord(machine_.Main()); }

void NovelFileContext::Jump(uint32_t address) { machine_.SetMainPC(address); }

void NovelFileContext::PushExpr(int32_t v) { machine_.PushExpr(machine_.Main(), v); }

int32_t NovelFileContext::PopExpr() { return machine_.PopExpr(machine_.Main()); }

void NovelFileContext::Clear() {
    machine_.Unload();
    name_.clear();
}

NovelFileMgrInfo::~NovelFileMgrInfo() { ClearStack(); }

void GameVarBinding::Bind(const NovelFileMgrInfo* owner, int32_t* vars, uint32_t count) {
    hostVars_.Set(vars, count * 4);
    owner_ = vars ? owner : nullptr;
}

void GameVarBinding::Unbind(const NovelFileMgrInfo* owner) {
    if (owner_ != owner) return;
    hostVars_.Set(nullptr, 0);
    owner_ = nullptr;
}

void NovelFileMgrInfo::SetVarCount(int32_t n) { GetGameVarBinding().SetCount(n); }

uint32_t NovelFileMgrInfo::GetVarCount() { return GetGameVarBinding().Count(); }

void NovelFileMgrInfo::ClearStack() {
    stack_.clear();
    // A stack that outlives its engine has no machines left to unbind from.
    if (GameVarBinding* binding = FindGameVarBinding()) binding->Unbind(this);
    vars_.reset();
    varCount_ = 0;
}

void NovelFileMgrInfo::AllocVars() {
    GetGameVarBinding().Unbind(this);
    vars_.reset(GetVarCount() ? new (std::nothrow) int32_t[GetVarCount()]() : nullptr);
    varCount_ = vars_ ? GetVarCount() : 0;
}

NovelFileContext* NovelFileMgrInfo::GetTopFile() const {
    return stack_.empty() ? nullptr : stack_.back().get();
}

NovelFileContext* NovelFileMgrInfo::PushFile() {
    std::unique_ptr<NovelFileContext> file(new (std::nothrow) NovelFileContext);
    if (!file) return nullptr;
    file->Restart();
    file->ResetStatus();
    stack_.push_back(std::move(file));
    return stack_.back().get();
}

void NovelFileMgrInfo::PopFile() {
    if (!stack_.empty()) stack_.pop_back();
}

void NovelFileMgrInfo::LoadNamed(NovelFileContext& file, const std::string& name) {
    // The name is copied first: the load empties the string table it may come from.
    file.GetMachine().SetDataLimit(DataLimitBeside(DataWordsBesides(&file)));
    file.SetFile(name);
    file.Restart();
}

uint64_t NovelFileMgrInfo::DataWordsBesides(const NovelFileContext* except) const {
    uint64_t held = 0;
    for (const auto& file : stack_)
        if (file.get() != except) held += file->GetMachine().DataWords();
    return held;
}

// The file stack and its top file.
struct FileOpContext {
    NovelFileMgrInfo& files;
    NovelFileContext& top;

    // The file takes the named script and starts it, within the data the rest of the stack
    // leaves it.
    void LoadNamed(NovelFileContext& file, const std::string& name) { files.LoadNamed(file, name); }
};

namespace {

// The engine's names of the file opcodes are the codes of these rows.
static_assert(RowOfCode(kFileOpcodes, FILE_JUMP)->handler == &FileOp_FILEJUMP &&
              RowOfCode(kFileOpcodes, FILE_CALL)->handler == &FileOp_FILECALL &&
              RowOfCode(kFileOpcodes, FILE_RETURN)->handler == &FileOp_FILERET &&
              RowOfCode(kFileOpcodes, FILE_JUMP_POP)->handler == &FileOp_FILEJUMPS &&
              RowOfCode(kFileOpcodes, FILE_CALL_POP)->handler == &FileOp_FILECALLS);

// The top file loads the file its string s names and restarts.
void JumpToFile(FileOpContext& c, int32_t s) {
    std::string name = c.top.GetString(s);
    c.LoadNamed(c.top, name);
}

// A new file on top loads the file the caller's string s names.
void CallFile(FileOpContext& c, int32_t s) {
    std::string name = c.top.GetString(s);
    // A call on a full stack is refused the way a file that does not load is: the callee
    // stays empty, so it can call no further.
    const bool full = c.files.FileCount() >= kMaxNovelFileDepth;
    if (NovelFileContext* callee = c.files.PushFile()) {
        if (full) {
            std::fprintf(stderr, "file call to %s: more than %zu files deep\n", name.c_str(), kMaxNovelFileDepth);
            callee->Restart();
        } else {
            c.LoadNamed(*callee, name);
        }
    }
}

}  // namespace

void FileOp_FILEJUMP(FileOpContext& c) { JumpToFile(c, InlineString(c.top)); }
void FileOp_FILECALL(FileOpContext& c) { CallFile(c, InlineString(c.top)); }

void FileOp_FILERET(FileOpContext& c) {
    if (GameStateLink* link = GetGameStateLink()) link->ClearLogAndChoices();
    c.files.PopFile();
}

void FileOp_FILEJUMPS(FileOpContext& c) { JumpToFile(c, c.top.PopExpr()); }
void FileOp_FILECALLS(FileOpContext& c) { CallFile(c, c.top.PopExpr()); }

int NovelFileMgrInfo::Step(uint32_t opcode) {
    NovelFileContext* top = GetTopFile();
    if (!top) return 1;
    ScriptContext& ctx = top->GetMachine().Main();
    if (top->ExecOp(ctx, opcode)) {
        result_ = ctx.result;
        return 1;
    }
    const FileOpcodeRow* row = RowOfCode(kFileOpcodes, opcode);
    if (!row) return 0;
    FileOpContext c{*this, *top};
    row->handler(c);
    return 1;
}

uint32_t NovelFileMgrInfo::FetchWord() {
    NovelFileContext* top = GetTopFile();
    return top ? top->FetchWord() : 0;
}

void NovelFileMgrInfo::Jump(uint32_t address) {
    if (NovelFileContext* top = GetTopFile()) top->Jump(address);
}

void NovelFileMgrInfo::BindVars() { GetGameVarBinding().Bind(this, vars_.get(), varCount_); }

uint32_t NovelFileMgrInfo::GetSavedSize() const {
    uint64_t total = 8 + uint64_t(varCount_) * 4;
    for (const auto& file : stack_) file->SavedSize(total);
    return total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
}

uint8_t* NovelFileMgrInfo::Save(uint8_t* out) const {
    out = SaveHeader(out);
    WriteLe32(out, static_cast<uint32_t>(stack_.size()));
    WriteLe32(out + 4, varCount_);
    out += 8;
    for (uint32_t i = 0; i < varCount_; ++i, out += 4) WriteLe32(out, static_cast<uint32_t>(vars_[i]));
    for (const auto& file : stack_) out = file->Save(out);
    return out;
}

int NovelFileMgrInfo::PrepareRestore(const NamedBlob& blob) {
    DiscardRestore();
    const uint8_t* p = blob.GetData();
    uint32_t size = blob.DataSize();
    if (!p || size == 0) return 0;
    if (size < 8) return 4;
    const uint8_t* end = p + size;
    uint32_t files = ReadLe32(p);
    uint32_t storedVars = ReadLe32(p + 4);
    if (uint64_t(storedVars) * 4 > size - 8) return 4;
    const uint8_t* records = p + 8 + uint64_t(storedVars) * 4;

    // Data areas are written as 4 x D bytes; older saves hold D bytes. Only one of the two
    // readings can end exactly at the payload's end unless every D is 0.
    uint32_t bytesPerWord = 0;
    if (RecordsFit(records, end, files, 4)) {
        bytesPerWord = 4;
    } else if (RecordsFit(records, end, files, 1)) {
        bytesPerWord = 1;
    } else {
        return 4;
    }

    std::unique_ptr<int32_t[]> vars(GetVarCount() ? new (std::nothrow) int32_t[GetVarCount()]() : nullptr);
    if (GetVarCount() && !vars) return 3;
    uint32_t copy = storedVars < GetVarCount() ? storedVars : GetVarCount();
    for (uint32_t i = 0; i < copy; ++i) vars[i] = static_cast<int32_t>(ReadLe32(p + 8 + 4 * i));

    // No running stack grows past one empty file above the deepest that holds a script.
    if (files > kMaxNovelFileDepth + 1) return 4;
    std::vector<std::unique_ptr<NovelFileContext>> stack;
    const uint8_t* q = records;
    uint64_t held = 0;
    for (uint32_t i = 0; i < files; ++i) {
        std::unique_ptr<NovelFileContext> file(new (std::nothrow) NovelFileContext);
        if (!file) return 3;
        file->Restart();
        file->ResetStatus();
        file->GetMachine().SetDataLimit(DataLimitBeside(held));
        q = file->Load(q, end, bytesPerWord);
        if (!q) return 4;
        held += file->GetMachine().DataWords();
        stack.push_back(std::move(file));
    }

    pendingStack_ = std::move(stack);
    pendingVars_ = std::move(vars);
    pendingVarCount_ = GetVarCount();
    pending_ = true;
    return 0;
}

void NovelFileMgrInfo::CommitRestore() {
    if (!pending_) return;
    bool wasBound = GetGameVarBinding().IsBound(this);
    stack_ = std::move(pendingStack_);
    vars_ = std::move(pendingVars_);
    varCount_ = vars_ ? pendingVarCount_ : 0;
    pending_ = false;
    // The machines must never keep the released table.
    if (wasBound) BindVars();
}

void NovelFileMgrInfo::DiscardRestore() {
    pendingStack_.clear();
    pendingVars_.reset();
    pendingVarCount_ = 0;
    pending_ = false;
}
