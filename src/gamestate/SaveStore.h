#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/NamedSavable.h"

// Result codes of every save and load operation.
enum SaveResult : int {
    SAVE_OK = 0,
    SAVE_NO_KEY = 1,        // the store has no key
    SAVE_NO_FILE = 2,       // the file cannot be opened, created or read; the slot holds no save
    SAVE_NO_MEMORY = 3,     // no memory for the save body
    SAVE_BAD_FORMAT = 4,    // wrong magic or a header that does not fit; a failed write; no slot memory
    SAVE_KEY_MISMATCH = 6,  // the stored key is not the store's
    SAVE_BAD_BODY = 9,      // the body does not unpack or its items do not add up
};

// Save image header: magic, item count, key length, stored body size, unpacked body size
// (0: stored unpacked), header blob size, note length.
inline constexpr uint32_t kSaveImageHeaderSize = 40;
inline constexpr char kSaveImageMagic[] = "KORVA_GAME_SAVE_";
// Largest plain body a reader accepts.
inline constexpr uint64_t kMaxSaveBodySize = 64ull * 1024 * 1024;

// A container of named blobs (owned) and registered components (not owned) that turns
// them into a save image and back.
class SaveStore {
public:
    SaveStore();
    virtual ~SaveStore();
    SaveStore(const SaveStore&) = delete;
    SaveStore& operator=(const SaveStore&) = delete;

    // Removes every component with that name, appends this one and names it.
    virtual void Register(NamedSavable* component, const char* name);
    // The first registered component with that name, or null.
    virtual NamedSavable* Find(const char* name) const;
    // Removes the first component with that name (it is not destroyed).
    virtual void Unregister(const char* name);
    // Activate on every component in registration order.
    virtual void ActivateAll();

    // Sets the key from a stored record: a 16-bit little-endian length n, then n bytes
    // each XOR the record constant. A record shorter than it claims leaves the key empty.
    void SetKey(const uint8_t* record, size_t recordSize);
    const std::string& Key() const { return key_; }

    // Destroys every blob, forgets every component, frees the header blob and sets the
    // note to "". The key stays.
    void Clear();

    // The data of the blob of that name, re-allocated to size zero bytes, or of a new blob
    // appended with that name; null for size 0 (the blob exists then) or without memory.
    uint8_t* CreateBlob(const char* name, uint32_t size);
    // The data of the first blob with that name, or null.
    uint8_t* FindBlob(const char* name) const;
    // The first blob with that name, or null.
    NamedBlob* FindBlobItem(const char* name) const;
    // The blobs in list order.
    size_t BlobCount() const { return blobs_.size(); }
    const NamedBlob& BlobAt(size_t i) const { return *blobs_[i]; }

    // Frees the header blob and makes a new one of size zero bytes. Returns it, or null
    // (no header blob) for size 0 or without memory.
    uint8_t* AllocHeaderBlob(uint32_t size);
    const uint8_t* HeaderBlob() const { return header_.get(); }
    uint8_t* HeaderBlob() { return header_.get(); }
    uint32_t HeaderBlobSize() const { return headerSize_; }

    // Each returns a SaveResult. Paths are engine paths. A file is replaced whole or not at
    // all; with `toDisk` it is also flushed to the disk before this returns.
    int SaveToFile(const std::string& path, bool toDisk = true);
    int LoadFromFile(const std::string& path);
    // Reads only the header blob of a save file (the key is not compared).
    int ReadHeaderFromFile(const std::string& path);
    // Slot operations on the global slot store; a slot outside it gives 4 (save) or 2 (load).
    int SaveToSlot(int slot);
    int LoadFromSlot(int slot);

    // Builds the image of the store: the blobs, then the components. A blob of a registered
    // component's name (a second item of that name in a loaded image) is left out, since the
    // next load would give it to the component in place of the component's own item.
    // Returns 0 with the image and its size, or 3.
    int BuildImage(std::unique_ptr<uint8_t[]>& image, uint32_t& size) const;
    // Reads an image into the store: 0, 4, 6 or 9. Nothing changes unless it returns 0;
    // the image is never written to.
    int RestoreImage(const uint8_t* image, size_t size);

private:
    struct Header {
        uint32_t itemCount, keyLength, storedSize, unpackedSize, headerSize, noteLength;
    };
    // Checks the magic and that the header's parts lie in the image. Returns 0 or 4.
    static int ParseHeader(const uint8_t* image, size_t size, Header& header);
    int CheckKey(const uint8_t* stored, uint32_t length) const;
    // True when a registered component has the blob's name.
    bool Shadowed(const NamedBlob& blob) const;

    std::vector<std::unique_ptr<NamedBlob>> blobs_;
    std::vector<NamedSavable*> components_;
    std::string key_;
    std::unique_ptr<uint8_t[]> header_;
    uint32_t headerSize_ = 0;
    std::string note_;
};

// What a SaveResult other than SAVE_OK means for a load, in words.
const char* SaveLoadFailureText(int code);
// Tells once on stderr that the save file or "cfg.cfg" at `path` (an engine path) did not
// load with `code`: `what` ("save", "settings") and the file, and why; `after` is added to
// the line (what happens now), "" for nothing.
void ReportSaveLoadFailure(const char* what, const std::string& path, int code, const char* after = "");

// Key storage transform (its own inverse) and body scramble shared by writer and reader.
uint8_t StoreKeyByte(uint8_t b);
void ScrambleBody(uint8_t* body, size_t n, const std::string& key);
void UnscrambleBody(uint8_t* body, size_t n, const std::string& key);
