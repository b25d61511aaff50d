/*
 * Keeps a texture's pixels in memory for locking and uploads them to a GL texture when it is
 * bound. LockRect and UnlockRect mark a dirty rectangle, which the next Bind sends; the first Bind
 * sends the whole surface and may then drop the memory copy, which RestoreCopy reads back from GL
 * when a lock needs it. Alongside this, each recorded change gives the contents a new stamp and
 * enters a short ring of past changes, so that users of the texture can ask what differs from a
 * stamp they saw earlier.
 */
#include "platform/GpuTexture.h"

#include "platform/DeviceTesting.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

namespace platform {
namespace {

// Read only by Create, so changing it leaves existing textures as they are.
bool pow2Sizes = false;

// The smallest power of two not below v: 300 gives 512, while 512 stays 512 and 1 stays 1.
int NextPow2(int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}

struct GlFormat {
    GLint internal;
    GLenum format;
    GLenum type;
    bool alphaIsOne;  // the X formats have no alpha: sampling must give 1
};

// Pairs each format with the GL layout that matches its bytes in memory, so uploads need no
// conversion here. The X formats are stored with an alpha channel whose bits mean nothing; Bind
// overrides it through alphaIsOne. An unknown format gives zeros, but Create has already refused
// it.
GlFormat GlFormatOf(int format) {
    switch (format) {
    case kGpuR8G8B8: return {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, false};
    case kGpuA8R8G8B8: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false};
    case kGpuX8R8G8B8: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, true};
    case kGpuR5G6B5: return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false};
    case kGpuX1R5G5B5: return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, true};
    case kGpuA1R5G5B5: return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false};
    default: return {0, 0, 0, false};
    }
}

}  // namespace

// 0 marks an unsupported format, and Create depends on that to reject it.
int GpuFormatBytes(int format) {
    switch (format) {
    case kGpuR8G8B8: return 3;
    case kGpuA8R8G8B8:
    case kGpuX8R8G8B8: return 4;
    case kGpuR5G6B5:
    case kGpuX1R5G5B5:
    case kGpuA1R5G5B5: return 2;
    default: return 0;
    }
}

// Returns the previous setting so that a caller can put it back.
bool SetPow2TextureSizes(bool on) {
    const bool old = pow2Sizes;
    pow2Sizes = on;
    return old;
}

namespace {

// Stamps are never reused, so a texture made where an old one stood is never taken for it.
uint64_t NextContentStamp() {
    // one instance; owned by the engine object once it exists
    static std::atomic<uint64_t> next{0};
    // Counting starts at 1, so 0 is never the stamp of a texture. The atomic increment gives each
    // caller a different value, whatever thread it runs on.
    return ++next;
}

}  // namespace

std::unique_ptr<GpuTexture> GpuTexture::Create(int width, int height, int format, int usage,
                                               int pool) {
    const int bytes = GpuFormatBytes(format);
    if (bytes == 0 || width < 1 || height < 1 || width > kMaxGpuTextureSide ||
        height > kMaxGpuTextureSide) {
        return nullptr;
    }
    // From here on the rounded size is the texture's size: 300 x 200 becomes 512 x 256 in desc_,
    // and with 4 bytes per pixel the pitch is 2048.
    if (pow2Sizes) {
        width = NextPow2(width);
        height = NextPow2(height);
    }
    std::unique_ptr<GpuTexture> tex(new (std::nothrow) GpuTexture());
    if (!tex) return nullptr;
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * bytes;
    tex->pixels_.reset(new (std::nothrow) uint8_t[size]);
    if (!tex->pixels_) {
        std::fprintf(stderr, "texture %dx%d: out of memory\n", width, height);
        return nullptr;
    }
    std::memset(tex->pixels_.get(), 0, size);
    tex->desc_ = {format, usage, pool, width, height};
    tex->pitch_ = width * bytes;
    // The whole surface goes up at the first Bind.
    tex->dirty_ = true;
    tex->dirtyRect_ = {0, 0, width, height};
    tex->stamp_ = NextContentStamp();
    return tex;
}

GpuTexture::~GpuTexture() {
    // The name is 0 if the texture was never bound or was abandoned, and then no GL call is made.
    if (glName_ != 0) glDeleteTextures(1, &glName_);
}

int GpuTexture::LockRect(const GpuRect* rect, void*& bits, int& pitch) {
    bits = nullptr;
    // One lock at a time. RestoreCopy may have to read the pixels back from GL, which needs the
    // context to be current.
    if (locked_ || !RestoreCopy()) return -1;
    GpuRect r = rect ? *rect : GpuRect{0, 0, desc_.width, desc_.height};
    if (r.left < 0 || r.top < 0 || r.right > desc_.width || r.bottom > desc_.height ||
        r.left >= r.right || r.top >= r.bottom) {
        return -1;
    }
    locked_ = true;
    lockedRect_ = r;
    pitch = pitch_;
    // Points at the rectangle's first pixel, while the pitch stays that of the whole surface: in a
    // 256-wide texture of 4 bytes per pixel, left 10 and top 2 give 2 * 1024 + 40 = 2088.
    bits = pixels_.get() + static_cast<size_t>(r.top) * pitch_ +
           static_cast<size_t>(r.left) * GpuFormatBytes(desc_.format);
    return 0;
}

int GpuTexture::UnlockRect(const GpuRect& changed) {
    if (!locked_) return -1;
    // `changed` is in surface coordinates, not relative to the locked rectangle, and is clipped to
    // it. If nothing remains, the lock ends without a new stamp or an upload.
    const GpuRect r{std::max(changed.left, lockedRect_.left), std::max(changed.top, lockedRect_.top),
                    std::min(changed.right, lockedRect_.right), std::min(changed.bottom, lockedRect_.bottom)};
    if (r.left >= r.right || r.top >= r.bottom) {
        locked_ = false;
        return 0;
    }
    lockedRect_ = r;
    return UnlockRect();
}

int GpuTexture::UnlockRect() {
    if (!locked_) return -1;
    locked_ = false;
    // The entry holds the stamp from before the change, so it has to be written before stamp_
    // moves on. The ring overwrites its oldest entry once kChangesKept are stored.
    changes_[changeNext_] = {stamp_, lockedRect_};
    changeNext_ = (changeNext_ + 1) % kChangesKept;
    changeCount_ = std::min(changeCount_ + 1, kChangesKept);
    stamp_ = NextContentStamp();
    // Changes that pile up between two Binds merge into one bounding rectangle.
    if (dirty_) {
        dirtyRect_.left = std::min(dirtyRect_.left, lockedRect_.left);
        dirtyRect_.top = std::min(dirtyRect_.top, lockedRect_.top);
        dirtyRect_.right = std::max(dirtyRect_.right, lockedRect_.right);
        dirtyRect_.bottom = std::max(dirtyRect_.bottom, lockedRect_.bottom);
    } else {
        dirtyRect_ = lockedRect_;
        dirty_ = true;
    }
    return 0;
}

// Walks the ring from the newest change back to the one made on top of `stamp`, joining the
// rectangles. With entries {5, A} and {6, B} and a current stamp of 7, asking for 6 gives B and
// asking for 5 gives A and B together. A stamp not found in the ring gives false and the whole
// surface; the current stamp gives true and an empty rectangle.
bool GpuTexture::ChangedSince(uint64_t stamp, GpuRect& changed) const {
    changed = {0, 0, 0, 0};
    if (stamp == stamp_) return true;
    bool any = false;
    for (int n = 1; n <= changeCount_; ++n) {
        const Change& c = changes_[(changeNext_ - n + kChangesKept) % kChangesKept];
        if (!any) {
            changed = c.rect;
            any = true;
        } else {
            changed.left = std::min(changed.left, c.rect.left);
            changed.top = std::min(changed.top, c.rect.top);
            changed.right = std::max(changed.right, c.rect.right);
            changed.bottom = std::max(changed.bottom, c.rect.bottom);
        }
        if (c.before == stamp) return true;
    }
    changed = {0, 0, desc_.width, desc_.height};
    return false;
}

// Replaces the changes made since `stamp` by one rectangle, for a caller that knows what really
// differs. With entries {5, A} and {6, B}, narrowing from 5 to C leaves {5, C}; a holder of stamp
// 6 is then told that the whole surface changed. The dirty rectangle is left alone, so the upload
// still covers what was written.
void GpuTexture::NarrowChangesSince(uint64_t stamp, const GpuRect& changed) {
    if (stamp == stamp_ || locked_) return;
    int count = 0;
    while (count < changeCount_ &&
           changes_[(changeNext_ - count - 1 + kChangesKept) % kChangesKept].before != stamp) {
        ++count;
    }
    if (count == changeCount_) return;  // not among the last few
    ++count;
    changeCount_ -= count;
    changeNext_ = (changeNext_ - count + kChangesKept) % kChangesKept;
    if (changed.left >= changed.right || changed.top >= changed.bottom) {
        // Nothing differs after all, so the contents count as those of the old stamp again.
        stamp_ = stamp;
        return;
    }
    changes_[changeNext_] = {stamp, changed};
    changeNext_ = (changeNext_ + 1) % kChangesKept;
    ++changeCount_;
}

void GpuTexture::Bind(int stage) {
    glActiveTexture(GL_TEXTURE0 + stage);
    const GlFormat f = GlFormatOf(desc_.format);
    const int bytes = GpuFormatBytes(desc_.format);
    if (glName_ == 0) {
        glGenTextures(1, &glName_);
        glBindTexture(GL_TEXTURE_2D, glName_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        // There is only level 0; limiting the range to it makes the texture complete without
        // mipmaps.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        if (f.alphaIsOne) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
        // Rows are packed without padding: 3 pixels of R8G8B8 take 9 bytes, where GL's default
        // alignment of 4 would step 12. Unpack settings belong to the context, so each one the
        // upload depends on is set here.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, f.internal, desc_.width, desc_.height, 0, f.format,
                     f.type, pixels_.get());
        dirty_ = false;
        // GL holds the contents now; a picture that never changes needs no second copy.
        if (!keepCopy_) pixels_.reset();
        return;
    }
    glBindTexture(GL_TEXTURE_2D, glName_);
    if (!dirty_) return;
    const GpuRect& r = dirtyRect_;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The rectangle is read out of full surface rows, so GL must step by the surface's width,
    // given in pixels. It goes back to 0 after the upload.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, desc_.width);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    const uint8_t* first = pixels_.get() + static_cast<size_t>(r.top) * pitch_ +
                           static_cast<size_t>(r.left) * bytes;
    glTexSubImage2D(GL_TEXTURE_2D, 0, r.left, r.top, r.right - r.left, r.bottom - r.top,
                    f.format, f.type, first);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    dirty_ = false;
}

void GpuTexture::BindNone(int stage) {
    glActiveTexture(GL_TEXTURE0 + stage);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Does nothing while the copy exists, and fails when there is neither a copy nor a GL texture to
// read.
bool GpuTexture::RestoreCopy() const {
    if (pixels_) return true;
    if (glName_ == 0) return false;
    const size_t size = static_cast<size_t>(pitch_) * static_cast<size_t>(desc_.height);
    std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[size]);
    if (!copy) {
        std::fprintf(stderr, "texture %dx%d: out of memory\n", desc_.width, desc_.height);
        return false;
    }
    const GlFormat f = GlFormatOf(desc_.format);
    GLint bound = 0;
    // The read-back borrows the active unit's binding, which is put back afterwards so that a lock
    // does not disturb drawing.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, glName_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glGetTexImage(GL_TEXTURE_2D, 0, f.format, f.type, copy.get());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    pixels_ = std::move(copy);
    // A texture locked after its copy was dropped will probably be locked again, so the copy now
    // stays and the slow read-back happens once.
    keepCopy_ = true;
    return true;
}

void GpuTexture::AbandonGl() {
    // Without its context the contents cannot be read back: what is left is blank.
    if (!pixels_ && glName_ != 0) {
        const size_t size = static_cast<size_t>(pitch_) * static_cast<size_t>(desc_.height);
        pixels_.reset(new (std::nothrow) uint8_t[size]());
    }
    // Forgetting the name without deleting it keeps the destructor from calling GL on a lost
    // context, and makes the next Bind create the texture anew and send everything.
    glName_ = 0;
    dirty_ = true;
    dirtyRect_ = {0, 0, desc_.width, desc_.height};
}

}  // namespace platform
