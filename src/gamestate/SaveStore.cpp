/*
 * Turns named components and named blobs into one save image and back, for files and memory slots
 * alike. BuildImage lays the items end to end, scrambles them with the key, packs them and puts a
 * header, the header blob, the note and the key in front. RestoreImage undoes this into
 * temporaries, offers the components their items and changes the store once none has refused.
 * Saving, loading and header reading return SAVE_NO_KEY without a key, so SetKey comes first.
 * Components are borrowed pointers that must stay valid while registered; blobs and the header
 * blob are owned.
 */
#include "gamestate/SaveStore.h"

#include <cassert>
#include <cstring>
#include <new>

#include "archive/LzssCodec.h"
#include "core/CoreState.h"
#include "core/EngineConstants.h"
#include "core/Paths.h"
#include "gamestate/BufferRegistry.h"
#include "gamestate/SaveSlotStore.h"
#include "platform/ErrorLog.h"
#include "platform/HostFileWrite.h"
#include "platform/HostPath.h"

namespace {

constexpr size_t kMagicSize = 16;

std::unique_ptr<uint8_t[]> NewBytes(uint64_t n) {
    // One byte at least, so an empty body still has a buffer to point at.
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[n ? n : 1]);
}

}  // namespace

uint8_t StoreKeyByte(uint8_t b) { return b ^ kSaveKeyStorageXor; }

// Adds the key bytes to the body modulo 256, starting the key over at its end. With key bytes 3
// and 250, a body of 10, 10, 10 becomes 13, 4, 13; UnscrambleBody subtracts the same bytes and
// gets the body back.
void ScrambleBody(uint8_t* body, size_t n, const std::string& key) {
    if (key.empty()) return;
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
        body[i] = uint8_t(body[i] + uint8_t(key[k]));
        if (++k == key.size()) k = 0;
    }
}

void UnscrambleBody(uint8_t* body, size_t n, const std::string& key) {
    if (key.empty()) return;
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
        body[i] = uint8_t(body[i] - uint8_t(key[k]));
        if (++k == key.size()) k = 0;
    }
}

SaveStore::SaveStore() = default;

SaveStore::~SaveStore() { Clear(); }

// Entries that answer to the name are dropped first, so the new component takes their place. It
// goes to the end of the list, which is also the order of saving and activating.
void SaveStore::Register(NamedSavable* component, const char* name) {
    if (!component) return;
    for (size_t i = 0; i < components_.size();) {
        if (components_[i]->IsName(name)) {
            components_.erase(components_.begin() + i);
        } else {
            // Erasing moves the next entry to i, so i advances only when nothing was erased.
            ++i;
        }
    }
    components_.push_back(component);
    component->SetName(name);
}

NamedSavable* SaveStore::Find(const char* name) const {
    for (NamedSavable* c : components_)
        if (c->IsName(name)) return c;
    return nullptr;
}

void SaveStore::Unregister(const char* name) {
    for (size_t i = 0; i < components_.size(); ++i) {
        if (components_[i]->IsName(name)) {
            components_.erase(components_.begin() + i);
            return;
        }
    }
}

void SaveStore::ActivateAll() {
    for (NamedSavable* c : components_) c->Activate();
}

// The record is a 16-bit little-endian length followed by that many masked key bytes. A length of
// 3 needs a record of at least 5 bytes; in a shorter one the key stays empty, and saves and loads
// return SAVE_NO_KEY.
void SaveStore::SetKey(const uint8_t* record, size_t recordSize) {
    key_.clear();
    if (!record || recordSize < 2) return;
    size_t n = platform::ReadLe16(record);
    if (n > recordSize - 2) return;
    for (size_t i = 0; i < n; ++i) key_.push_back(char(record[2 + i] ^ kKeyRecordXor));
}

// The key stays, so the store can be filled and saved again without SetKey. Components are only
// forgotten here, not deleted.
void SaveStore::Clear() {
    blobs_.clear();
    components_.clear();
    header_.reset();
    headerSize_ = 0;
    note_.clear();
}

// For a listed blob, a size of 0 changes nothing and returns null. A new blob is listed whatever
// its Alloc returns, so null does not mean that the name is missing.
uint8_t* SaveStore::CreateBlob(const char* name, uint32_t size) {
    if (NamedBlob* blob = FindBlobItem(name)) {
        if (size == 0) return nullptr;
        return blob->Alloc(size);
    }
    std::unique_ptr<NamedBlob> blob(new (std::nothrow) NamedBlob);
    if (!blob) return nullptr;
    blob->SetName(name);
    uint8_t* data = blob->Alloc(size);
    blobs_.push_back(std::move(blob));
    return data;
}

uint8_t* SaveStore::FindBlob(const char* name) const {
    NamedBlob* blob = FindBlobItem(name);
    return blob ? blob->GetData() : nullptr;
}

NamedBlob* SaveStore::FindBlobItem(const char* name) const {
    for (const auto& blob : blobs_)
        if (blob->IsName(name)) return blob.get();
    return nullptr;
}

// The old blob is freed first, so pointers to it become invalid even when the allocation fails.
uint8_t* SaveStore::AllocHeaderBlob(uint32_t size) {
    header_.reset();
    headerSize_ = 0;
    if (size == 0) return nullptr;
    header_.reset(new (std::nothrow) uint8_t[size]);
    if (!header_) return nullptr;
    std::memset(header_.get(), 0, size);
    headerSize_ = size;
    return header_.get();
}

// A blob that shares its name with a component is left out of the image; otherwise the image would
// hold two items of that name.
bool SaveStore::Shadowed(const NamedBlob& blob) const {
    for (const NamedSavable* c : components_)
        if (c->IsName(blob.Name())) return true;
    return false;
}

int SaveStore::BuildImage(std::unique_ptr<uint8_t[]>& image, uint32_t& size) const {
    uint64_t bodyLength = 0;
    uint32_t itemCount = 0;
    for (const auto& blob : blobs_) {
        if (Shadowed(*blob)) continue;
        bodyLength += blob->GetTotalSize();
        ++itemCount;
    }
    for (const NamedSavable* c : components_) bodyLength += c->GetTotalSize();
    itemCount += uint32_t(components_.size());
    uint64_t headerLength = uint64_t(kSaveImageHeaderSize) + headerSize_ + note_.size() + key_.size();
    // Together the two limits keep headerLength plus a body of kMaxSaveBodySize within 32 bits, as
    // the image size is returned in a uint32_t.
    if (bodyLength > kMaxSaveBodySize || headerLength > UINT32_MAX - kMaxSaveBodySize)
        return SAVE_NO_MEMORY;

    BufferHandle body(NewBytes(bodyLength).release());
    if (!body.Get()) return SAVE_NO_MEMORY;
    uint8_t* out = body.Get();
    for (const auto& blob : blobs_)
        if (!Shadowed(*blob)) out = blob->Save(out);
    for (const NamedSavable* c : components_) out = c->Save(out);
    // An item must write exactly the bytes its GetTotalSize announced, since the buffer was sized
    // from those sums.
    assert(out == body.Get() + bodyLength);
    ScrambleBody(body.Get(), bodyLength, key_);

    uint8_t* packed = nullptr;
    uint32_t packedSize = 0;
    // Starts as a failure, so a codec that cannot be allocated has the same effect as one that
    // fails to pack: the body is stored unpacked.
    int packResult = 1;
    {
        std::unique_ptr<LzssCodec> codec(new (std::nothrow) LzssCodec);
        if (codec) packResult = codec->Encode(body.Get(), uint32_t(bodyLength), &packed, &packedSize, 1);
    }
    std::unique_ptr<uint8_t[]> packedOwner(packResult == 0 ? packed : nullptr);
    uint32_t storedSize = packResult == 0 ? packedSize : uint32_t(bodyLength);

    uint64_t total = headerLength + storedSize;
    std::unique_ptr<uint8_t[]> result = NewBytes(total);
    if (!result) return SAVE_NO_MEMORY;
    uint8_t* p = result.get();
    std::memcpy(p, kSaveImageMagic, kMagicSize);
    WriteLe32(p + 16, itemCount);
    WriteLe32(p + 20, uint32_t(key_.size()));
    WriteLe32(p + 24, storedSize);
    // 0 marks an unpacked body; RestoreImage then takes the stored size as the body size.
    WriteLe32(p + 28, packResult == 0 ? uint32_t(bodyLength) : 0);
    WriteLe32(p + 32, headerSize_);
    WriteLe32(p + 36, uint32_t(note_.size()));
    p += kSaveImageHeaderSize;
    if (headerSize_) std::memcpy(p, header_.get(), headerSize_);
    p += headerSize_;
    for (char c : note_) *p++ = StoreKeyByte(uint8_t(c));
    for (char c : key_) *p++ = StoreKeyByte(uint8_t(c));
    if (storedSize) std::memcpy(p, packResult == 0 ? packedOwner.get() : body.Get(), storedSize);

    image = std::move(result);
    size = uint32_t(total);
    return SAVE_OK;
}

// Checks only what reading the header blob needs; RestoreImage tests the note, key and body
// lengths itself. The 64-bit sum keeps a huge length from wrapping round to a small one.
int SaveStore::ParseHeader(const uint8_t* image, size_t size, Header& header) {
    if (!image || size < kSaveImageHeaderSize) return SAVE_BAD_FORMAT;
    if (std::memcmp(image, kSaveImageMagic, kMagicSize) != 0) return SAVE_BAD_FORMAT;
    header.itemCount = ReadLe32(image + 16);
    header.keyLength = ReadLe32(image + 20);
    header.storedSize = ReadLe32(image + 24);
    header.unpackedSize = ReadLe32(image + 28);
    header.headerSize = ReadLe32(image + 32);
    header.noteLength = ReadLe32(image + 36);
    if (uint64_t(kSaveImageHeaderSize) + header.headerSize > size) return SAVE_BAD_FORMAT;
    return SAVE_OK;
}

int SaveStore::CheckKey(const uint8_t* stored, uint32_t length) const {
    if (length != key_.size()) return SAVE_KEY_MISMATCH;
    for (uint32_t i = 0; i < length; ++i)
        if (StoreKeyByte(stored[i]) != uint8_t(key_[i])) return SAVE_KEY_MISMATCH;
    return SAVE_OK;
}

int SaveStore::RestoreImage(const uint8_t* image, size_t size) {
    Header h;
    int code = ParseHeader(image, size, h);
    if (code != SAVE_OK) return code;
    // The key sits behind the header blob and the note: with 8 bytes of blob and 20 of note it
    // starts 28 bytes after the fixed header.
    uint64_t keyAt = uint64_t(kSaveImageHeaderSize) + h.headerSize + h.noteLength;
    uint64_t bodyAt = keyAt + h.keyLength;
    if (bodyAt + h.storedSize > size) return SAVE_BAD_FORMAT;
    code = CheckKey(image + keyAt, h.keyLength);
    if (code != SAVE_OK) return code;

    // Everything is read into temporaries first; the store changes only at the end.
    const uint8_t* stored = image + bodyAt;
    uint64_t bodyLength = h.unpackedSize != 0 ? h.unpackedSize : h.storedSize;
    if (bodyLength > kMaxSaveBodySize) return SAVE_BAD_BODY;
    std::unique_ptr<uint8_t[]> body;
    if (h.unpackedSize != 0) {
        std::unique_ptr<LzssCodec> codec(new (std::nothrow) LzssCodec);
        if (!codec) return SAVE_NO_MEMORY;
        uint8_t* out = nullptr;
        if (codec->Decode(stored, h.storedSize, &out, h.unpackedSize, 1) != 0) return SAVE_BAD_BODY;
        body.reset(out);
    } else {
        body = NewBytes(bodyLength);
        if (!body) return SAVE_NO_MEMORY;
        if (bodyLength) std::memcpy(body.get(), stored, bodyLength);
    }
    // The body was scrambled before packing, so this has to come after unpacking.
    UnscrambleBody(body.get(), bodyLength, key_);

    std::vector<std::unique_ptr<NamedBlob>> items;
    uint64_t pos = 0;
    for (uint32_t i = 0; i < h.itemCount; ++i) {
        // pos never passes bodyLength, so the subtraction cannot wrap. The item header must lie
        // inside the body before its two lengths are read; lengths of 6 and 20 make an item of
        // kItemHeaderSize + 26 bytes.
        if (bodyLength - pos < kItemHeaderSize) return SAVE_BAD_BODY;
        uint64_t itemLength = uint64_t(kItemHeaderSize) + ReadLe32(body.get() + pos) +
                              ReadLe32(body.get() + pos + 4);
        if (itemLength > bodyLength - pos) return SAVE_BAD_BODY;
        std::unique_ptr<NamedBlob> item(new (std::nothrow) NamedBlob);
        if (!item || !item->Load(body.get() + pos)) return SAVE_NO_MEMORY;
        items.push_back(std::move(item));
        pos += itemLength;
    }
    if (pos != bodyLength) return SAVE_BAD_BODY;

    std::unique_ptr<uint8_t[]> newHeader;
    if (h.headerSize) {
        newHeader = NewBytes(h.headerSize);
        if (!newHeader) return SAVE_NO_MEMORY;
        std::memcpy(newHeader.get(), image + kSaveImageHeaderSize, h.headerSize);
    }

    // Each component claims the first unclaimed item of its name; all must accept it.
    std::vector<bool> claimed(items.size(), false);
    std::vector<NamedSavable*> prepared;
    for (NamedSavable* c : components_) {
        for (size_t i = 0; i < items.size(); ++i) {
            if (claimed[i] || !c->IsName(items[i]->Name())) continue;
            claimed[i] = true;
            // Preparing has to leave the live state alone, as a later component may still refuse.
            // The one that refuses is not in the list yet, so its DiscardRestore is not called.
            if (c->PrepareRestore(*items[i]) != 0) {
                for (NamedSavable* p : prepared) p->DiscardRestore();
                return SAVE_BAD_BODY;
            }
            prepared.push_back(c);
            break;
        }
    }

    // No failure is returned from here on. A component without an item in the image is not touched
    // and keeps its state; unclaimed items become the new blobs.
    for (NamedSavable* p : prepared) p->CommitRestore();
    blobs_.clear();
    for (size_t i = 0; i < items.size(); ++i)
        if (!claimed[i]) blobs_.push_back(std::move(items[i]));
    header_ = std::move(newHeader);
    headerSize_ = h.headerSize;
    note_.clear();
    return SAVE_OK;
}

int SaveStore::SaveToFile(const std::string& path, bool toDisk) {
    if (key_.empty()) return SAVE_NO_KEY;
    std::unique_ptr<uint8_t[]> image;
    uint32_t size = 0;
    int code = BuildImage(image, size);
    if (code != SAVE_OK) return code;
    return platform::WriteFileAtomic(path, image.get(), size,
                                     toDisk ? platform::WriteSync::kToDisk : platform::WriteSync::kRenameOnly);
}

int SaveStore::LoadFromFile(const std::string& path) {
    if (key_.empty()) return SAVE_NO_KEY;
    std::unique_ptr<uint8_t[]> bytes = ReadWholeFile(path);
    if (!bytes) return SAVE_NO_FILE;
    // LastReadSize belongs to the ReadWholeFile above, so no other file may be read in between.
    return RestoreImage(bytes.get(), LastReadSize());
}

// Replaces the header blob and empties the note; components and blobs stay. The stored key is not
// compared and the body is not checked, so SAVE_OK does not promise that the whole save loads.
int SaveStore::ReadHeaderFromFile(const std::string& path) {
    if (key_.empty()) return SAVE_NO_KEY;
    std::unique_ptr<uint8_t[]> bytes = ReadWholeFile(path);
    if (!bytes) return SAVE_NO_FILE;
    Header h;
    int code = ParseHeader(bytes.get(), LastReadSize(), h);
    if (code != SAVE_OK) return code;
    std::unique_ptr<uint8_t[]> newHeader;
    if (h.headerSize) {
        newHeader = NewBytes(h.headerSize);
        if (!newHeader) return SAVE_NO_MEMORY;
        std::memcpy(newHeader.get(), bytes.get() + kSaveImageHeaderSize, h.headerSize);
    }
    header_ = std::move(newHeader);
    headerSize_ = h.headerSize;
    note_.clear();
    return SAVE_OK;
}

// The image is complete before the slot is touched, so a failed build keeps the slot's old one.
int SaveStore::SaveToSlot(int slot) {
    if (key_.empty()) return SAVE_NO_KEY;
    SaveSlotStore& slots = GetSaveSlotStore();
    if (slot < 0 || slot >= slots.SlotCount()) return SAVE_BAD_FORMAT;
    std::unique_ptr<uint8_t[]> image;
    uint32_t size = 0;
    int code = BuildImage(image, size);
    if (code != SAVE_OK) return code;
    uint8_t* target = slots.AllocSlot(slot, size);
    if (!target) return SAVE_BAD_FORMAT;
    std::memcpy(target, image.get(), size);
    return SAVE_OK;
}

// GetData is null for an empty slot and for one out of range, so both come back as SAVE_NO_FILE.
int SaveStore::LoadFromSlot(int slot) {
    if (key_.empty()) return SAVE_NO_KEY;
    const SaveSlotStore& slots = GetSaveSlotStore();
    const uint8_t* image = slots.GetData(slot);
    if (!image) return SAVE_NO_FILE;
    return RestoreImage(image, slots.GetSize(slot));
}

const char* SaveLoadFailureText(int code) {
    switch (code) {
        case SAVE_NO_KEY: return "the store has no key";
        case SAVE_NO_FILE: return "the file cannot be read";
        case SAVE_NO_MEMORY: return "no memory for the save body";
        case SAVE_BAD_FORMAT: return "not a save image (wrong magic, or a header that does not fit the file)";
        case SAVE_KEY_MISMATCH: return "the stored key does not match (a save of another game or build)";
        case SAVE_BAD_BODY: return "the packed body does not unpack, or does not hold a whole save";
        default: return "it does not load";
    }
}

void ReportSaveLoadFailure(const char* what, const std::string& path, int code, const char* after) {
    // A file that is not there is "not found"; one that is there and gives no bytes cannot be read.
    const char* why =
        code == SAVE_NO_FILE && !platform::IsRegularHostFile(path) ? "not found" : SaveLoadFailureText(code);
    // The key joins what, path and code, so another code for the same file counts as a new
    // failure. The zero characters keep the parts apart.
    platform::LogErrorOnce(SaidErrors(), std::string(what) + '\0' + path + '\0' + std::to_string(code),
                           "%s %s: %s (code %d)%s", what, platform::LogPath(path).c_str(), why, code, after);
}
