#pragma once

#include <cstdint>

// Shared reference counts of buffers, by address. Ids count up from 1 and are never reused.
class BufferRegistry {
public:
    // The id of the buffer: a listed address counts one more reference, a new one is
    // listed with one reference.
    static int Register(const void* buffer);
    // Drops one reference of the id. Returns 1 when that was the last one (the entry is
    // gone), else 0, also for an id that is not listed.
    static int Release(int id);
};

class BufferHandleBase {
public:
    virtual ~BufferHandleBase() = default;
};

// Holds one reference of a new[] byte buffer; the last reference to go deletes it.
class BufferHandle : public BufferHandleBase {
public:
    BufferHandle() = default;
    // Takes the buffer (null holds nothing) and registers it.
    explicit BufferHandle(uint8_t* buffer);
    ~BufferHandle() override { Reset(); }
    BufferHandle(const BufferHandle&) = delete;
    BufferHandle& operator=(const BufferHandle&) = delete;

    // Releases the reference, deleting the buffer when it was the last; then holds nothing.
    void Reset();
    uint8_t* Get() const { return buffer_; }

private:
    uint8_t* buffer_ = nullptr;
    int id_ = 0;
};
