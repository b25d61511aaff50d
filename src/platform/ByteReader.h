#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Little-endian numbers in byte buffers, the way every file format of the engine stores
// them, and a bounds-checked cursor for reading a file's fields in order.
namespace platform {

// The 16-bit or 32-bit little-endian word at p. The caller has checked that the bytes are
// there; for fields read in order, ByteReader checks as it goes.
inline uint16_t ReadLe16(const uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        uint16_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    } else {
        return static_cast<uint16_t>(p[0] | (p[1] << 8));
    }
}
inline uint32_t ReadLe32(const uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        uint32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    } else {
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
               (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
}

// Stores v at p as a little-endian word.
inline void WriteLe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void WriteLe32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// A cursor over bytes it does not own. Each read takes the next bytes and returns true, or,
// when fewer bytes remain, takes nothing, leaves its output as it was and returns false.
// A failure sticks: every later read and skip fails too, so a run of reads needs one test
// at its end.
class ByteReader {
public:
    // Over `size` bytes at `data` (null only with size 0).
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}

    bool ReadU8(uint8_t& out) {
        if (!Has(1)) return Fail();
        out = data_[pos_++];
        return true;
    }
    bool ReadU16(uint16_t& out) {
        if (!Has(2)) return Fail();
        out = ReadLe16(data_ + pos_);
        pos_ += 2;
        return true;
    }
    bool ReadU32(uint32_t& out) {
        if (!Has(4)) return Fail();
        out = ReadLe32(data_ + pos_);
        pos_ += 4;
        return true;
    }
    bool ReadI16(int16_t& out) {
        uint16_t v = 0;
        if (!ReadU16(v)) return false;
        out = static_cast<int16_t>(v);
        return true;
    }
    bool ReadI32(int32_t& out) {
        uint32_t v = 0;
        if (!ReadU32(v)) return false;
        out = static_cast<int32_t>(v);
        return true;
    }
    // Copies the next n bytes to out.
    bool ReadBytes(void* out, size_t n) {
        if (!Has(n)) return Fail();
        if (n) std::memcpy(out, data_ + pos_, n);
        pos_ += n;
        return true;
    }
    // Moves past the next n bytes.
    bool Skip(size_t n) {
        if (!Has(n)) return Fail();
        pos_ += n;
        return true;
    }

    // True when no read has failed and at least n bytes remain.
    bool Has(size_t n) const { return !failed_ && n <= size_ - pos_; }
    // The bytes after the cursor (failed reads took none).
    size_t Remaining() const { return size_ - pos_; }
    bool AtEnd() const { return pos_ == size_; }
    bool Failed() const { return failed_; }
    // The cursor as an offset from the start, and as a pointer to the next byte.
    size_t Pos() const { return pos_; }
    const uint8_t* Here() const { return data_ + pos_; }

private:
    bool Fail() {
        failed_ = true;
        return false;
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool failed_ = false;
};

}  // namespace platform
