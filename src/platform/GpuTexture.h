#pragma once

#include <cstdint>
#include <memory>

// The texture object behind the engine's Direct3D-style textures. Each texture keeps a CPU
// copy of its one level in Direct3D's byte order and uploads what a lock changed into an
// OpenGL texture the next time it is bound. Most pictures never change once drawn, so the
// first upload lets the copy go; a later lock or read takes it back from GL once and keeps
// it (a texture changed once, such as a text texture, tends to change again). Everything
// works without a GL context until the first Bind.
namespace platform {

// Pixel formats, numbered as Direct3D's D3DFORMAT values.
enum GpuFormat : int {
    kGpuR8G8B8 = 20,    // bytes b, g, r
    kGpuA8R8G8B8 = 21,  // bytes b, g, r, a
    kGpuX8R8G8B8 = 22,  // bytes b, g, r, unused
    kGpuR5G6B5 = 23,    // little-endian short, r in the top 5 bits
    kGpuX1R5G5B5 = 24,  // little-endian short, top bit unused
    kGpuA1R5G5B5 = 25,  // little-endian short, top bit alpha
};

// Memory pools, numbered as D3DPOOL values.
enum GpuPool : int { kGpuPoolDefault = 0, kGpuPoolManaged = 1, kGpuPoolSystemMem = 2 };

// Usage flags, as D3DUSAGE values.
enum GpuUsage : int { kGpuUsageRenderTarget = 1 };

// Bytes per pixel of a format, or 0 for a format this layer does not know.
int GpuFormatBytes(int format);

// The description of level 0 (D3DSURFACE_DESC's fields that the engine reads).
struct GpuSurfaceDesc {
    int format = 0;
    int usage = 0;
    int pool = 0;
    int width = 0;   // the real surface size, possibly larger than requested
    int height = 0;
};

// A rectangle as left, top, right, bottom (right and bottom exclusive), as a RECT.
struct GpuRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};


// The largest side a texture may have (16384).
constexpr int kMaxGpuTextureSide = 16384;

class GpuTexture {
public:
    // Makes a texture with transparent-black contents. The surface is the requested size,
    // or the next powers of two when SetPow2TextureSizes is on. Null for an unknown format,
    // a side below 1 or above kMaxGpuTextureSide, or when memory runs out.
    static std::unique_ptr<GpuTexture> Create(int width, int height, int format, int usage,
                                              int pool);
    ~GpuTexture();
    GpuTexture(const GpuTexture&) = delete;
    GpuTexture& operator=(const GpuTexture&) = delete;

    const GpuSurfaceDesc& Desc() const { return desc_; }
    // Bytes from one row to the next: width x bytes per pixel, without padding.
    int Pitch() const { return pitch_; }

    // Locks a rectangle of level 0 (null: the whole surface). Returns 0 and sets `bits`
    // to its first pixel and `pitch` to the row step; -1 (and null bits) when the
    // rectangle is empty, reaches outside the surface, or the texture is already locked.
    int LockRect(const GpuRect* rect, void*& bits, int& pitch);
    // Ends a lock; the locked rectangle is uploaded at the next Bind. -1 when not locked.
    int UnlockRect();
    // Ends a lock in which only `changed` was written (clipped to the locked rectangle):
    // only that part is uploaded, and an empty one leaves the texture as it was.
    int UnlockRect(const GpuRect& changed);
    bool IsLocked() const { return locked_; }

    // Uploads pending changes, then makes the texture current on the texture unit `stage`
    // (glActiveTexture + glBindTexture). Needs a current GL context.
    void Bind(int stage);
    // Clears the texture unit `stage` (binds no texture). Needs a current GL context.
    static void BindNone(int stage);
    // The GL texture name, 0 before the first Bind.
    unsigned GlName() const { return glName_; }
    // Forgets the GL texture without deleting it (its context is gone); the next Bind
    // makes a new one from the CPU copy.
    void AbandonGl();

    // The CPU copy, for reading (tests, tools); taken back from GL if the first upload let it
    // go. Null when it cannot be had.
    const uint8_t* Pixels() const { return RestoreCopy() ? pixels_.get() : nullptr; }

    // A stamp of the contents: unique among all textures made in this process, renewed by
    // every unlock. Equal stamps mean equal contents of the same texture.
    uint64_t ContentStamp() const { return stamp_; }
    // The rectangle written since the contents had `stamp` (empty when they still have it).
    // False when that is not known: `stamp` is not among this texture's last few stamps.
    bool ChangedSince(uint64_t stamp, GpuRect& changed) const;
    // Records that the unlocks since the contents had `stamp` changed, all told, only
    // `changed` (empty: nothing, and the contents have that stamp again). The caller knows
    // it by comparing. Nothing happens when `stamp` is not among the last few.
    void NarrowChangesSince(uint64_t stamp, const GpuRect& changed);

private:
    GpuTexture() = default;
    // Reads the contents back from GL when the copy was let go. False without memory.
    bool RestoreCopy() const;

    GpuSurfaceDesc desc_;
    int pitch_ = 0;
    mutable std::unique_ptr<uint8_t[]> pixels_;
    mutable bool keepCopy_ = false;  // changed or read after its first upload
    bool locked_ = false;
    GpuRect lockedRect_;
    bool dirty_ = false;
    GpuRect dirtyRect_;
    unsigned glName_ = 0;
    uint64_t stamp_ = 0;
    // The last unlocks, oldest first from changeNext_: the stamp before each and what it wrote.
    struct Change {
        uint64_t before = 0;
        GpuRect rect;
    };
    static constexpr int kChangesKept = 16;
    Change changes_[kChangesKept];
    int changeCount_ = 0;
    int changeNext_ = 0;
};

}  // namespace platform
