#pragma once

#include <cstdint>
#include <cstdio>

// A reader of RIFF chunk trees, over bytes in memory or over an open stdio stream: the
// descend, ascend and read steps that WAV parsing needs. Every chunk found is bounded by
// its parent and by the end of the data.

constexpr uint32_t RiffFourCC(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

struct RiffChunk {
    uint32_t id = 0;
    uint32_t size = 0;        // the size field as stored
    uint32_t dataOffset = 0;  // offset of the first data byte (after the form type for RIFF)
    uint32_t available = 0;   // data bytes actually present (size, cut at the parent's end)
    uint32_t formType = 0;    // RIFF and LIST only
};

class RiffReader {
public:
    // Over `size` bytes at `data` (not copied).
    RiffReader(const uint8_t* data, uint32_t size);
    // Over an open stream; the whole stream is the data. The stream stays the caller's.
    explicit RiffReader(FILE* stream);

    // Finds the next top-level "RIFF" chunk of `formType` from the current position and
    // enters it. Returns false when there is none.
    bool DescendRiff(uint32_t formType, RiffChunk& out);
    // Finds the next chunk `id` inside `parent` from the current position and enters it.
    bool Descend(uint32_t id, const RiffChunk& parent, RiffChunk& out);
    // Moves past `chunk` (and its pad byte).
    void Ascend(const RiffChunk& chunk);
    // Reads up to `count` bytes at the current position; returns the bytes read.
    uint32_t Read(void* dst, uint32_t count);

    uint32_t Size() const { return size_; }

private:
    uint32_t ReadAt(uint64_t offset, void* dst, uint32_t count);
    bool FindChunk(uint32_t id, uint64_t end, RiffChunk& out, bool wantForm, uint32_t formType);

    const uint8_t* data_ = nullptr;
    FILE* stream_ = nullptr;
    uint32_t size_ = 0;
    uint64_t pos_ = 0;
};
