#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ByteReader.h"

class NamedBlob;

// Item header inside a save body: u32 name length, u32 payload size, then the name bytes.
inline constexpr uint32_t kItemHeaderSize = 8;

// Base of everything a save store holds: a name and the operations to size, save,
// restore from a blob and activate. Components restore in two steps so that a store can
// refuse a whole image when any one of them refuses its payload: PrepareRestore checks
// the payload and builds the new state aside, then CommitRestore or DiscardRestore.
class NamedSavable {
public:
    virtual ~NamedSavable() = default;

    // Sets the name (a C string; null gives the empty name).
    virtual void SetName(const char* name);
    // The name, "" when empty.
    virtual const char* GetName() const;
    // 1 when the name has the given text's length and bytes, else 0.
    virtual int IsName(const char* name) const;
    // The same for a byte string (names may hold any bytes).
    int IsName(const std::string& name) const;
    // Raw data of a blob; components return null.
    virtual uint8_t* Alloc(uint32_t size) = 0;
    virtual uint8_t* GetData() = 0;
    // Byte size of the item's payload.
    virtual uint32_t GetSavedSize() const = 0;
    // Writes the whole item (header, then payload) at out; returns the byte after it.
    virtual uint8_t* Save(uint8_t* out) const = 0;
    // Reads nothing and returns in.
    virtual const uint8_t* Load(const uint8_t* in) { return in; }
    // Checks the payload of a same-named blob and keeps the state it describes aside.
    // Returns 0, or non-zero when the payload does not add up (nothing is kept then). A blob
    // without data is accepted and restores nothing.
    virtual int PrepareRestore(const NamedBlob& blob) = 0;
    // Takes the state kept by the last successful PrepareRestore.
    virtual void CommitRestore() = 0;
    // Forgets the state kept by PrepareRestore.
    virtual void DiscardRestore() = 0;
    // PrepareRestore, then CommitRestore when it succeeded. Returns its code.
    int Restore(const NamedBlob& blob);
    // Called when the owning context becomes current; does nothing here.
    virtual void Activate() {}

    // Name length + 8 + GetSavedSize, as the item takes in a save body.
    uint64_t GetTotalSize() const;
    // Writes the item header; returns the byte after it.
    uint8_t* SaveHeader(uint8_t* out) const;
    // Reads an item header from at least 8 bytes that are followed by its name: data size
    // := the payload size, name := the name bytes. Returns the byte after the name. The
    // caller first checks that the header, the name and the payload lie in its buffer.
    const uint8_t* LoadHeader(const uint8_t* in);

    // The payload size set by LoadHeader (a blob's data size).
    uint32_t DataSize() const { return dataSize_; }
    const std::string& Name() const { return name_; }

protected:
    std::string name_;
    uint32_t dataSize_ = 0;
};

// A plain named byte buffer owned by its store: settings, flag bitsets and any item of a
// read image that no component claimed.
class NamedBlob : public NamedSavable {
public:
    NamedBlob() = default;
    ~NamedBlob() override = default;

    // For size 0 returns null and changes nothing. Otherwise a new zero-filled buffer of
    // size bytes replaces the old data; null (old data kept) when memory runs out.
    uint8_t* Alloc(uint32_t size) override;
    uint8_t* GetData() override { return data_.get(); }
    const uint8_t* GetData() const { return data_.get(); }
    uint32_t GetSavedSize() const override { return dataSize_; }
    uint8_t* Save(uint8_t* out) const override;
    // Reads the item header and its payload; the caller has checked that the whole item
    // lies in its buffer. Returns the byte after the item, or null when memory runs out.
    const uint8_t* Load(const uint8_t* in) override;
    // Takes the other blob's name and a copy of its data.
    int PrepareRestore(const NamedBlob& blob) override;
    void CommitRestore() override {}
    void DiscardRestore() override {}
    // Changes the size keeping the first bytes; new bytes are 0. Returns the data, or
    // null when memory runs out (the blob is then unchanged) or size is 0 (data freed).
    uint8_t* Resize(uint32_t size);
    // Frees the data; data size := 0.
    void FreeData();

private:
    std::unique_ptr<uint8_t[]> data_;
};

// The save formats' little-endian words, for the components that write and read them.
using platform::ReadLe32;
using platform::WriteLe32;
