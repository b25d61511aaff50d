/*
 * Gives items a name and a byte layout for saving, and implements the blob that owns a plain
 * buffer. Save and Load share the header routines, so both must agree on its layout. In a blob,
 * dataSize_ describes both the stored payload and the live buffer, so the two must change
 * together.
 */
#include "core/NamedSavable.h"

#include <cstring>
#include <new>

void NamedSavable::SetName(const char* name) { name_ = name ? name : ""; }

const char* NamedSavable::GetName() const { return name_.c_str(); }

int NamedSavable::IsName(const char* name) const {
    if (!name) return name_.empty() ? 1 : 0;
    size_t n = std::strlen(name);
    // Comparing lengths first keeps a name with an embedded zero byte from matching its C string
    // prefix.
    return n == name_.size() && std::memcmp(name, name_.data(), n) == 0 ? 1 : 0;
}

int NamedSavable::IsName(const std::string& name) const { return name == name_ ? 1 : 0; }

int NamedSavable::Restore(const NamedBlob& blob) {
    int code = PrepareRestore(blob);
    if (code == 0) CommitRestore();
    return code;
}

uint64_t NamedSavable::GetTotalSize() const {
    // Summed in 64 bits so that a payload near 4 GB does not wrap. A 5-byte name with 16 payload
    // bytes takes 29.
    return uint64_t(name_.size()) + kItemHeaderSize + GetSavedSize();
}

uint8_t* NamedSavable::SaveHeader(uint8_t* out) const {
    WriteLe32(out, static_cast<uint32_t>(name_.size()));
    WriteLe32(out + 4, GetSavedSize());
    if (!name_.empty()) std::memcpy(out + 8, name_.data(), name_.size());
    return out + kItemHeaderSize + name_.size();
}

const uint8_t* NamedSavable::LoadHeader(const uint8_t* in) {
    uint32_t nameLength = ReadLe32(in);
    dataSize_ = ReadLe32(in + 4);
    name_.assign(reinterpret_cast<const char*>(in + kItemHeaderSize), nameLength);
    return in + kItemHeaderSize + nameLength;
}

uint8_t* NamedBlob::Alloc(uint32_t size) {
    if (size == 0) return nullptr;
    std::unique_ptr<uint8_t[]> fresh(new (std::nothrow) uint8_t[size]);
    if (!fresh) return nullptr;
    std::memset(fresh.get(), 0, size);
    data_ = std::move(fresh);
    dataSize_ = size;
    return data_.get();
}

uint8_t* NamedBlob::Save(uint8_t* out) const {
    out = SaveHeader(out);
    // An empty blob has a null buffer, which memcpy must not be given even for 0 bytes.
    if (dataSize_ != 0) std::memcpy(out, data_.get(), dataSize_);
    return out + dataSize_;
}

const uint8_t* NamedBlob::Load(const uint8_t* in) {
    const uint8_t* payload = LoadHeader(in);
    // LoadHeader has put the payload size into dataSize_, and FreeData resets it to 0, so it is
    // saved first.
    uint32_t size = dataSize_;
    FreeData();
    if (size == 0) return payload;
    if (!Alloc(size)) return nullptr;
    std::memcpy(data_.get(), payload, size);
    return payload + size;
}

// A blob changes right here; its CommitRestore and DiscardRestore do nothing.
int NamedBlob::PrepareRestore(const NamedBlob& blob) {
    name_ = blob.Name();
    if (blob.DataSize() == 0 || !blob.GetData()) {
        FreeData();
        return 0;
    }
    if (!Alloc(blob.DataSize())) return 3;
    std::memcpy(data_.get(), blob.GetData(), blob.DataSize());
    return 0;
}

uint8_t* NamedBlob::Resize(uint32_t size) {
    if (size == 0) {
        FreeData();
        return nullptr;
    }
    std::unique_ptr<uint8_t[]> fresh(new (std::nothrow) uint8_t[size]);
    if (!fresh) return nullptr;
    // Growing from 10 to 16 bytes keeps 10 and clears 6; shrinking to 4 keeps 4 and clears none.
    uint32_t keep = size < dataSize_ ? size : dataSize_;
    if (keep) std::memcpy(fresh.get(), data_.get(), keep);
    std::memset(fresh.get() + keep, 0, size - keep);
    data_ = std::move(fresh);
    dataSize_ = size;
    return data_.get();
}

void NamedBlob::FreeData() {
    data_.reset();
    dataSize_ = 0;
}
