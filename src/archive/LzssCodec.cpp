#include "archive/LzssCodec.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr uint32_t kRingMask = LzssCodec::kRingSize - 1;

// Copies one reference of `length` bytes whose source lies `distance` bytes back in the
// output (distance 1 to 4096). Output positions before the first byte read as the zero
// ring. Returns the number of bytes written, at most `room`.
inline uint32_t CopyReference(uint8_t* out, uint32_t pos, uint32_t distance, uint32_t length,
                              uint32_t room) {
    if (length > room) length = room;
    uint8_t* dst = out + pos;
    if (distance > pos) {
        // Some of the source is ring that no byte has reached yet: zeros.
        for (uint32_t k = 0; k < length; ++k) {
            uint32_t at = pos + k;
            dst[k] = at >= distance ? out[at - distance] : 0;
        }
    } else {
        const uint8_t* src = dst - distance;
        for (uint32_t k = 0; k < length; ++k) dst[k] = src[k];
    }
    return length;
}

// Reads the reference {b0, b1} at `at` for output position o: its length, and how far
// back in the output its ring position lies (1 to 4096; 4096 for o's own ring slot).
inline void ReadReference(const uint8_t* at, uint32_t o, uint32_t& distance, uint32_t& length) {
    const uint32_t p = at[0] | ((at[1] & 0xF0u) << 4);
    length = (at[1] & 0x0Fu) + LzssCodec::kThreshold + 1;
    distance = ((LzssCodec::kStartPos + o - p - 1) & kRingMask) + 1;
}

}  // namespace

LzssCodec::LzssCodec() {
    std::memset(ring_, 0, sizeof ring_);
    InitTree();
}

int LzssCodec::Decode(const uint8_t* in, uint32_t inSize, uint8_t** out, uint32_t length,
                      uint8_t allocate) {
    if (length == 0) return 1;
    std::unique_ptr<uint8_t[]> owned;
    uint8_t* dst;
    if (allocate) {
        owned.reset(new (std::nothrow) uint8_t[length]);
        if (!owned) return 3;
        dst = owned.get();
    } else {
        dst = *out;
    }

    // The ring is the output itself: ring position p at output position o lies
    // ((4078 + o - p) mod 4096) bytes back, a full 4096 when that is 0.
    uint32_t o = 0;
    uint32_t i = 0;
    uint32_t distance;
    uint32_t len;
    while (o < length) {
        // Fast path: a whole group of eight items fits in both buffers without checks.
        if (inSize - i >= 17 && length - o >= 8 * kMaxMatch + kMaxMatch) {
            uint32_t flags = in[i++];
            for (int item = 0; item < 8; ++item, flags >>= 1) {
                if (flags & 1) {
                    dst[o++] = in[i++];
                } else {
                    ReadReference(in + i, o, distance, len);
                    i += 2;
                    if (distance <= o && distance >= kMaxMatch) {
                        // No overlap: a fixed-size copy, the surplus is overwritten later.
                        std::memcpy(dst + o, dst + o - distance, kMaxMatch);
                        o += len;
                    } else {
                        o += CopyReference(dst, o, distance, len, len);
                    }
                }
            }
            continue;
        }
        // Careful path near the ends of either buffer.
        if (i >= inSize) return 2;
        uint32_t flags = in[i++];
        for (int item = 0; item < 8 && o < length; ++item, flags >>= 1) {
            if (flags & 1) {
                if (i >= inSize) return 2;
                dst[o++] = in[i++];
            } else {
                if (inSize - i < 2) return 2;
                ReadReference(in + i, o, distance, len);
                i += 2;
                o += CopyReference(dst, o, distance, len, length - o);
            }
        }
    }
    if (allocate) *out = owned.release();
    return 0;
}

int LzssCodec::Encode(const uint8_t* in, uint32_t n, uint8_t** out, uint32_t* packedSize,
                      uint8_t allocate) {
    if (n <= 16) return 1;
    const uint32_t limit = n - 8;
    std::unique_ptr<uint8_t[]> owned;
    if (allocate) {
        owned.reset(new (std::nothrow) uint8_t[limit]);
        if (!owned) {
            *out = nullptr;
            return 1;
        }
    }

    InitTree();
    std::memset(ring_, 0, sizeof ring_);
    uint8_t group[1 + 8 * 2];
    uint32_t groupSize = 1;
    uint8_t mask = 1;
    group[0] = 0;
    uint32_t size = 0;
    uint32_t next = 0;  // next input byte

    int s = 0;
    int r = kStartPos;
    int len = 0;
    for (; len < kMaxMatch && next < n; ++len) ring_[r + len] = in[next++];
    for (int k = 1; k <= kMaxMatch; ++k) InsertNode(r - k);
    InsertNode(r);

    bool overflow = false;
    while (len > 0) {
        if (matchLength_ > len) matchLength_ = len;
        if (matchLength_ <= kThreshold) {
            matchLength_ = 1;
            group[0] |= mask;
            group[groupSize++] = ring_[r];
        } else {
            group[groupSize++] = static_cast<uint8_t>(matchPosition_ & 0xFF);
            group[groupSize++] = static_cast<uint8_t>(((matchPosition_ >> 4) & 0xF0) |
                                                      (matchLength_ - (kThreshold + 1)));
        }
        mask = static_cast<uint8_t>(mask << 1);
        if (mask == 0) {
            size += groupSize;
            if (size >= limit) {
                overflow = true;
                break;
            }
            if (owned) std::memcpy(owned.get() + size - groupSize, group, groupSize);
            group[0] = 0;
            groupSize = 1;
            mask = 1;
        }
        int last = matchLength_;
        int k = 0;
        for (; k < last && next < n; ++k) {
            uint8_t c = in[next++];
            DeleteNode(s);
            ring_[s] = c;
            if (s < kMaxMatch - 1) ring_[s + kRingSize] = c;
            s = (s + 1) & kRingMask;
            r = (r + 1) & kRingMask;
            InsertNode(r);
        }
        for (; k < last; ++k) {
            DeleteNode(s);
            s = (s + 1) & kRingMask;
            r = (r + 1) & kRingMask;
            if (--len) InsertNode(r);
        }
    }
    if (!overflow && groupSize > 1) {
        size += groupSize;
        if (size < limit && owned) std::memcpy(owned.get() + size - groupSize, group, groupSize);
    }
    if (overflow || size >= limit) {
        if (allocate) *out = nullptr;
        return 1;
    }
    *packedSize = size;
    if (allocate) *out = owned.release();
    return 0;
}

void LzssCodec::InitTree() {
    for (int i = kRingSize + 1; i <= kRingSize + 256; ++i) right_[i] = kNil;
    for (int i = 0; i < kRingSize; ++i) parent_[i] = kNil;
}

void LzssCodec::InsertNode(int r) {
    const uint8_t* key = &ring_[r];
    int cmp = 1;
    int p = kRingSize + 1 + key[0];
    right_[r] = left_[r] = kNil;
    matchLength_ = 0;
    for (;;) {
        if (cmp >= 0) {
            if (right_[p] != kNil) {
                p = right_[p];
            } else {
                right_[p] = r;
                parent_[r] = p;
                return;
            }
        } else {
            if (left_[p] != kNil) {
                p = left_[p];
            } else {
                left_[p] = r;
                parent_[r] = p;
                return;
            }
        }
        int i = 1;
        for (; i < kMaxMatch; ++i) {
            cmp = static_cast<int>(key[i]) - static_cast<int>(ring_[p + i]);
            if (cmp != 0) break;
        }
        if (i > matchLength_) {
            matchPosition_ = p;
            matchLength_ = i;
            if (i >= kMaxMatch) break;
        }
    }
    // A full match: r takes p's place, so each tree keeps the newest of equal strings.
    parent_[r] = parent_[p];
    left_[r] = left_[p];
    right_[r] = right_[p];
    parent_[left_[p]] = r;
    parent_[right_[p]] = r;
    if (right_[parent_[p]] == p)
        right_[parent_[p]] = r;
    else
        left_[parent_[p]] = r;
    parent_[p] = kNil;
}

void LzssCodec::DeleteNode(int p) {
    if (parent_[p] == kNil) return;
    int q;
    if (right_[p] == kNil) {
        q = left_[p];
    } else if (left_[p] == kNil) {
        q = right_[p];
    } else {
        q = left_[p];
        if (right_[q] != kNil) {
            do {
                q = right_[q];
            } while (right_[q] != kNil);
            right_[parent_[q]] = left_[q];
            parent_[left_[q]] = parent_[q];
            left_[q] = left_[p];
            parent_[left_[p]] = q;
        }
        right_[q] = right_[p];
        parent_[right_[p]] = q;
    }
    parent_[q] = parent_[p];
    if (right_[parent_[p]] == p)
        right_[parent_[p]] = q;
    else
        left_[parent_[p]] = q;
    parent_[p] = kNil;
}
