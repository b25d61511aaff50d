/*
 * Replaces the global operator new and delete with counting versions, then checks TiledPicture
 * from loading to drawing. Most pictures are built in memory with colours that encode their
 * coordinates. After loading, a test either reads texels back through GetTextureSurface or
 * compares the quads that a RecordingDevice has collected. The tile size is global state, so the
 * fixture sets it again before each of its tests, once the device exists. Tests that draw clear
 * the recorded draws just before DrawRegion, so the counts belong to that one call.
 */
#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "graphics/Device.h"
#include "graphics/DrawItem.h"
#include "graphics/Texture.h"
#include "graphics/TiledPicture.h"
#include "graphics/TiledPictureFixture.h"
#include "platform/GpuTexture.h"
#include "support/ArchiveFixture.h"
#include "support/RecordingDevice.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"
#include "platform/DeviceTesting.h"

// The bytes held through operator new, counted while a PeakBytes scope is open; every test
// of this program allocates through these, but only the scope counts.
namespace alloc_count {
// Shared by the whole program and atomic, since operator new may be called from any thread. A
// block allocated before counting began and freed during it still lowers live, so live can go
// below zero.
std::atomic<bool> counting{false};
std::atomic<long long> live{0};
std::atomic<long long> peak{0};

// Counts the size malloc really gave, not the size asked for, so that Remove can subtract the same
// amount from the pointer alone.
inline void Add(void* p) {
    if (!counting.load(std::memory_order_relaxed)) return;
    const long long now = live += static_cast<long long>(malloc_usable_size(p));
    long long seen = peak.load();
    // Raises peak to now unless another thread has already stored more; a failed exchange reloads
    // seen, and the loop ends once seen is at least now.
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
}
inline void Remove(void* p) {
    if (p && counting.load(std::memory_order_relaxed)) live -= static_cast<long long>(malloc_usable_size(p));
}
inline void* Allocate(size_t size) {
    // operator new must return a distinct non-null pointer even for size 0, while malloc(0) may
    // return null, so one byte is asked for.
    void* p = std::malloc(size ? size : 1);
    if (p) Add(p);
    return p;
}
__attribute__((noinline)) inline void Free(void* p) noexcept {
    // Must come before free: malloc_usable_size may only be asked about a block that is still
    // allocated.
    Remove(p);
    std::free(p);
}
}  // namespace alloc_count

// Every plain and nothrow form, so that no allocation of this program passes a runtime's
// own operator new and comes back through these deletes, or the reverse.
void* operator new(size_t size) {
    if (void* p = alloc_count::Allocate(size)) return p;
    // The plain forms may not return null, so a failed malloc becomes bad_alloc here; the nothrow
    // forms below pass the null on.
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    if (void* p = alloc_count::Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept { return alloc_count::Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return alloc_count::Allocate(size); }
void operator delete(void* p) noexcept { alloc_count::Free(p); }
void operator delete[](void* p) noexcept { alloc_count::Free(p); }
// The size is ignored, because Remove asks the allocator for it, so sized and unsized deletes
// count alike.
void operator delete(void* p, size_t) noexcept { alloc_count::Free(p); }
void operator delete[](void* p, size_t) noexcept { alloc_count::Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { alloc_count::Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { alloc_count::Free(p); }

namespace {

using picture_fixture::Bmp32;
using picture_fixture::Position;

// A device whose largest texture is 256, and the same tile size.
class TiledPictureTest : public ::testing::Test {
protected:
    TiledPictureTest() : device_(256) {}
    void SetUp() override {
        // Checked here rather than in the constructor, where gtest's fatal assertions cannot be
        // used; a failure skips the test body.
        ASSERT_EQ(device_.CreateResult(), 0);
        SetTileSize(256, 256);
    }

    // The texel (x, y) of a tile as 0xAARRGGBB.
    static uint32_t Texel(int handle, int x, int y) {
        // The handle must name a live texture and (x, y) must lie inside it, as nothing here
        // checks either.
        const platform::GpuTexture* t = GetTextureSurface(handle);
        // Rows are stepped by Pitch(), since a surface's rows may be longer than width * 4 bytes.
        const uint8_t* p = t->Pixels() + static_cast<size_t>(y) * t->Pitch() + x * 4;
        // Bytes lie in memory as blue, green, red, alpha. Alpha is widened first because shifting
        // an int of 128 or more by 24 would reach the sign bit.
        return (static_cast<uint32_t>(p[3]) << 24) | (p[2] << 16) | (p[1] << 8) | p[0];
    }

    RecordingDevice device_;
};

TEST_F(TiledPictureTest, LargePictureIsCutIntoTilesOfTheTileSize) {
    TiledPicture picture;
    const auto bytes = Bmp32(600, 300, Position);
    ASSERT_EQ(picture.LoadFromMemory(bytes.data(), static_cast<int>(bytes.size())), 1);
    EXPECT_EQ(picture.IsTiled(), 1);
    // Both counts round up: 600 / 256 gives 3 and 300 / 256 gives 2. The texture size is therefore
    // the whole grid, 3 * 256 by 2 * 256, while the image size stays 600 x 300.
    EXPECT_EQ(picture.TilesAcross(), 3);
    EXPECT_EQ(picture.TilesDown(), 2);
    ASSERT_EQ(picture.Tiles().size(), 6u);
    int w = 0, h = 0;
    picture.GetTextureSize(&w, &h);
    EXPECT_EQ(w, 768);
    EXPECT_EQ(h, 512);
    picture.GetImageSize(&w, &h);
    EXPECT_EQ(w, 600);
    EXPECT_EQ(h, 300);

    // Each tile holds its rectangle of the picture; past the picture it is transparent.
    const std::vector<int>& tiles = picture.Tiles();
    // Tiles are stored row by row, three to a row here. Tile 2 starts at x = 512, so its texel 87
    // is the last picture column, 599. Tile 4 is row 1, column 1, starting at (256, 256), so (10,
    // 43) is pixel (266, 299) on the last row and 44 is already past it.
    EXPECT_EQ(Texel(tiles[0], 255, 255), Position(255, 255));
    EXPECT_EQ(Texel(tiles[1], 0, 0), Position(256, 0));
    EXPECT_EQ(Texel(tiles[2], 87, 0), Position(599, 0));
    EXPECT_EQ(Texel(tiles[2], 88, 0), 0u);
    EXPECT_EQ(Texel(tiles[4], 10, 43), Position(266, 299));
    EXPECT_EQ(Texel(tiles[4], 10, 44), 0u);
}

// The most bytes held at once while it lived, above what was held when it began.
class PeakBytes {
public:
    PeakBytes() {
        // Both counters are reset before counting starts. They are global, so two scopes must not
        // overlap: the inner one would reset the outer one's figures and stop its counting.
        alloc_count::live = 0;
        alloc_count::peak = 0;
        alloc_count::counting = true;
    }
    ~PeakBytes() { alloc_count::counting = false; }
    long long Peak() const { return alloc_count::peak.load(); }
};

// Tiles are converted straight from the decoded picture: at the peak the load holds the
// picture and the tiles, and no tile-sized buffer besides.
TEST_F(TiledPictureTest, TilesTakeNoScratchBufferOfATile) {
    const auto bytes = Bmp32(600, 300, Position);
    TiledPicture picture;
    long long peak = 0;
    {
        // The file bytes are allocated before the scope and so are not in the count. The peak has
        // to be copied out before the brace, while count still exists.
        PeakBytes count;
        ASSERT_EQ(picture.LoadFromMemory(bytes.data(), static_cast<int>(bytes.size())), 1);
        peak = count.Peak();
    }
    ASSERT_EQ(picture.Tiles().size(), 6u);
    const long long tile = 256 * 256 * 4;
    // The decoded picture takes 720000 bytes and the six tiles 1572864, together 2292864. The
    // allowance of half a tile, 131072 bytes, leaves room for small bookkeeping, but one scratch
    // buffer of 262144 would exceed it.
    const long long needed = 600LL * 300 * 4 + 6 * tile;
    EXPECT_GE(peak, needed);
    EXPECT_LT(peak, needed + tile / 2);
    EXPECT_EQ(Texel(picture.Tiles()[5], 87, 43), Position(599, 299));
}

TEST_F(TiledPictureTest, PictureAsWideAsATileGoesToTheTiledPath) {
    TiledPicture picture;
    // The boundary is exact: a width of 256 equals the tile size and is tiled, even though one
    // tile holds it, while 255 stays a single texture of its own size. The second load goes into
    // the same object and must replace the tiled state.
    const auto exact = Bmp32(256, 10, Position);
    ASSERT_EQ(picture.LoadFromMemory(exact.data(), static_cast<int>(exact.size())), 1);
    EXPECT_EQ(picture.IsTiled(), 1);
    EXPECT_EQ(picture.Tiles().size(), 1u);

    const auto small = Bmp32(255, 10, Position);
    ASSERT_EQ(picture.LoadFromMemory(small.data(), static_cast<int>(small.size())), 1);
    EXPECT_EQ(picture.IsTiled(), 0);
    int w = 0, h = 0;
    picture.GetTextureSize(&w, &h);
    EXPECT_EQ(w, 255);
    EXPECT_EQ(h, 10);
}

// Screen edges first, then texture edges, each as left, top, right, bottom; the brace lists in the
// tests rely on this order.
struct Quad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
};

// Expects corners in the order top left, top right, bottom left, bottom right, so vertices 0 and 3
// alone give all edges.
Quad ReadQuad(const RecordedDraw& d) {
    const auto a = d.Vertex<ScreenVertex>(0);
    const auto b = d.Vertex<ScreenVertex>(3);
    // The other two corners must share those edges.
    EXPECT_EQ(d.Vertex<ScreenVertex>(1).x, b.x);
    EXPECT_EQ(d.Vertex<ScreenVertex>(1).y, a.y);
    EXPECT_EQ(d.Vertex<ScreenVertex>(2).x, a.x);
    EXPECT_EQ(d.Vertex<ScreenVertex>(2).v, b.v);
    return {a.x, a.y, b.x, b.y, a.u, a.v, b.u, b.v};
}

// EXPECT_FLOAT_EQ tolerates a few units in the last place, so the texture coordinates need not be
// computed by the same division as here.
void ExpectQuad(const Quad& got, const Quad& want) {
    EXPECT_FLOAT_EQ(got.x0, want.x0);
    EXPECT_FLOAT_EQ(got.y0, want.y0);
    EXPECT_FLOAT_EQ(got.x1, want.x1);
    EXPECT_FLOAT_EQ(got.y1, want.y1);
    EXPECT_FLOAT_EQ(got.u0, want.u0);
    EXPECT_FLOAT_EQ(got.v0, want.v0);
    EXPECT_FLOAT_EQ(got.u1, want.u1);
    EXPECT_FLOAT_EQ(got.v1, want.v1);
}

TEST_F(TiledPictureTest, RegionAcrossFourTilesDrawsOneQuadPerTile) {
    TiledPicture picture;
    const auto bytes = Bmp32(600, 300, Position);
    ASSERT_EQ(picture.LoadFromMemory(bytes.data(), static_cast<int>(bytes.size())), 1);
    device_.Draws().clear();
    // The source spans 200 to 300 on both axes and crosses the tile edge at 256, so 56 pixels fall
    // in the first tile and 44 in the next. With the half-pixel shift the seam lies at 55.5 and
    // the far edge at 99.5.
    picture.DrawRegion(0, 0, 0.25f, 640, 480, 200, 200, 100, 100, 0x80112233u);
    ASSERT_EQ(device_.Draws().size(), 4u);
    // Rows from the top, columns from the left; half a pixel up and left, UVs on texel edges.
    const Quad want[4] = {
        {-0.5f, -0.5f, 55.5f, 55.5f, 200 / 256.0f, 200 / 256.0f, 1.0f, 1.0f},
        {55.5f, -0.5f, 99.5f, 55.5f, 0.0f, 200 / 256.0f, 44 / 256.0f, 1.0f},
        {-0.5f, 55.5f, 55.5f, 99.5f, 200 / 256.0f, 0.0f, 1.0f, 44 / 256.0f},
        {55.5f, 55.5f, 99.5f, 99.5f, 0.0f, 0.0f, 44 / 256.0f, 44 / 256.0f},
    };
    // Indices into a grid three wide: 0 and 1 from the top row, 3 and 4 from the second. Tiles 2
    // and 5 start at x = 512, beyond the region.
    const int wantTile[4] = {0, 1, 3, 4};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const RecordedDraw& d = device_.Draws()[i];
        ExpectQuad(ReadQuad(d), want[i]);
        EXPECT_EQ(d.texture, GetTextureSurface(picture.Tiles()[wantTile[i]]));
        EXPECT_EQ(d.primitiveCount, 2u);
        // Seven four-byte fields: x, y, z, rhw, color, u and v.
        EXPECT_EQ(d.stride, 28u);
        for (int v = 0; v < 4; ++v) {
            EXPECT_EQ(d.Vertex<ScreenVertex>(v).z, 0.25f);
            EXPECT_EQ(d.Vertex<ScreenVertex>(v).rhw, 1.0f);
            EXPECT_EQ(d.Vertex<ScreenVertex>(v).color, 0x80112233u);
        }
    }
}

TEST_F(TiledPictureTest, RegionIsClippedAtTheScreenEdge) {
    TiledPicture picture;
    const auto bytes = Bmp32(128, 128, Position);
    ASSERT_EQ(picture.LoadFromMemory(bytes.data(), static_cast<int>(bytes.size())), 1);
    struct Case {
        const char* name;
        int dx, dy, sx, sy, w, h;
        bool drawn;
        Quad want;
    };
    // Clipping must move the texture edges along with the screen edges. In the first case 600 +
    // 100 passes 640, leaving 40 columns, and y = -20 drops 20 rows, so v starts at 20 / 128. In
    // the second the picture ends at 128, leaving 28 columns and 8 rows.
    const Case cases[] = {
        {"right and top edges", 600, -20, 0, 0, 100, 100, true,
         {599.5f, -0.5f, 639.5f, 79.5f, 0.0f, 20 / 128.0f, 40 / 128.0f, 100 / 128.0f}},
        {"source past the picture", 0, 0, 100, 120, 100, 100, true,
         {-0.5f, -0.5f, 27.5f, 7.5f, 100 / 128.0f, 120 / 128.0f, 1.0f, 1.0f}},
        {"wholly off the screen", 640, 0, 0, 0, 10, 10, false, {}},
        {"wholly above the screen", 0, -10, 0, 0, 10, 10, false, {}},
        {"empty region", 0, 0, 0, 0, 0, 10, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device_.Draws().clear();
        picture.DrawRegion(c.dx, c.dy, 0.0f, 640, 480, c.sx, c.sy, c.w, c.h, 0xFFFFFFFFu);
        ASSERT_EQ(device_.Draws().size(), c.drawn ? 1u : 0u);
        if (c.drawn) ExpectQuad(ReadQuad(device_.Draws()[0]), c.want);
    }
}

TEST(TiledPicture, SingleTextureDividesByItsSurfaceSize) {
    // Not the fixture, because its 256 limit would send this picture down the tiled path; 200 x
    // 600 is below 1024 both ways.
    RecordingDevice device(2048);
    ASSERT_EQ(device.CreateResult(), 0);
    SetTileSize(1024, 1024);
    // Has to be in force when the picture loads: the surface then becomes 256 x 1024, and
    // coordinates must be divided by that, not by 200 x 600.
    platform::ScopedPow2TextureSizes pow2(true);
    TiledPicture picture;
    const auto bytes = Bmp32(200, 600, Position);
    ASSERT_EQ(picture.LoadFromMemory(bytes.data(), static_cast<int>(bytes.size())), 1);
    int w = 0, h = 0;
    picture.GetTextureSize(&w, &h);
    ASSERT_EQ(h, 1024);
    device.Draws().clear();
    // Starting at y = -100 hides 100 rows, so v runs from 100 / 1024 to 600 / 1024 and 500 rows
    // remain, ending at 499.5.
    picture.DrawRegion(0, -100, 0.0f, 640, 1000, 0, 0, 200, 600, 0xFFFFFFFFu);
    ASSERT_EQ(device.Draws().size(), 1u);
    ExpectQuad(ReadQuad(device.Draws()[0]), {-0.5f, -0.5f, 199.5f, 499.5f, 0.0f, 100 / 1024.0f, 200 / 256.0f,
                                             600 / 1024.0f});
}

TEST_F(TiledPictureTest, BadPicturesLeaveNoTilesAndDrawNothing) {
    const auto good = Bmp32(16, 16, Position);
    std::vector<uint8_t> truncated = good;
    // The header still promises 16 x 16 pixels; only the last ten bytes of pixel data are gone.
    truncated.resize(good.size() - 10);
    std::vector<uint8_t> huge = good;
    // The header claims 20000 x 20000: refused from the header, before any allocation.
    for (int i = 0; i < 4; ++i) {
        // Width sits at byte 18 and height at 22, both little-endian; the negative height marks a
        // top-down picture.
        huge[18 + i] = static_cast<uint8_t>(20000 >> (8 * i));
        huge[22 + i] = static_cast<uint8_t>(static_cast<uint32_t>(-20000) >> (8 * i));
    }
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"not a picture", {'n', 'o', 'p', 'e', 0, 1, 2, 3}},
        {"truncated pixels", truncated},
        {"too large", huge},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiledPicture picture;
        // A good picture goes in first, so tiles left over from it would show after the failed
        // load.
        ASSERT_EQ(picture.LoadFromMemory(good.data(), static_cast<int>(good.size())), 1);
        EXPECT_EQ(picture.LoadFromMemory(c.bytes.data(), static_cast<int>(c.bytes.size())), 0);
        EXPECT_TRUE(picture.Tiles().empty());
        device_.Draws().clear();
        picture.DrawRegion(0, 0, 0.0f, 640, 480, 0, 0, 16, 16, 0xFFFFFFFFu);
        EXPECT_TRUE(device_.Draws().empty());
    }
}

TEST_F(TiledPictureTest, MissingFileKeepsThePictureAndTooSmallTileSizeDrawsNothing) {
    TempDir dir;
    ScopedProgramFolder folder(dir);
    dir.Write("pic.bmp", Bmp32(32, 16, Position));
    TiledPicture picture;
    ASSERT_EQ(picture.Load("pic.bmp"), 1);
    // Unlike bytes that do not decode, a name that is not found leaves the loaded picture in place
    // and drawable.
    EXPECT_EQ(picture.Load("missing.bmp"), 0);
    ASSERT_EQ(picture.Tiles().size(), 1u);
    device_.Draws().clear();
    picture.DrawRegion(0, 0, 0.0f, 640, 480, 0, 0, 32, 16, 0xFFFFFFFFu);
    EXPECT_EQ(device_.Draws().size(), 1u);

    // Without a tile size a picture cannot be placed: refused, never divided by zero.
    SetTileSize(0, 0);
    EXPECT_EQ(picture.Load("pic.bmp"), 0);
    EXPECT_TRUE(picture.Tiles().empty());
}

// A picture that does not load draws nothing, and stderr names it once with where it was
// found and why, however often it is asked for (a recorded load replays, a script loops).
TEST_F(TiledPictureTest, APictureThatDoesNotLoadIsToldOnceWithItsSourceAndReason) {
    TempDir dir;
    const auto good = Bmp32(4, 4, Position);
    // The cut copy lacks one byte: 64 bytes of pixels from offset 70 need a file of 134, and it
    // ends at 133.
    WriteArchive(dir, "pics.adf",
                 {{"cut.bmp", std::vector<uint8_t>(good.begin(), good.end() - 1)}, {"ok.bmp", good}});
    dir.Write("notes.png", "not a picture");
    // One row past the 16384 limit; a width of 1 keeps the file small.
    dir.Write("huge.bmp", Bmp32(1, 16385, Position));
    ScopedArchives archives(dir);
    ASSERT_EQ(archives.Result(), 0);
    struct Case {
        const char* name;
        std::string line;
    };
    const Case cases[] = {
        {"gone.png", "tsuzuri: picture gone.png: not found (in no archive and no loose file)\n"},
        {"cut.bmp", "tsuzuri: picture cut.bmp (in pics.adf): damaged: BMP: its 4 x 4 pixels need 64 bytes at offset "
                    "70, and the file ends at 133\n"},
        {"notes.png", "tsuzuri: picture notes.png (loose file " + dir.HostPath() +
                          "notes.png): refused: not a PNG, JPEG, BMP or DDS picture\n"},
        {"huge.bmp", "tsuzuri: picture huge.bmp (loose file " + dir.HostPath() +
                         "huge.bmp): too large: BMP: 1 x 16385 pixels, past 16384 on a side\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiledPicture picture;
        testing::internal::CaptureStderr();
        // Five loads through one object and one through another must yield a single line, so what
        // has been told cannot be remembered per picture.
        for (int frame = 0; frame < 5; ++frame) {
            EXPECT_EQ(picture.Load(c.name), 0);
            device_.Draws().clear();
            picture.DrawRegion(0, 0, 0.0f, 640, 480, 0, 0, 4, 4, 0xFFFFFFFFu);
            EXPECT_TRUE(device_.Draws().empty());
        }
        TiledPicture another;
        EXPECT_EQ(another.Load(c.name), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    }
    testing::internal::CaptureStderr();
    TiledPicture picture;
    EXPECT_EQ(picture.Load("ok.bmp"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
