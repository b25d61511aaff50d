#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/GpuTexture.h"
#include "platform/ImageLoader.h"
#include "platform/DeviceTesting.h"
#include "support/JpegFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// --- a small PNG writer: stored deflate blocks, CRC and Adler sums by hand ---

uint32_t Crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void PutBe32(Bytes& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

void PutLe16(Bytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutLe32(Bytes& out, uint32_t v) {
    PutLe16(out, v & 0xFFFF);
    PutLe16(out, v >> 16);
}

void Chunk(Bytes& png, const char* type, const Bytes& data) {
    PutBe32(png, static_cast<uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    PutBe32(png, Crc32(body.data(), body.size()));
}

Bytes Zlib(const Bytes& raw) {
    Bytes z = {0x78, 0x01};
    size_t pos = 0;
    do {
        const size_t n = std::min<size_t>(raw.size() - pos, 65535);
        z.push_back(pos + n == raw.size() ? 1 : 0);
        PutLe16(z, static_cast<uint32_t>(n));
        PutLe16(z, static_cast<uint32_t>(~n & 0xFFFF));
        z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
        pos += n;
    } while (pos < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    PutBe32(z, (b << 16) | a);
    return z;
}

struct PngSpec {
    uint32_t width = 1;
    uint32_t height = 1;
    uint8_t depth = 8;
    uint8_t colorType = 6;  // 0 gray, 2 RGB, 3 palette, 6 RGBA
    Bytes rows;             // filter bytes included
    Bytes plte;
    Bytes trns;
};

Bytes MakePng(const PngSpec& s) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    PutBe32(ihdr, s.width);
    PutBe32(ihdr, s.height);
    ihdr.insert(ihdr.end(), {s.depth, s.colorType, 0, 0, 0});
    Chunk(png, "IHDR", ihdr);
    if (!s.plte.empty()) Chunk(png, "PLTE", s.plte);
    if (!s.trns.empty()) Chunk(png, "tRNS", s.trns);
    Chunk(png, "IDAT", Zlib(s.rows));
    Chunk(png, "IEND", {});
    return png;
}

// --- BMP and DDS writers ---

// A bitmap with a 40-byte header; `extra` (masks, palette) follows the header.
Bytes MakeBmp(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
              const Bytes& extra, const Bytes& pixels, uint32_t colorsUsed = 0) {
    Bytes b = {'B', 'M'};
    const uint32_t off = 14 + 40 + static_cast<uint32_t>(extra.size());
    PutLe32(b, off + static_cast<uint32_t>(pixels.size()));
    PutLe32(b, 0);
    PutLe32(b, off);
    PutLe32(b, 40);
    PutLe32(b, static_cast<uint32_t>(width));
    PutLe32(b, static_cast<uint32_t>(height));
    PutLe16(b, 1);
    PutLe16(b, bits);
    PutLe32(b, compression);
    PutLe32(b, static_cast<uint32_t>(pixels.size()));
    PutLe32(b, 2835);
    PutLe32(b, 2835);
    PutLe32(b, colorsUsed);
    PutLe32(b, 0);
    b.insert(b.end(), extra.begin(), extra.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

Bytes DdsHeader(uint32_t width, uint32_t height, uint32_t pfFlags, uint32_t fourCc,
                uint32_t bits = 0, uint32_t r = 0, uint32_t g = 0, uint32_t b = 0,
                uint32_t a = 0) {
    Bytes d = {'D', 'D', 'S', ' '};
    PutLe32(d, 124);
    PutLe32(d, 0x1007);
    PutLe32(d, height);
    PutLe32(d, width);
    for (int i = 0; i < 3 + 11; ++i) PutLe32(d, 0);  // pitch, depth, mips, reserved
    PutLe32(d, 32);
    PutLe32(d, pfFlags);
    PutLe32(d, fourCc);
    PutLe32(d, bits);
    PutLe32(d, r);
    PutLe32(d, g);
    PutLe32(d, b);
    PutLe32(d, a);
    for (int i = 0; i < 5; ++i) PutLe32(d, 0);  // caps 1-4, reserved
    return d;
}

constexpr uint32_t kDxt1 = 0x31545844, kDxt3 = 0x33545844, kDxt5 = 0x35545844;

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Pixel (x, y) of a decoded picture as b, g, r, a.
Bytes PixelAt(const platform::DecodedImage& img, int x, int y) {
    const uint8_t* p = img.bgra.get() + (static_cast<size_t>(y) * img.width + x) * 4;
    return Bytes(p, p + 4);
}

// Every pixel of a decoded picture, row by row, as b, g, r, a.
Bytes AllPixels(const platform::DecodedImage& img) {
    return Bytes(img.bgra.get(), img.bgra.get() + static_cast<size_t>(img.width) * img.height * 4);
}

int Decode(const Bytes& file, platform::DecodedImage& out) {
    return platform::DecodeImageFromMemory(file.data(), static_cast<int>(file.size()), out,
                                           nullptr);
}

const uint8_t kGrayJpeg[] = {
    0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01,
    0x00, 0x01, 0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x08,
    0x00, 0x10, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xC4, 0x00, 0x15, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x0B, 0xFF, 0xC4, 0x00,
    0x14, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00, 0x31, 0xEA, 0x58,
    0x3F, 0xFF, 0xD9,
};
const uint8_t kColorJpeg[] = {
    0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01,
    0x00, 0x01, 0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xFF, 0xDB, 0x00, 0x43, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xFF, 0xC0,
    0x00, 0x11, 0x08, 0x00, 0x08, 0x00, 0x10, 0x03, 0x01, 0x11, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11,
    0x01, 0xFF, 0xC4, 0x00, 0x14, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0xFF, 0xC4, 0x00, 0x14, 0x10, 0x01, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xC4, 0x00,
    0x16, 0x01, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x0B, 0x09, 0x0A, 0xFF, 0xC4, 0x00, 0x14, 0x11, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xDA, 0x00, 0x0C, 0x03,
    0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00, 0x17, 0xD2, 0x9D, 0xBF, 0x81, 0x0E, 0x55,
    0x01, 0xAF, 0xBF, 0xFF, 0xD9,
};

struct DecodeCase {
    const char* name;
    Bytes file;
    int width, height;
    Bytes pixels;  // b, g, r, a per pixel, rows from the top
};

std::vector<DecodeCase> DecodeCases() {
    std::vector<DecodeCase> cases;
    {
        PngSpec s;
        s.width = 2;
        s.height = 2;
        s.rows = {0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 9, 10, 11, 12, 13, 14, 15, 16};
        cases.push_back({"png rgba", MakePng(s), 2, 2,
                         {3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13, 16}});
    }
    {
        PngSpec s;  // 2-bit palette with a transparency chunk shorter than the palette
        s.width = 3;
        s.depth = 2;
        s.colorType = 3;
        s.plte = {255, 0, 0, 0, 255, 0, 0, 0, 255};
        s.trns = {0, 128};
        s.rows = {0, 0x18};  // indices 0, 1, 2
        cases.push_back({"png palette with transparency", MakePng(s), 3, 1,
                         {0, 0, 255, 0, 0, 255, 0, 128, 255, 0, 0, 255}});
    }
    {
        PngSpec s;  // gray with a transparent gray value
        s.width = 2;
        s.colorType = 0;
        s.trns = {0, 77};
        s.rows = {0, 77, 200};
        cases.push_back({"png gray with transparency", MakePng(s), 2, 1,
                         {77, 77, 77, 0, 200, 200, 200, 255}});
    }
    {
        PngSpec s;  // 16-bit RGB keeps the high bytes
        s.depth = 16;
        s.colorType = 2;
        s.rows = {0, 0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00};
        cases.push_back({"png 16-bit rgb", MakePng(s), 1, 1, {0xFF, 0xAB, 0x12, 255}});
    }
    // 2 x 2, bottom-up, rows padded from 6 to 8 bytes.
    cases.push_back({"bmp 24-bit bottom-up",
                     MakeBmp(2, 2, 24, 0, {}, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}),
                     2, 2, {7, 8, 9, 255, 10, 11, 12, 255, 1, 2, 3, 255, 4, 5, 6, 255}});
    cases.push_back({"bmp 8-bit palette top-down",
                     MakeBmp(3, -1, 8, 0, {10, 20, 30, 0, 40, 50, 60, 0}, {1, 0, 1, 0}, 2), 3, 1,
                     {40, 50, 60, 255, 10, 20, 30, 255, 40, 50, 60, 255}});
    cases.push_back({"bmp 32-bit ignores the fourth byte",
                     MakeBmp(1, 1, 32, 0, {}, {1, 2, 3, 4}), 1, 1, {1, 2, 3, 255}});
    {
        Bytes masks;
        for (uint32_t m : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) PutLe32(masks, m);
        cases.push_back({"bmp 32-bit bitfields with alpha",
                         MakeBmp(1, 1, 32, 6, masks, {1, 2, 3, 4}), 1, 1, {1, 2, 3, 4}});
    }
    cases.push_back({"bmp 16-bit 555", MakeBmp(1, 1, 16, 0, {}, {0x1F, 0x7C, 0, 0}), 1, 1,
                     {255, 0, 255, 255}});
    cases.push_back({"dds a8r8g8b8",
                     Concat(DdsHeader(2, 1, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000),
                            {1, 2, 3, 4, 5, 6, 7, 8}),
                     2, 1, {1, 2, 3, 4, 5, 6, 7, 8}});
    {
        // Four colours: red, blue and the two thirds between; each row uses indices 0-3.
        const Bytes block = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
        const Bytes row = {0, 0, 255, 255, 255, 0, 0, 255, 85, 0, 170, 255, 170, 0, 85, 255};
        Bytes all;
        for (int i = 0; i < 4; ++i) all = Concat(all, row);
        cases.push_back({"dds dxt1 four colours", Concat(DdsHeader(4, 4, 4, kDxt1), block), 4, 4,
                         all});
    }
    {
        // c0 <= c1: three colours and transparent black; a 2 x 2 picture uses the block's
        // top-left corner only.
        const Bytes block = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4};
        cases.push_back({"dds dxt1 three colours cut to 2x2",
                         Concat(DdsHeader(2, 2, 4, kDxt1), block), 2, 2,
                         {255, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 0, 255, 255}});
        const Bytes transparent = {0x1F, 0x00, 0x00, 0xF8, 0xFE, 0, 0, 0};
        cases.push_back({"dds dxt1 transparent black", Concat(DdsHeader(2, 1, 4, kDxt1), transparent),
                         2, 1, {127, 0, 127, 255, 0, 0, 0, 0}});
    }
    {
        // Explicit alpha 0, 15 (255) and 8 (136) over white.
        const Bytes block = {0xF0, 0x08, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
        cases.push_back({"dds dxt3", Concat(DdsHeader(3, 1, 4, kDxt3), block), 3, 1,
                         {255, 255, 255, 0, 255, 255, 255, 255, 255, 255, 255, 136}});
    }
    {
        // a0 255 > a1 0: indices 0, 1, 2 give 255, 0, 218; a0 0 <= a1 255: 6 gives 0, 7 255,
        // 2 gives 51.
        const Bytes colour = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
        const Bytes eight = Concat({255, 0, 0x88, 0, 0, 0, 0, 0}, colour);   // indices 0, 1, 2
        const Bytes six = Concat({0, 255, 0xBE, 0, 0, 0, 0, 0}, colour);     // indices 6, 7, 2
        cases.push_back({"dds dxt5 eight alphas", Concat(DdsHeader(3, 1, 4, kDxt5), eight), 3, 1,
                         {255, 255, 255, 255, 255, 255, 255, 0, 255, 255, 255, 218}});
        cases.push_back({"dds dxt5 six alphas", Concat(DdsHeader(3, 1, 4, kDxt5), six), 3, 1,
                         {255, 255, 255, 0, 255, 255, 255, 255, 255, 255, 255, 51}});
    }
    return cases;
}

TEST(ImageLoader, DecodesEachFormatToItsExactPixels) {
    for (const DecodeCase& c : DecodeCases()) {
        SCOPED_TRACE(c.name);
        platform::DecodedImage img;
        ASSERT_EQ(Decode(c.file, img), 0);
        ASSERT_EQ(img.width, c.width);
        ASSERT_EQ(img.height, c.height);
        EXPECT_EQ(AllPixels(img), c.pixels);
    }
}

TEST(ImageLoader, DecodesJpegBlocks) {
    struct Case {
        const char* name;
        const uint8_t* data;
        size_t size;
        Bytes left, right;
    };
    const Case cases[] = {
        {"gray", kGrayJpeg, sizeof kGrayJpeg, {50, 50, 50, 255}, {200, 200, 200, 255}},
        {"colour", kColorJpeg, sizeof kColorJpeg, {0, 0, 255, 255}, {255, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::DecodedImage img;
        ASSERT_EQ(Decode(Bytes(c.data, c.data + c.size), img), 0);
        ASSERT_EQ(img.width, 16);
        ASSERT_EQ(img.height, 8);
        for (int y : {0, 7}) {
            for (int x : {0, 7, 8, 15}) {
                const Bytes got = PixelAt(img, x, y);
                const Bytes& want = x < 8 ? c.left : c.right;
                for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], 2) << x << "," << y;
            }
        }
    }
}

// Damaged copies of an encoded JPEG: harmless faults decode to the very pixels of the
// sound file; data that runs out before the last row is refused.
TEST(ImageLoader, JpegWarningsPassButMissingRowsFail) {
    const int w = 64, h = 48;
    Bytes rgb(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>((i * 7919u) ^ (i >> 5));
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        const Bytes file = EncodeJpeg(w, h, rgb, 90, progressive);
        ASSERT_GT(file.size(), 200u);
        ASSERT_EQ(file[file.size() - 2], 0xFF);
        ASSERT_EQ(file[file.size() - 1], 0xD9);
        platform::DecodedImage sound;
        ASSERT_EQ(Decode(file, sound), 0);

        // Extraneous bytes before the first scan's marker and before the end marker.
        size_t sos = 2;
        while (sos + 1 < file.size() && !(file[sos] == 0xFF && file[sos + 1] == 0xDA)) ++sos;
        ASSERT_LT(sos + 1, file.size());
        Bytes extraneous(file.begin(), file.begin() + static_cast<long>(sos));
        extraneous.insert(extraneous.end(), {0x12, 0x34, 0x56});
        extraneous.insert(extraneous.end(), file.begin() + static_cast<long>(sos), file.end() - 2);
        extraneous.insert(extraneous.end(), {0x00, 0x77, 0xFF, 0xD9});

        struct Case {
            const char* name;
            Bytes file;
            bool loads;
        };
        const Case cases[] = {
            {"no end marker", Bytes(file.begin(), file.end() - 2), true},
            {"end marker cut in half", Bytes(file.begin(), file.end() - 1), true},
            {"extraneous bytes before markers", extraneous, true},
            {"last row's data cut", Bytes(file.begin(), file.end() - 40), false},
            {"cut in the middle of the scan", Bytes(file.begin(), file.begin() + static_cast<long>(file.size()) * 3 / 4), false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            platform::DecodedImage img;
            if (!c.loads) {
                EXPECT_EQ(Decode(c.file, img), platform::kImageInvalidData);
                continue;
            }
            ASSERT_EQ(Decode(c.file, img), 0);
            ASSERT_EQ(img.width, w);
            ASSERT_EQ(img.height, h);
            EXPECT_EQ(AllPixels(img), AllPixels(sound));
            std::unique_ptr<platform::GpuTexture> tex;
            EXPECT_EQ(platform::CreateTextureFromImageInMemory(c.file.data(), static_cast<int>(c.file.size()),
                                                               platform::kGpuA8R8G8B8, 0, 1, tex, nullptr),
                      0);
        }
    }
}

TEST(ImageLoader, InfoReportsSizeAndFileFormat) {
    PngSpec s;
    s.width = 3;
    s.height = 2;
    s.colorType = 0;
    s.rows = {0, 1, 2, 3, 0, 4, 5, 6};
    struct Case {
        const char* name;
        Bytes file;
        int width, height, fileFormat;
    };
    const Case cases[] = {
        {"png", MakePng(s), 3, 2, platform::kImagePng},
        {"jpeg", Bytes(kGrayJpeg, kGrayJpeg + sizeof kGrayJpeg), 16, 8, platform::kImageJpg},
        {"bmp", MakeBmp(1, 1, 24, 0, {}, {1, 2, 3, 0}), 1, 1, platform::kImageBmp},
        {"dds", Concat(DdsHeader(5, 6, 4, kDxt1), Bytes(32)), 5, 6, platform::kImageDds},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ImageInfo info;
        ASSERT_EQ(platform::GetImageInfoFromMemory(c.file.data(), static_cast<int>(c.file.size()),
                                                   info),
                  0);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.fileFormat, c.fileFormat);
    }
}

TEST(ImageLoader, RefusesCorruptTruncatedAndOversizedPictures) {
    PngSpec good;
    good.width = 2;
    good.height = 2;
    good.colorType = 2;
    good.rows = Bytes(2 * (1 + 6), 0x40);
    good.rows[0] = good.rows[7] = 0;
    const Bytes png = MakePng(good);
    Bytes badCrc = png;
    badCrc[8 + 8 + 3] ^= 0x01;  // a byte of the IHDR width: its CRC no longer matches
    PngSpec shortData = good;
    shortData.rows.resize(7);  // one row of two
    PngSpec huge = good;
    huge.width = 16385;
    const Bytes jpeg(kGrayJpeg, kGrayJpeg + sizeof kGrayJpeg);
    Bytes jpegCorrupt = jpeg;
    for (size_t i = 20; i < 60; ++i) jpegCorrupt[i] = 0xFF;

    // Headers that claim the largest picture over a few bytes of data: refused from the
    // header alone, before any pixel memory is taken.
    PngSpec claimed = good;
    claimed.width = claimed.height = 16384;
    const Bytes pngClaim = MakePng(claimed);
    Bytes jpegClaim = jpeg;
    for (size_t i = 0; i + 8 < jpegClaim.size(); ++i) {
        if (jpegClaim[i] == 0xFF && jpegClaim[i + 1] == 0xC0) {
            jpegClaim[i + 5] = jpegClaim[i + 7] = 0x40;  // height and width 0x4000
            jpegClaim[i + 6] = jpegClaim[i + 8] = 0x00;
            break;
        }
    }
    // Arithmetic coding has no floor on bits per block: a small file marked so is refused.
    Bytes jpegArith = jpeg;
    for (size_t i = 0; i + 1 < jpegArith.size(); ++i)
        if (jpegArith[i] == 0xFF && jpegArith[i + 1] == 0xC0) jpegArith[i + 1] = 0xC9;
    for (const Bytes* claim : {&pngClaim, static_cast<const Bytes*>(&jpegClaim), static_cast<const Bytes*>(&jpegArith)}) {
        platform::ImageInfo info;
        EXPECT_EQ(platform::GetImageInfoFromMemory(claim->data(), static_cast<int>(claim->size()), info),
                  platform::kImageInvalidData);
    }

    // A text chunk whose length claims nearly 2 GB, in a file of a few dozen bytes.
    Bytes pngHugeChunk(png.begin(), png.begin() + 33);
    pngHugeChunk.insert(pngHugeChunk.end(), {0x73, 0x2F, 0x09, 0x9A, 'z', 'T', 'X', 't', 0, 0, 0, 0});

    const Bytes bmp24 = MakeBmp(2, 2, 24, 0, {}, Bytes(16, 9));
    const Bytes dxt1 = Concat(DdsHeader(8, 8, 4, kDxt1), Bytes(4 * 8));

    struct Case {
        const char* name;
        Bytes file;
    };
    const Case cases[] = {
        {"empty", {}},
        {"unknown signature", {'G', 'I', 'F', '8', '9', 'a', 0, 0}},
        {"png signature only", Bytes(png.begin(), png.begin() + 8)},
        {"png header crc", badCrc},
        {"png cut inside the data", Bytes(png.begin(), png.end() - 20)},
        {"png with too little image data", MakePng(shortData)},
        {"png wider than 16384", MakePng(huge)},
        {"png claiming 16384 x 16384 over a few bytes", pngClaim},
        {"png with a chunk claiming 2 GB", pngHugeChunk},
        {"jpeg claiming 16384 x 16384 over a few bytes", jpegClaim},
        {"jpeg with arithmetic coding", jpegArith},
        {"jpeg cut in half", Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)},
        {"jpeg with overwritten tables", jpegCorrupt},
        {"bmp pixels cut short", Bytes(bmp24.begin(), bmp24.end() - 1)},
        {"bmp 16385 high", MakeBmp(1, 16385, 24, 0, {}, Bytes(16385 * 4))},
        {"bmp zero wide", MakeBmp(0, 1, 24, 0, {}, Bytes(4))},
        {"bmp run-length", MakeBmp(1, 1, 8, 1, Bytes(8), Bytes(4))},
        {"bmp 7 bits", MakeBmp(1, 1, 7, 0, {}, Bytes(4))},
        {"dds blocks cut short", Bytes(dxt1.begin(), dxt1.end() - 1)},
        {"dds unknown code", Concat(DdsHeader(4, 4, 4, 0x30545844), Bytes(16))},
        {"dds bad header size", [] {
             Bytes d = Concat(DdsHeader(4, 4, 4, kDxt1), Bytes(8));
             d[4] = 100;
             return d;
         }()},
        {"dds 16385 wide", Concat(DdsHeader(16385, 4, 4, kDxt1), Bytes(4097 * 8))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::DecodedImage img;
        EXPECT_EQ(Decode(c.file, img), platform::kImageInvalidData);
        EXPECT_EQ(img.bgra, nullptr);
        std::unique_ptr<platform::GpuTexture> tex;
        EXPECT_NE(platform::CreateTextureFromImageInMemory(c.file.data(),
                                                            static_cast<int>(c.file.size()),
                                                            platform::kGpuA8R8G8B8, 0, 1, tex,
                                                            nullptr),
                  0);
        EXPECT_EQ(tex, nullptr);
    }
}

// One BGRA pixel of each alpha side of 128, converted to every texture format.
TEST(ImageLoader, ConvertsToEachTextureFormat) {
    const Bytes pixels = {0x08, 0x80, 0xFF, 0x80, 0x08, 0x80, 0xFF, 0x7F};
    const Bytes file = Concat(DdsHeader(2, 1, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000),
                              pixels);
    struct Case {
        const char* name;
        int format;
        Bytes want;
    };
    const Case cases[] = {
        {"a8r8g8b8", platform::kGpuA8R8G8B8, {0x08, 0x80, 0xFF, 0x80, 0x08, 0x80, 0xFF, 0x7F}},
        {"x8r8g8b8", platform::kGpuX8R8G8B8, {0x08, 0x80, 0xFF, 0xFF, 0x08, 0x80, 0xFF, 0xFF}},
        {"r8g8b8", platform::kGpuR8G8B8, {0x08, 0x80, 0xFF, 0x08, 0x80, 0xFF}},
        {"r5g6b5", platform::kGpuR5G6B5, {0x01, 0xFC, 0x01, 0xFC}},
        {"x1r5g5b5", platform::kGpuX1R5G5B5, {0x01, 0x7E, 0x01, 0x7E}},
        {"a1r5g5b5: alpha 128 sets the bit, 127 does not", platform::kGpuA1R5G5B5,
         {0x01, 0xFE, 0x01, 0x7E}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<platform::GpuTexture> tex;
        platform::ImageInfo info;
        ASSERT_EQ(platform::CreateTextureFromImageInMemory(file.data(), static_cast<int>(file.size()),
                                                            c.format, 0, 1, tex, &info),
                  0);
        ASSERT_NE(tex, nullptr);
        EXPECT_EQ(tex->Desc().width, 2);
        EXPECT_EQ(tex->Desc().format, c.format);
        EXPECT_EQ(Bytes(tex->Pixels(), tex->Pixels() + c.want.size()), c.want);
    }
}

TEST(ImageLoader, PlacesThePictureTopLeftOnALargerOrSmallerSurface) {
    const Bytes file = MakeBmp(3, -1, 24, 0, {}, {1, 1, 1, 2, 2, 2, 3, 3, 3, 0, 0, 0});
    {
        SCOPED_TRACE("power-of-two surface: the extra column and row are transparent black");
        std::unique_ptr<platform::GpuTexture> tex;
        int hr = 0;
        {
            platform::ScopedPow2TextureSizes pow2(true);
            hr = platform::CreateTextureFromImageInMemory(file.data(), static_cast<int>(file.size()),
                                                          platform::kGpuA8R8G8B8, 0, 1, tex, nullptr);
        }
        ASSERT_EQ(hr, 0);
        ASSERT_EQ(tex->Desc().width, 4);
        ASSERT_EQ(tex->Desc().height, 1);
        EXPECT_EQ(Bytes(tex->Pixels(), tex->Pixels() + 16),
                  (Bytes{1, 1, 1, 255, 2, 2, 2, 255, 3, 3, 3, 255, 0, 0, 0, 0}));
    }
    {
        SCOPED_TRACE("a surface cut to two columns");
        std::unique_ptr<platform::GpuTexture> tex;
        platform::ImageInfo info;
        ASSERT_EQ(platform::CreateTextureFromImageInMemory(file.data(),
                                                            static_cast<int>(file.size()),
                                                            platform::kGpuA8R8G8B8, 0, 1, tex,
                                                            &info, 2, 0),
                  0);
        EXPECT_EQ(info.width, 3);
        ASSERT_EQ(tex->Desc().width, 2);
        EXPECT_EQ(Bytes(tex->Pixels(), tex->Pixels() + 8), (Bytes{1, 1, 1, 255, 2, 2, 2, 255}));
    }
    {
        SCOPED_TRACE("loading into an existing surface clears what the picture leaves");
        const Bytes blue = MakeBmp(1, 1, 24, 0, {}, {0xF8, 0, 0, 0});
        auto surface = platform::GpuTexture::Create(2, 2, platform::kGpuX1R5G5B5, 0, 2);
        void* bits = nullptr;
        int pitch = 0;
        ASSERT_EQ(surface->LockRect(nullptr, bits, pitch), 0);
        std::memset(bits, 0xAB, 8);
        surface->UnlockRect();
        ASSERT_EQ(platform::LoadSurfaceFromImageInMemory(*surface, blue.data(),
                                                         static_cast<int>(blue.size())),
                  0);
        EXPECT_EQ(Bytes(surface->Pixels(), surface->Pixels() + 8),
                  (Bytes{0x1F, 0, 0, 0, 0, 0, 0, 0}));
    }
}

}  // namespace
