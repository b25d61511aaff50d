/*
 * Checks the texture classes and the functions that reach them by handle: packing of pixels,
 * fills, colour keys, alpha files, pictures, clipping, and what happens to a texture when the
 * device is lost. Most tests create a texture, write through a lock or a helper and compare the
 * raw surface bytes with a list worked out by hand. Textures sit in a shared table and the usable
 * formats in another, so tests that expect certain handles or slot counts need the first one empty
 * at their start. Tests about probing, binding or size limits put a fake device in place before
 * they create textures.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/Device.h"
#include "graphics/Texture.h"
#include "support/FakeDevice.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"
#include "platform/DeviceTesting.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the lowest byte first, whatever the byte order of the host: 54 becomes 36 00 00 00 in
// hex.
void PutLe32(Bytes& out, uint32_t v) {
    for (int s = 0; s < 32; s += 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// A top-down 24-bit bitmap of w x h pixels, each b, g, r from `colour(x, y)`.
template <class Fn>
Bytes Bmp24(int w, int h, Fn colour) {
    // Bitmap rows are padded to a multiple of 4 bytes: 1 pixel gives (3 + 3) / 4 * 4 = 4, 2 pixels
    // give 8, and 300 pixels give exactly 900.
    const int stride = (w * 3 + 3) / 4 * 4;
    Bytes b = {'B', 'M'};
    PutLe32(b, 54 + stride * h);
    PutLe32(b, 0);
    // Offset of the pixels: 14 bytes of file header and 40 of info header.
    PutLe32(b, 54);
    PutLe32(b, 40);
    PutLe32(b, static_cast<uint32_t>(w));
    // A negative height marks the rows as stored from the top down, which is the order in which
    // the loop writes them.
    PutLe32(b, static_cast<uint32_t>(-h));
    // Two 16-bit fields in one write: 1 plane in the low half and 24 bits per pixel in the high
    // half.
    PutLe32(b, 1 | (24 << 16));
    // The last 24 bytes of the info header; a compression field of 0 means plain pixels.
    for (int i = 0; i < 6; ++i) PutLe32(b, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Bytes c = colour(x, y);
            b.insert(b.end(), c.begin(), c.end());
        }
        b.resize(b.size() + (stride - w * 3), 0);
    }
    return b;
}

// Copies pitch times height bytes, so the result also holds columns of the surface beyond the size
// that was requested. The texture must have a surface, as the pointer is used unchecked.
Bytes Surface(const Texture& t) {
    const platform::GpuTexture* s = t.GetSurface();
    return Bytes(s->Pixels(), s->Pixels() + static_cast<size_t>(s->Pitch()) * s->Desc().height);
}

// Every texture type usable, the table empty afterwards.
class TextureTest : public ::testing::Test {
protected:
    // Marks the formats as usable by hand, so that textures can be created in tests that set up no
    // device.
    void SetUp() override {
        for (int type = 0; type < kTextureTypeCount; ++type) TextureFormatTable()[type].supported = 1;
    }
};

// The 16-bit values are stored low byte first. For (0x12, 0x34, 0x56) in x1r5g5b5 the channels
// drop to 5 bits, 2, 6 and 10, and 2 << 10 | 6 << 5 | 10 is 0x08CA, stored as CA 08. In r5g6b5
// green keeps 6 bits: 2 << 11 | 13 << 5 | 10 is 0x11AA.
TEST_F(TextureTest, SetPixelPacksEachFormat) {
    struct Case {
        const char* name;
        int type;
        int r, g, b, a;
        Bytes want;
    };
    // In a1r5g5b5 the colour is also scaled by alpha / 256. For (200, 100, 50) at alpha 64 that
    // gives 50, 25 and 12, in 5 bits 6, 3 and 1, and with the alpha bit 0x9861. An alpha of 0
    // stores 0, colour included.
    const Case cases[] = {
        {"r8g8b8", TEXTURE_R8G8B8, 0x12, 0x34, 0x56, 0x80, {0x56, 0x34, 0x12}},
        {"x8r8g8b8 stores 0 in the fourth byte", TEXTURE_X8R8G8B8, 0x12, 0x34, 0x56, 0x80,
         {0x56, 0x34, 0x12, 0x00}},
        {"a8r8g8b8", TEXTURE_A8R8G8B8, 0x12, 0x34, 0x56, 0x80, {0x56, 0x34, 0x12, 0x80}},
        {"a8r8g8b8 takes low bytes only", TEXTURE_A8R8G8B8, 0x1FF, 0x234, 0x356, 0x480,
         {0x56, 0x34, 0xFF, 0x80}},
        {"x1r5g5b5 white", TEXTURE_X1R5G5B5, 255, 255, 255, 0, {0xFF, 0x7F}},
        {"x1r5g5b5", TEXTURE_X1R5G5B5, 0x12, 0x34, 0x56, 0, {0xCA, 0x08}},
        {"x1r5g5b5 high bits of blue stay out of green", TEXTURE_X1R5G5B5, 0, 0, 0x1FF, 0,
         {0x1F, 0x00}},
        {"r5g6b5 white", TEXTURE_R5G6B5, 255, 255, 255, 0, {0xFF, 0xFF}},
        {"r5g6b5", TEXTURE_R5G6B5, 0x12, 0x34, 0x56, 0, {0xAA, 0x11}},
        {"a1r5g5b5 white at half alpha", TEXTURE_A1R5G5B5, 255, 255, 255, 128, {0xEF, 0xBD}},
        {"a1r5g5b5 alpha 0 stores 0", TEXTURE_A1R5G5B5, 255, 255, 255, 0, {0x00, 0x00}},
        {"a1r5g5b5 darkens by alpha", TEXTURE_A1R5G5B5, 200, 100, 50, 64, {0x61, 0x98}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Texture> t = NewTexture(c.type);
        ASSERT_EQ(t->Create(2, 1, 0, D3DPOOL_MANAGED), D3D_OK);
        int pitch = 0;
        uint8_t* bits = t->Lock(pitch);
        ASSERT_NE(bits, nullptr);
        // Writes the second pixel, so a wrong pixel width would put the bytes in the wrong place
        // or touch pixel 0.
        t->SetPixel(1, 0, c.r, c.g, c.b, c.a, bits, pitch);
        t->Unlock();
        // The surface must be exactly two pixels long, so this also expects rows without padding:
        // 6 bytes in the 24-bit format.
        Bytes want(c.want.size(), 0);  // pixel 0 untouched
        want.insert(want.end(), c.want.begin(), c.want.end());
        EXPECT_EQ(Surface(*t), want);
        t->Release();
    }
}

TEST_F(TextureTest, PixelWritesStayInsideTheRequestedSize) {
    // A 3 x 2 texture on a 4 x 2 surface of 24-bit rows (pitch 12).
    platform::ScopedPow2TextureSizes pow2(true);
    // With sizes rounded up to powers of two, the width 3 gets a surface 4 wide; the height 2
    // already is one.
    const int h = CreateTexture(TEXTURE_R8G8B8, 3, 2, 0, D3DPOOL_MANAGED);
    ASSERT_NE(h, INVALID_HANDLE);
    Texture& t = *GetTexture(h);
    int w = 0, ht = 0;
    GetTextureSurfaceSize(h, &w, &ht);
    ASSERT_EQ(w, 4);
    int pitch = 0;
    uint8_t* bits = t.Lock(pitch);
    ASSERT_EQ(pitch, 12);
    // Fills both rows of 12 bytes with a marker, so that a stray write shows.
    std::memset(bits, 0xEE, 24);
    for (auto [x, y] : {std::pair{3, 0}, {-1, 0}, {0, -1}, {0, 2}, {INT_MAX, 0}}) {
        t.SetPixel(x, y, 1, 1, 1, 255, bits, pitch);
    }
    // The last pixel inside the requested size: row 1 starts at byte 12 and column 2 adds 6. Blue
    // comes first, so the bytes read 3, 2, 1.
    t.SetPixel(2, 1, 1, 2, 3, 255, bits, pitch);
    t.Unlock();
    Bytes want(24, 0xEE);
    want[12 + 6] = 3;
    want[12 + 7] = 2;
    want[12 + 8] = 1;
    EXPECT_EQ(Surface(t), want);

    t.Clear();  // the 3 x 2 area only; the surface's fourth column keeps its bytes
    want.assign(24, 0);
    for (int y = 0; y < 2; ++y) {
        for (int k = 9; k < 12; ++k) want[y * 12 + k] = 0xEE;
    }
    EXPECT_EQ(Surface(t), want);
}

// The device may give a smaller surface than asked for; no write may pass its edge.
TEST_F(TextureTest, PixelWritesStayInsideASmallerSurface) {
    // Limits surfaces to 4 pixels, so a request for 6 x 2 gets a 4 x 2 surface while the texture
    // still reports a width of 6. Writes have to respect the smaller of the two.
    FakeDeviceScript script;
    script.maxTextureSize = 4;
    FakeDevice fake(script);
    ASSERT_EQ(CreateGraphicsDevice(nullptr, DISPLAY_WINDOW, 640, 480, D3DFMT_R5G6B5, D3DFMT_D16), 0);
    for (int type = 0; type < kTextureTypeCount; ++type) {
        SCOPED_TRACE(type);
        const int h = CreateTexture(type, 6, 2, 0, D3DPOOL_MANAGED);
        ASSERT_NE(h, INVALID_HANDLE);
        int w = 0, ht = 0;
        GetTextureSize(h, &w, &ht);
        EXPECT_EQ(w, 6);
        GetTextureSurfaceSize(h, &w, &ht);
        ASSERT_EQ(w, 4);
        Texture& t = *GetTexture(h);
        int pitch = 0;
        uint8_t* bits = t.Lock(pitch);
        ASSERT_NE(bits, nullptr);
        // x 4 and 5 would land in the next row (or past the end on the last row).
        for (int x = 4; x < 6; ++x) {
            t.SetPixel(x, 0, 255, 255, 255, 255, bits, pitch);
            // On the last row there is no next row to land in, so an unchecked write would leave
            // the buffer.
            t.SetPixel(x, 1, 255, 255, 255, 255, bits, pitch);
        }
        t.Unlock();
        EXPECT_EQ(Surface(t), Bytes(Surface(t).size(), 0));
        // The fill is refused as a whole; it does not colour the four columns that exist.
        t.FillRect(0, 0, 6, 1, 255, 255, 255, 255);  // reaches past the surface
        EXPECT_EQ(Surface(t), Bytes(Surface(t).size(), 0));
        // Only the run itself matters here: the key must not walk all 6 columns. What it changes
        // is overwritten by the marker below.
        t.SetColorKey(1, 2, 3);
        // Clear covers the whole surface here (4 of the 6 columns requested), in each
        // format's own pixel width.
        bits = t.Lock(pitch);
        std::memset(bits, 0xEE, Surface(t).size());
        t.Unlock();
        t.Clear();
        EXPECT_EQ(Surface(t), Bytes(Surface(t).size(), 0));
        DeleteTexture(h);
    }
}

// A rectangle is either filled completely or not at all; unlike the box of a label it is never
// trimmed. In the last case 1 + INT_MAX does not fit an int, so a plain comparison of the sum with
// the width could be fooled.
TEST_F(TextureTest, FillRectWritesOnlyRectanglesInsideTheSurface) {
    struct Case {
        const char* name;
        int x, y, w, h;
        bool fills;
    };
    const Case cases[] = {
        {"inside", 1, 1, 2, 1, true},
        {"whole surface", 0, 0, 4, 2, true},
        {"past the right edge", 3, 0, 2, 1, false},
        {"past the bottom", 0, 1, 1, 2, false},
        {"left of the surface", -1, 0, 2, 1, false},
        {"zero wide", 1, 0, 0, 1, false},
        {"negative high", 1, 1, 1, -1, false},
        {"size that overflows", 1, 0, INT_MAX, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int h = CreateTexture(TEXTURE_X8R8G8B8, 4, 2, 0, D3DPOOL_MANAGED);
        FillTextureRect(h, c.x, c.y, c.w, c.h, 0x11, 0x22, 0x33, 0x44);
        Bytes want(32, 0);
        if (c.fills) {
            for (int y = c.y; y < c.y + c.h; ++y) {
                for (int x = c.x; x < c.x + c.w; ++x) {
                    // For the case "inside", pixels (1, 1) and (2, 1) are bytes 20 to 27 of the
                    // 32. The fourth byte is 0 because this format ignores the alpha passed in.
                    std::memcpy(&want[(y * 4 + x) * 4], "\x33\x22\x11\x00", 4);
                }
            }
        }
        EXPECT_EQ(Surface(*GetTexture(h)), want);
        DeleteTexture(h);
    }
}

// Fills treat a1r5g5b5 differently from SetPixel: the colour is not scaled by alpha, and any alpha
// above 0 just sets the top bit, turning 0x08CA into 0x88CA. An alpha of 0 keeps the colour, where
// SetPixel would store 0.
TEST_F(TextureTest, FillRectValuePerFormat) {
    struct Case {
        const char* name;
        int type;
        int a;
        Bytes want;
    };
    // Colour (0x12, 0x34, 0x56); the alpha only counts in the two alpha formats.
    const Case cases[] = {
        {"r8g8b8", TEXTURE_R8G8B8, 0x80, {0x56, 0x34, 0x12}},
        {"x8r8g8b8", TEXTURE_X8R8G8B8, 0x80, {0x56, 0x34, 0x12, 0}},
        {"a8r8g8b8", TEXTURE_A8R8G8B8, 0x80, {0x56, 0x34, 0x12, 0x80}},
        {"x1r5g5b5", TEXTURE_X1R5G5B5, 0x80, {0xCA, 0x08}},
        {"r5g6b5", TEXTURE_R5G6B5, 0x80, {0xAA, 0x11}},
        {"a1r5g5b5 alpha 0 keeps the bit clear", TEXTURE_A1R5G5B5, 0, {0xCA, 0x08}},
        {"a1r5g5b5 a non-zero alpha sets the bit", TEXTURE_A1R5G5B5, 0x80, {0xCA, 0x88}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int h = CreateTexture(c.type, 1, 1, 0, D3DPOOL_MANAGED);
        FillTextureRect(h, 0, 0, 1, 1, 0x12, 0x34, 0x56, c.a);
        EXPECT_EQ(Surface(*GetTexture(h)), c.want);
        DeleteTexture(h);
    }
}

TEST_F(TextureTest, SetColorKeyPerClass) {
    // The key is (0x12, 0x34, 0x56); pixel 0 has it, pixel 1 does not.
    struct Case {
        const char* name;
        int type;
        Bytes before, after;
    };
    // In a8r8g8b8 all 8 bits count, so a red of 0x13 is not the key 0x12. In a1r5g5b5 the key is
    // packed first, to 0x08CA, and compared without the alpha bit, so reds 0x12 and 0x13 would
    // fall together. The old alpha plays no part: each pixel becomes fully transparent or fully
    // opaque.
    const Case cases[] = {
        {"a8r8g8b8: the key transparent, the rest opaque", TEXTURE_A8R8G8B8,
         {0x56, 0x34, 0x12, 0x80, 0x56, 0x34, 0x13, 0x80},
         {0x56, 0x34, 0x12, 0x00, 0x56, 0x34, 0x13, 0xFF}},
        {"a1r5g5b5: the key's 15 bits clear the alpha bit, others set it", TEXTURE_A1R5G5B5,
         {0xCA, 0x88, 0x00, 0x00}, {0xCA, 0x08, 0x00, 0x80}},
        {"x8r8g8b8 is left alone", TEXTURE_X8R8G8B8,
         {0x56, 0x34, 0x12, 0x80, 0x56, 0x34, 0x13, 0x80},
         {0x56, 0x34, 0x12, 0x80, 0x56, 0x34, 0x13, 0x80}},
        {"r5g6b5 is left alone", TEXTURE_R5G6B5, {0xAA, 0x11, 0x00, 0x00}, {0xAA, 0x11, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int h = CreateTexture(c.type, 2, 1, 0, D3DPOOL_MANAGED);
        Texture& t = *GetTexture(h);
        int pitch = 0;
        std::memcpy(t.Lock(pitch), c.before.data(), c.before.size());
        t.Unlock();
        t.SetColorKey(0x12, 0x34, 0x56);
        EXPECT_EQ(Surface(t), c.after);
        DeleteTexture(h);
    }
}

// Builds a 24-byte header, 16 of magic and two sizes, followed by the bytes 0x10, 0x11 and so on.
// The data length is separate from w * h, so a file can be made shorter than it claims. The magic
// needs at least 16 characters.
Bytes AlphaFile(uint32_t w, uint32_t h, size_t dataBytes, const char* magic = "QUORVEL_ALPHA_LF") {
    Bytes f(magic, magic + 16);
    PutLe32(f, w);
    PutLe32(f, h);
    for (size_t i = 0; i < dataBytes; ++i) f.push_back(static_cast<uint8_t>(0x10 + i));
    return f;
}

TEST_F(TextureTest, LoadAlphaFile) {
    TempDir dir;
    ScopedProgramFolder folder(dir);
    struct Case {
        const char* name;
        Bytes file;  // empty: no file
        int result;
        Bytes alphas;  // of the 2 x 2 texture, which starts at 0xEE
    };
    // A file counts only if its header is whole and its data covers w * h; otherwise no alpha
    // changes. 0x10000 * 0x10000 is 2 to the power of 32, which is 0 in 32 bits, so a size
    // computed that way would wrongly pass with no data. Rows are found by the width in the file:
    // with 3 x 3, the second row starts at 0x13.
    const Case cases[] = {
        {"missing file", {}, 0, {0xEE, 0xEE, 0xEE, 0xEE}},
        {"bad magic", AlphaFile(2, 2, 4, "QUORVEL_ALPHA_LX"), 0, {0xEE, 0xEE, 0xEE, 0xEE}},
        {"header only", AlphaFile(2, 2, 0), 0, {0xEE, 0xEE, 0xEE, 0xEE}},
        {"one byte short", AlphaFile(2, 2, 3), 0, {0xEE, 0xEE, 0xEE, 0xEE}},
        {"shorter than a header", Bytes(20, 'Q'), 0, {0xEE, 0xEE, 0xEE, 0xEE}},
        {"a size that wraps to 0 in 32 bits", AlphaFile(0x10000, 0x10000, 0), 0,
         {0xEE, 0xEE, 0xEE, 0xEE}},
        {"same size", AlphaFile(2, 2, 4), 1, {0x10, 0x11, 0x12, 0x13}},
        {"larger: only the texture's area, rows 3 apart", AlphaFile(3, 3, 9), 1,
         {0x10, 0x11, 0x13, 0x14}},
        {"smaller: the rest keeps its alpha", AlphaFile(1, 1, 1), 1, {0x10, 0xEE, 0xEE, 0xEE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int h = CreateTexture(TEXTURE_A8R8G8B8, 2, 2, 0, D3DPOOL_MANAGED);
        Texture& t = *GetTexture(h);
        // Gives each pixel a known colour and alpha; the blue value 3 is the first byte in memory
        // and is checked again after the load.
        FillTextureRect(h, 0, 0, 2, 2, 1, 2, 3, 0xEE);
        if (!c.file.empty()) dir.Write("alpha.bin", c.file);
        EXPECT_EQ(t.LoadAlphaFile(c.file.empty() ? "none.bin" : "alpha.bin"), c.result);
        const Bytes s = Surface(t);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(s[i * 4 + 3], c.alphas[i]) << "pixel " << i;
            EXPECT_EQ(s[i * 4 + 0], 3);  // colour untouched
        }
        DeleteTexture(h);
    }
    // A valid file again, so the failures that follow come from the format or the lock and not
    // from the data.
    dir.Write("alpha.bin", AlphaFile(2, 2, 4));
    for (int type : {TEXTURE_X8R8G8B8, TEXTURE_A1R5G5B5}) {
        const int h = CreateTexture(type, 2, 2, 0, D3DPOOL_MANAGED);
        EXPECT_EQ(GetTexture(h)->LoadAlphaFile("alpha.bin"), 0) << type;
    }
    {
        SCOPED_TRACE("a texture already locked");
        const int h = CreateTexture(TEXTURE_A8R8G8B8, 2, 2, 0, D3DPOOL_MANAGED);
        int pitch = 0;
        // The lock stays held on purpose: the load needs one of its own and has to give up without
        // it.
        ASSERT_NE(GetTexture(h)->Lock(pitch), nullptr);
        EXPECT_EQ(GetTexture(h)->LoadAlphaFile("alpha.bin"), 0);
    }
}

// Cutting a left or top edge moves the other rectangle by the same amount: a source x of -5
// becomes 0, the destination goes from 10 to 15 and the width from 20 to 15. When either rectangle
// lies wholly outside, the result is 0 and the values stay as they were.
TEST(ClipBlit, ClipsBothRectangles) {
    struct Case {
        const char* name;
        int sx, sy, dx, dy, w, h;  // in
        int srcW, srcH, dstW, dstH;
        int result;
        int osx, osy, odx, ody, ow, oh;  // out
    };
    // A result of 1 does not promise pixels. In "both clips leave nothing", the source leaves 100
    // - 95 = 5 columns and the destination takes away 10, so the width ends at -5; a caller has to
    // check the size too.
    const Case cases[] = {
        {"inside", 1, 2, 3, 4, 5, 6, 100, 100, 100, 100, 1, 1, 2, 3, 4, 5, 6},
        {"source left", -5, 0, 10, 0, 20, 8, 100, 100, 100, 100, 1, 0, 0, 15, 0, 15, 8},
        {"source top", 0, -3, 0, 7, 8, 10, 100, 100, 100, 100, 1, 0, 0, 0, 10, 8, 7},
        {"source right and bottom", 90, 95, 0, 0, 20, 20, 100, 100, 640, 480, 1, 90, 95, 0, 0, 10, 5},
        {"destination left and top", 10, 10, -4, -6, 20, 20, 100, 100, 640, 480, 1, 14, 16, 0, 0, 16,
         14},
        {"destination right and bottom", 0, 0, 630, 470, 20, 20, 100, 100, 640, 480, 1, 0, 0, 630, 470,
         10, 10},
        {"source wholly right", 100, 0, 0, 0, 5, 5, 100, 100, 640, 480, 0, 100, 0, 0, 0, 5, 5},
        {"source wholly above", 0, -5, 0, 0, 5, 5, 100, 100, 640, 480, 0, 0, -5, 0, 0, 5, 5},
        {"destination wholly below", 0, 0, 0, 480, 5, 5, 100, 100, 640, 480, 0, 0, 0, 0, 480, 5, 5},
        {"destination wholly left", 0, 0, -5, 0, 5, 5, 100, 100, 640, 480, 0, 0, 0, -5, 0, 5, 5},
        {"both left of their surfaces", -10, 0, -5, 0, 20, 5, 100, 100, 640, 480, 1, 0, 0, 5, 0, 10, 5},
        {"both clips leave nothing", 95, 0, -10, 0, 12, 5, 100, 100, 640, 480, 1, 105, 0, 0, 0, -5, 5},
        {"huge width does not overflow", -10, 0, 0, 0, INT_MAX, 5, 100, 100, 640, 480, 1, 0, 0, 10, 0,
         100, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Works on copies, because ClipBlit changes its first six arguments in place.
        int sx = c.sx, sy = c.sy, dx = c.dx, dy = c.dy, w = c.w, h = c.h;
        EXPECT_EQ(ClipBlit(&sx, &sy, &dx, &dy, &w, &h, c.srcW, c.srcH, c.dstW, c.dstH), c.result);
        EXPECT_EQ((std::vector<int>{sx, sy, dx, dy, w, h}),
                  (std::vector<int>{c.osx, c.osy, c.odx, c.ody, c.ow, c.oh}));
    }
}

// Runs the functions with bad types, sizes, data and handles. It expects slot count 0 and then
// handle 0, so the table has to be empty when it starts.
TEST_F(TextureTest, ModuleFunctionsByHandle) {
    EXPECT_EQ(NewTexture(-1), nullptr);
    EXPECT_EQ(NewTexture(6), nullptr);
    TextureFormatTable()[TEXTURE_A8R8G8B8].supported = 0;
    EXPECT_EQ(NewTexture(TEXTURE_A8R8G8B8), nullptr);
    EXPECT_EQ(IsTextureTypeSupported(TEXTURE_A8R8G8B8), 0);
    EXPECT_EQ(CreateTexture(TEXTURE_A8R8G8B8, 4, 4, 0, D3DPOOL_MANAGED), INVALID_HANDLE);
    EXPECT_EQ(IsTextureTypeSupported(TEXTURE_A1R5G5B5), 1);
    EXPECT_EQ(IsTextureTypeSupported(6), 0);

    EXPECT_EQ(CreateTexture(TEXTURE_A1R5G5B5, 0, 4, 0, D3DPOOL_MANAGED), INVALID_HANDLE);
    // Has the right first two letters but ends inside the file header, so the load must fail on
    // its length or contents.
    const Bytes junk = {'B', 'M', 1, 2, 3};
    EXPECT_EQ(LoadTextureFromMemory(TEXTURE_A1R5G5B5, junk.data(), static_cast<int>(junk.size()),
                                    D3DPOOL_MANAGED),
              INVALID_HANDLE);
    EXPECT_EQ(TextureTable().SlotCount(), 0);  // failures keep nothing

    const int a = CreateTexture(TEXTURE_A1R5G5B5, 4, 4, 0, D3DPOOL_MANAGED);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(DeleteTexture(a), 1);
    // The second delete finds the slot empty and reports 0, so deleting twice is harmless. In the
    // loop below, 0 therefore stands for a handle that was valid once.
    EXPECT_EQ(DeleteTexture(a), 0);
    for (int bad : {-1, 0, 99}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(GetTexture(bad), nullptr);
        EXPECT_EQ(GetTextureSurface(bad), nullptr);
        int w = 7, h = 9;  // an invalid handle leaves the outputs alone
        GetTextureSize(bad, &w, &h);
        // Folds both outputs into one number: 7 * 100 + 9 is 709 only if neither was changed.
        EXPECT_EQ(w * 100 + h, 709);
        GetTextureSurfaceSize(bad, &w, &h);
        EXPECT_EQ(w * 100 + h, 709);
        FillTextureRect(bad, 0, 0, 1, 1, 1, 1, 1, 1);
    }
}

// The texture keeps the picture's size, 300 x 200, while its surface is rounded up to 512 x 256.
// Code that computes texture coordinates has to use the surface size.
TEST_F(TextureTest, LoadsPicturesAtTheirOwnSize) {
    TempDir dir;
    ScopedProgramFolder folder(dir);
    platform::ScopedPow2TextureSizes pow2(true);
    const Bytes bmp = Bmp24(300, 200, [](int x, int y) {
        return Bytes{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0x80};
    });
    const int h = LoadTextureFromMemory(TEXTURE_A8R8G8B8, bmp.data(), static_cast<int>(bmp.size()),
                                        D3DPOOL_MANAGED);
    ASSERT_NE(h, INVALID_HANDLE);
    int w = 0, ht = 0;
    GetTextureSize(h, &w, &ht);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(ht, 200);
    GetTextureSurfaceSize(h, &w, &ht);
    EXPECT_EQ(w, 512);
    EXPECT_EQ(ht, 256);
    Texture& t = *GetTexture(h);
    EXPECT_EQ(t.SourceKind(), Texture::kSourceImage);
    EXPECT_EQ(t.FileName(), "");
    const uint8_t* p = t.GetSurface()->Pixels();
    const int pitch = t.GetSurface()->Pitch();
    // The picture's last pixel. Its blue is 299 cut to a byte, 43, and its alpha is 255 because a
    // 24-bit picture brings none. Reading it at this place also shows that rows were neither
    // flipped nor shifted.
    EXPECT_EQ(Bytes(p + 199 * pitch + 299 * 4, p + 199 * pitch + 300 * 4),
              (Bytes{299 & 0xFF, 199, 0x80, 0xFF}));
    EXPECT_EQ(Bytes(p + 300 * 4, p + 301 * 4), Bytes(4, 0));  // beyond the picture

    dir.Write("pic.bmp", bmp);
    // Loading again replaces the surface, so the pointer p must not be used from here on.
    EXPECT_EQ(t.LoadFromFile("pic.bmp", D3DPOOL_MANAGED), 1);
    EXPECT_EQ(t.FileName(), "pic.bmp");
    // A file that cannot be found leaves the name of the last one in place.
    EXPECT_EQ(t.LoadFromFile("none.bmp", D3DPOOL_MANAGED), 0);
    EXPECT_EQ(t.FileName(), "pic.bmp");
    // Keeps the 54 header bytes but only 46 bytes of pixels. Unlike a missing file, this costs the
    // texture its old picture: it ends with no surface and with the state of a plain created
    // texture.
    dir.Write("bad.bmp", Bytes(bmp.begin(), bmp.begin() + 100));
    EXPECT_EQ(t.LoadFromFile("bad.bmp", D3DPOOL_MANAGED), 0);
    EXPECT_EQ(t.SourceKind(), Texture::kSourceCreated);
    EXPECT_EQ(t.GetSurface(), nullptr);
}

// Follows five textures through a loss and a reset. Managed ones keep their surface; those in the
// default pool lose it and are rebuilt from what they were made from: a file, a picture in memory,
// or just a size.
TEST_F(TextureTest, LossAndResetByPool) {
    TempDir dir;
    ScopedProgramFolder folder(dir);
    const Bytes red = Bmp24(2, 1, [](int, int) { return Bytes{0, 0, 255}; });
    const Bytes green = Bmp24(2, 1, [](int, int) { return Bytes{0, 255, 0}; });
    dir.Write("red.bmp", red);

    const int managed = CreateTexture(TEXTURE_A8R8G8B8, 4, 4, 0, D3DPOOL_MANAGED);
    FillTextureRect(managed, 0, 0, 1, 1, 9, 9, 9, 9);
    // The 1 asks for a render target, which ends up in the default pool although the managed pool
    // is requested.
    const int target = CreateTexture(TEXTURE_A8R8G8B8, 8, 2, 1, D3DPOOL_MANAGED);
    const int memory = LoadTextureFromMemory(TEXTURE_A8R8G8B8, green.data(),
                                             static_cast<int>(green.size()), D3DPOOL_DEFAULT);
    const int file = CreateTexture(TEXTURE_A8R8G8B8, 1, 1, 0, D3DPOOL_DEFAULT);
    ASSERT_EQ(GetTexture(file)->LoadFromFile("red.bmp", D3DPOOL_DEFAULT), 1);
    // Loaded from a file first, then from memory: the memory picture is the one to keep.
    const int both = CreateTexture(TEXTURE_A8R8G8B8, 1, 1, 0, D3DPOOL_DEFAULT);
    ASSERT_EQ(GetTexture(both)->LoadFromFile("red.bmp", D3DPOOL_DEFAULT), 1);
    ASSERT_EQ(GetTexture(both)->LoadFromMemory(green.data(), static_cast<int>(green.size()),
                                               D3DPOOL_DEFAULT),
              1);
    EXPECT_EQ(GetTexture(target)->Pool(), D3DPOOL_DEFAULT);
    // Puts something other than 0 in the target, so that the zeros after the reset show a new
    // surface.
    FillTextureRect(target, 0, 0, 8, 2, 1, 1, 1, 1);

    LoseAllTextures();
    EXPECT_NE(GetTextureSurface(managed), nullptr);
    for (int h : {target, memory, file, both}) {
        SCOPED_TRACE(h);
        EXPECT_EQ(GetTextureSurface(h), nullptr);
        int w = 0, ht = 0;
        GetTextureSize(h, &w, &ht);
        EXPECT_GT(w, 0);  // the size stays
    }
    // Must come after the loss: this is where the surfaces are made again and the pictures loaded
    // into them.
    ResetAllTextures();

    EXPECT_EQ(Surface(*GetTexture(managed))[0], 9);
    ASSERT_NE(GetTextureSurface(target), nullptr);
    EXPECT_EQ(GetTextureSurface(target)->Desc().usage, static_cast<int>(D3DUSAGE_RENDERTARGET));
    EXPECT_EQ(Surface(*GetTexture(target)), Bytes(8 * 2 * 4, 0));  // back empty
    const Bytes greenPixels = {0, 255, 0, 255, 0, 255, 0, 255};
    const Bytes redPixels = {0, 0, 255, 255, 0, 0, 255, 255};
    ASSERT_NE(GetTextureSurface(memory), nullptr);
    EXPECT_EQ(Surface(*GetTexture(memory)), greenPixels);
    ASSERT_NE(GetTextureSurface(file), nullptr);
    EXPECT_EQ(Surface(*GetTexture(file)), redPixels);
    ASSERT_NE(GetTextureSurface(both), nullptr);
    EXPECT_EQ(Surface(*GetTexture(both)), greenPixels);

    // A second loss and reset still brings the memory picture back.
    LoseAllTextures();
    ResetAllTextures();
    // A reset that used up its stored picture would pass the first round and fail only here.
    EXPECT_EQ(Surface(*GetTexture(memory)), greenPixels);
}

TEST_F(TextureTest, ProbeAndBindThroughTheDevice) {
    // Undoes the marks from SetUp, so that a format can only become usable through the probe made
    // when the device is created.
    for (int type = 0; type < kTextureTypeCount; ++type) TextureFormatTable()[type].supported = 0;
    FakeDevice fake;
    ASSERT_EQ(CreateGraphicsDevice(nullptr, DISPLAY_WINDOW, 640, 480, D3DFMT_R5G6B5, D3DFMT_D16), 0);
    for (int type = 0; type < kTextureTypeCount; ++type) EXPECT_EQ(IsTextureTypeSupported(type), 1);
    const int h = CreateTexture(TEXTURE_A8R8G8B8, 2, 2, 0, D3DPOOL_MANAGED);
    // Drops the calls made during setup, so the comparison sees the two binds alone.
    fake.Log().calls.clear();
    SetTextureByHandle(h, 0);
    // An invalid handle is not skipped; a call for that stage still reaches the device.
    SetTextureByHandle(-1, 1);
    EXPECT_EQ(fake.Log().calls, (std::vector<std::string>{"SetTexture 0", "SetTexture 1"}));
    // Releasing the device releases and deletes every texture.
    ReleaseGraphicsDevice();
    EXPECT_EQ(GetTexture(h), nullptr);
}

// The device keeps no reference: a surface that goes must leave no stage pointing at it.
TEST_F(TextureTest, StagesLetGoOfASurfaceThatGoes) {
    // Binds one texture to stages 0 and 3 and another to stage 1, then makes the first one's
    // surface go in five ways. Both of its stages must be emptied and stage 1 must stay as it was.
    FakeDevice fake;
    ASSERT_EQ(CreateGraphicsDevice(nullptr, DISPLAY_WINDOW, 640, 480, D3DFMT_R5G6B5, D3DFMT_D16), 0);
    const Bytes bmp = Bmp24(1, 1, [](int, int) { return Bytes{1, 2, 3}; });
    struct Case {
        const char* name;
        D3DPOOL pool;
        // A plain function pointer, which works because the lambdas capture nothing; the handle
        // and the bitmap are passed in instead.
        void (*drop)(int handle, const Bytes& bmp);
    };
    const Case cases[] = {
        {"deleted", D3DPOOL_MANAGED, [](int h, const Bytes&) { DeleteTexture(h); }},
        {"released", D3DPOOL_MANAGED, [](int h, const Bytes&) { GetTexture(h)->Release(); }},
        {"lost in the default pool", D3DPOOL_DEFAULT, [](int, const Bytes&) { LoseAllTextures(); }},
        {"created again", D3DPOOL_MANAGED,
         [](int h, const Bytes&) { GetTexture(h)->Create(2, 2, 0, D3DPOOL_MANAGED); }},
        {"loaded over", D3DPOOL_MANAGED,
         [](int h, const Bytes& b) {
             GetTexture(h)->LoadFromMemory(b.data(), static_cast<int>(b.size()), D3DPOOL_MANAGED);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int h = CreateTexture(TEXTURE_A8R8G8B8, 2, 2, 0, c.pool);
        // Always managed, so that it also survives the case where the default pool is lost.
        const int other = CreateTexture(TEXTURE_A8R8G8B8, 2, 2, 0, D3DPOOL_MANAGED);
        SetTextureByHandle(h, 0);
        SetTextureByHandle(other, 1);
        SetTextureByHandle(h, 3);
        c.drop(h, bmp);
        // Holds for "created again" and "loaded over" too: the stage is not moved to the new
        // surface, so the texture has to be bound again before the next draw.
        EXPECT_EQ(GetDevice3D()->GetTexture(0), nullptr);
        EXPECT_EQ(GetDevice3D()->GetTexture(1), GetTextureSurface(other));
        EXPECT_EQ(GetDevice3D()->GetTexture(3), nullptr);
        // Brings back the texture lost from the default pool before the clean-up. In the case
        // "deleted" the handle is already gone, and the delete that follows does nothing.
        ResetAllTextures();
        DeleteTexture(h);
        DeleteTexture(other);
    }
}

}  // namespace
