#pragma once

#include <cstdint>

// A whole-buffer compressor. Output buffers that an operation allocates are made with
// new[] and released by the caller with delete[].
class Codec {
public:
    // Unpacks `in` (inSize bytes) into exactly `length` bytes; see LzssCodec::Decode.
    virtual int Decode(const uint8_t* in, uint32_t inSize, uint8_t** out, uint32_t length,
                       uint8_t allocate) = 0;
    // Packs `n` bytes of `in`; see LzssCodec::Encode.
    virtual int Encode(const uint8_t* in, uint32_t n, uint8_t** out, uint32_t* packedSize,
                       uint8_t allocate) = 0;
    virtual ~Codec() = default;
};

// LZSS over a 4096-byte ring (zero-filled, first byte at 4078) with matches of 3 to 18
// bytes, found through one binary search tree per first byte. Build one as a local object
// for one operation; it holds all its work state (about 54 KB) and allocates only the output.
class LzssCodec final : public Codec {
public:
    LzssCodec();

    // Unpacks until `length` bytes are produced. With `allocate` non-zero a new buffer of
    // `length` bytes is stored through `out` (the caller owns it); with 0 `*out` must hold
    // at least `length` bytes. Returns 0 when all `length` bytes were produced; 1 when
    // `length` is 0 (nothing allocated or written); 2 when the input ends first; 3 when the
    // buffer cannot be allocated. On 2 or 3 in allocating mode `*out` is left untouched.
    int Decode(const uint8_t* in, uint32_t inSize, uint8_t** out, uint32_t length,
               uint8_t allocate) override;

    // Packs `n` bytes. With `allocate` non-zero an output buffer of n - 8 bytes is stored
    // through `out`; with 0 only the packed size is computed. Returns 0 with `*packedSize`
    // set (always below n - 8) when packing gains; 1 when n <= 16 (nothing allocated,
    // `out` and `packedSize` untouched) or when the packed form would reach n - 8 bytes or
    // no output buffer can be allocated (the buffer is released and `*out` set to null).
    int Encode(const uint8_t* in, uint32_t n, uint8_t** out, uint32_t* packedSize,
               uint8_t allocate) override;

    // The encoder's tree operations: empty all trees; insert ring position r and record its
    // best match; take position p out of its tree.
    void InitTree();
    void InsertNode(int r);
    void DeleteNode(int p);

    static constexpr int kRingSize = 4096;
    static constexpr int kMaxMatch = 18;
    static constexpr int kThreshold = 2;
    static constexpr int kNil = kRingSize;
    static constexpr int kStartPos = kRingSize - kMaxMatch;
    // No packed stream unpacks to more than this many times its size (a full group of 17
    // bytes gives at most 144), so a container that claims more is damaged.
    static constexpr uint64_t kMaxExpansion = 9;

private:
    uint8_t ring_[kRingSize + kMaxMatch - 1];
    int32_t left_[kRingSize + 1];
    int32_t right_[kRingSize + 257];
    int32_t parent_[kRingSize + 1];
    int32_t matchPosition_ = 0;
    int32_t matchLength_ = 0;
};
