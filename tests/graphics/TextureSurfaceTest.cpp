/*
 * Checks the pixel surface behind a texture: the sizes and formats it accepts, the length of its
 * rows, and how its lock is granted and given back. Each test makes its surfaces with
 * GpuTexture::Create, without setting up a device first, and sees a refused request as a null
 * pointer. The lock test reuses one surface for its whole table, so every granted lock has to be
 * undone before the next case.
 */
#include <gtest/gtest.h>

#include "platform/GpuTexture.h"
#include "platform/DeviceTesting.h"

namespace {

using platform::GpuRect;
using platform::GpuTexture;

TEST(GpuTexture, CreationChecksFormatAndSize) {
    struct Case {
        const char* name;
        int width, height, format;
        bool made;
        // Width times bytes per pixel with nothing added: 3 * 3 = 9 for 24-bit and 16384 * 2 =
        // 32768 for 16-bit rows.
        int pitch;
    };
    const Case cases[] = {
        {"24-bit rows are not padded", 3, 2, platform::kGpuR8G8B8, true, 9},
        {"16-bit", 3, 1, platform::kGpuR5G6B5, true, 6},
        {"32-bit", 5, 1, platform::kGpuX8R8G8B8, true, 20},
        {"largest side", 16384, 1, platform::kGpuA1R5G5B5, true, 32768},
        {"unknown format", 4, 4, 26, false, 0},
        {"zero wide", 0, 4, platform::kGpuA8R8G8B8, false, 0},
        {"negative high", 4, -1, platform::kGpuA8R8G8B8, false, 0},
        {"over the largest side", 16385, 1, platform::kGpuA8R8G8B8, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tex = GpuTexture::Create(c.width, c.height, c.format, 0, platform::kGpuPoolManaged);
        ASSERT_EQ(tex != nullptr, c.made);
        // A refused case has no surface to look at.
        if (!tex) continue;
        EXPECT_EQ(tex->Pitch(), c.pitch);
        // New textures are transparent black.
        for (int i = 0; i < c.pitch * c.height; ++i) ASSERT_EQ(tex->Pixels()[i], 0);
    }
}

TEST(GpuTexture, PowerOfTwoSurfaces) {
    std::unique_ptr<GpuTexture> tex, exact;
    {
        // Sides round up to the next power of two, 300 x 200 to 512 x 256, while 256 and 1 already
        // are powers of two and stay. The setting matters at creation; the surfaces keep their
        // size after it ends.
        platform::ScopedPow2TextureSizes pow2(true);
        tex = GpuTexture::Create(300, 200, platform::kGpuA8R8G8B8, 0, platform::kGpuPoolManaged);
        exact = GpuTexture::Create(256, 1, platform::kGpuA8R8G8B8, 0, platform::kGpuPoolManaged);
    }
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->Desc().width, 512);
    EXPECT_EQ(tex->Desc().height, 256);
    EXPECT_EQ(exact->Desc().width, 256);
    EXPECT_EQ(exact->Desc().height, 1);
}

TEST(GpuTexture, LockRefusesBadRectanglesAndASecondLock) {
    auto tex = GpuTexture::Create(4, 3, platform::kGpuR5G6B5, 0, platform::kGpuPoolManaged);
    struct Case {
        const char* name;
        // Right and bottom are exclusive. {1, 2, 2, 3} is the single pixel (1, 2), which starts at
        // 2 rows * 8 bytes + 1 pixel * 2 bytes = 18.
        GpuRect rect;
        bool ok;
        int offset;  // of the first locked byte from the start of the surface
    };
    const Case cases[] = {
        {"whole surface", {0, 0, 4, 3}, true, 0},
        {"one pixel inside", {1, 2, 2, 3}, true, 2 * 8 + 1 * 2},
        {"past the right edge", {3, 0, 5, 1}, false, 0},
        {"past the bottom", {0, 2, 1, 4}, false, 0},
        {"left of the surface", {-1, 0, 1, 1}, false, 0},
        {"above the surface", {0, -1, 1, 1}, false, 0},
        {"empty width", {2, 0, 2, 1}, false, 0},
        {"reversed", {3, 1, 1, 2}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as a non-null value, so a null after a refused lock shows that LockRect itself
        // wrote it.
        void* bits = reinterpret_cast<void*>(1);
        int pitch = 0;
        ASSERT_EQ(tex->LockRect(&c.rect, bits, pitch) == 0, c.ok);
        if (!c.ok) {
            EXPECT_EQ(bits, nullptr);
            EXPECT_FALSE(tex->IsLocked());
            continue;
        }
        EXPECT_EQ(pitch, 8);
        EXPECT_EQ(static_cast<const uint8_t*>(bits), tex->Pixels() + c.offset);
        void* again = nullptr;
        EXPECT_EQ(tex->LockRect(nullptr, again, pitch), -1);
        EXPECT_EQ(again, nullptr);
        // Success here shows that the refused second lock did not end the first one.
        EXPECT_EQ(tex->UnlockRect(), 0);
    }
    // The loop left the surface unlocked, so this unlock has nothing to undo. Its failure must not
    // stop the next lock from working.
    EXPECT_EQ(tex->UnlockRect(), -1);
    void* bits = nullptr;
    int pitch = 0;
    EXPECT_EQ(tex->LockRect(nullptr, bits, pitch), 0);
}

}  // namespace
