/*
 * Builds small pictures in memory as PNG, BMP, DDS and JPEG bytes and checks what the image loader
 * makes of them. Expected pixels are written out by hand in b, g, r, a order with rows from the
 * top, so channel order, row order, palette lookup and block decoding are pinned to exact bytes;
 * the fixture JPEGs are compared within a tolerance. The tests go from decoding to header queries,
 * then to refused input, and end with conversion into textures and existing surfaces. A result of
 * 0 means success, and a refused picture must leave neither pixels nor a texture behind.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/GpuTexture.h"
#include "platform/ImageLoader.h"
#include "platform/DeviceTesting.h"
#include "support/JpegFixture.h"
#include "writers/PictureWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

using writers::BmpFile;
using writers::DdsHeader;
using writers::PutLe32;

// Describes one PNG, by default a single 8-bit RGBA pixel. The rows are not derived from the size,
// so a test can make them disagree on purpose, as the case with one row of two does. Each row
// needs one filter byte and then its samples, packed to whole bytes.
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
    return writers::PngFile(s.width, s.height, s.depth, s.colorType, s.rows, s.plte, s.trns);
}

// Four-character codes as little-endian numbers: 0x31545844 is stored as 44 58 54 31, the letters
// DXT1.
constexpr uint32_t kDxt1 = 0x31545844, kDxt3 = 0x33545844, kDxt5 = 0x35545844;

// The first argument is a copy, so the caller's header or block stays unchanged and can be used
// again.
Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Pixel (x, y) of a decoded picture as b, g, r, a.
Bytes PixelAt(const platform::DecodedImage& img, int x, int y) {
    // Rows follow each other without padding, four bytes per pixel: in a picture 16 wide, pixel
    // (8, 7) starts at (7 * 16 + 8) * 4 = 480. The coordinates are not checked, so callers assert
    // the size first.
    const uint8_t* p = img.bgra.get() + (static_cast<size_t>(y) * img.width + x) * 4;
    return Bytes(p, p + 4);
}

// Every pixel of a decoded picture, row by row, as b, g, r, a.
Bytes AllPixels(const platform::DecodedImage& img) {
    // Reads width * height * 4 bytes from the buffer, so it may be used only after a decode that
    // returned 0.
    return Bytes(img.bgra.get(), img.bgra.get() + static_cast<size_t>(img.width) * img.height * 4);
}

int Decode(const Bytes& file, platform::DecodedImage& out) {
    return platform::DecodeImageFromMemory(file.data(), static_cast<int>(file.size()), out,
                                           nullptr);
}

const Bytes kGrayJpeg = writers::GrayJpeg16x8();
const Bytes kColorJpeg = writers::ColorJpeg16x8();

// One picture and the exact result it must give. The size is kept apart from the pixels because 2
// x 1 and 1 x 2 pictures have equally long pixel lists.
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
        // Each row opens with filter byte 0, which leaves the samples as they are. The first pixel
        // 1, 2, 3, 4 is r, g, b, a and so comes out as 3, 2, 1, 4.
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
        // 0x18 is 00 01 10 00 in bits, read from the top; the last pair is padding. Entries 0 and
        // 1 take alpha 0 and 128 from the chunk, and entry 2, which the chunk does not reach,
        // stays opaque.
        s.rows = {0, 0x18};  // indices 0, 1, 2
        cases.push_back({"png palette with transparency", MakePng(s), 3, 1,
                         {0, 0, 255, 0, 0, 255, 0, 128, 255, 0, 0, 255}});
    }
    {
        PngSpec s;  // gray with a transparent gray value
        s.width = 2;
        s.colorType = 0;
        // The transparent gray is one 16-bit big-endian number, here 77. The pixel that matches it
        // gets alpha 0 but keeps its colour; the 200 beside it stays opaque.
        s.trns = {0, 77};
        s.rows = {0, 77, 200};
        cases.push_back({"png gray with transparency", MakePng(s), 2, 1,
                         {77, 77, 77, 0, 200, 200, 200, 255}});
    }
    {
        PngSpec s;  // 16-bit RGB keeps the high bytes
        s.depth = 16;
        s.colorType = 2;
        // Samples are big-endian: red 0x1234, green 0xABCD, blue 0xFF00. Their high bytes, put in
        // b, g, r order, are 0xFF, 0xAB, 0x12.
        s.rows = {0, 0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00};
        cases.push_back({"png 16-bit rgb", MakePng(s), 1, 1, {0xFF, 0xAB, 0x12, 255}});
    }
    // 2 x 2, bottom-up, rows padded from 6 to 8 bytes.
    cases.push_back({"bmp 24-bit bottom-up",
                     BmpFile(2, 2, 24, 0, {}, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}),
                     2, 2, {7, 8, 9, 255, 10, 11, 12, 255, 1, 2, 3, 255, 4, 5, 6, 255}});
    // The negative height marks rows stored from the top. Palette entries are four bytes in b, g,
    // r order with a spare byte, which must not end up as alpha. The three indices 1, 0, 1 are
    // padded with one byte to a multiple of four.
    cases.push_back({"bmp 8-bit palette top-down",
                     BmpFile(3, -1, 8, 0, {10, 20, 30, 0, 40, 50, 60, 0}, {1, 0, 1, 0}, 2), 3, 1,
                     {40, 50, 60, 255, 10, 20, 30, 255, 40, 50, 60, 255}});
    // Without masks the fourth byte has no meaning, so the 4 is dropped and the pixel is opaque;
    // the next case has the same pixel bytes with an alpha mask, and there the 4 is kept.
    cases.push_back({"bmp 32-bit ignores the fourth byte",
                     BmpFile(1, 1, 32, 0, {}, {1, 2, 3, 4}), 1, 1, {1, 2, 3, 255}});
    {
        Bytes masks;
        // The masks go in as red, green, blue, alpha. The pixel bytes 1, 2, 3, 4 read as
        // 0x04030201, so the masks pick alpha 4, red 3, green 2 and blue 1.
        for (uint32_t m : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) PutLe32(masks, m);
        cases.push_back({"bmp 32-bit bitfields with alpha",
                         BmpFile(1, 1, 32, 6, masks, {1, 2, 3, 4}), 1, 1, {1, 2, 3, 4}});
    }
    // The two bytes read as 0x7C1F: red 31, green 0, blue 31. A full five-bit value must widen to
    // 255, not to 31 * 8 = 248. The two zeros pad the row to four bytes.
    cases.push_back({"bmp 16-bit 555", BmpFile(1, 1, 16, 0, {}, {0x1F, 0x7C, 0, 0}), 1, 1,
                     {255, 0, 255, 255}});
    // The masks describe the order b, g, r, a in memory, which is the decoder's own, so the bytes
    // come out unchanged.
    cases.push_back({"dds a8r8g8b8",
                     Concat(DdsHeader(2, 1, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000),
                            {1, 2, 3, 4, 5, 6, 7, 8}),
                     2, 1, {1, 2, 3, 4, 5, 6, 7, 8}});
    {
        // Four colours: red, blue and the two thirds between; each row uses indices 0-3.
        const Bytes block = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
        // The end colours are 0xF800 (red) and 0x001F (blue); the first is larger, which selects
        // the four-colour form. 0xE4 is 11 10 01 00 in bits and is read from the low end, giving
        // indices 0, 1, 2, 3. Index 2 is two thirds red: 255 * 2 / 3 = 170 red and 85 blue.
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
        // The end colours are swapped, 0x001F before 0xF800, which selects the three-colour form.
        // Only indices 0 and 1 fall inside the two columns, so each row is blue, then red.
        cases.push_back({"dds dxt1 three colours cut to 2x2",
                         Concat(DdsHeader(2, 2, 4, kDxt1), block), 2, 2,
                         {255, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 0, 255, 255}});
        // 0xFE is 11 11 11 10 in bits, so the first pixel has index 2 and the second index 3.
        // Index 2 is the mean of blue and red, 255 / 2 cut to 127; index 3 is black with alpha 0,
        // where the four-colour form would give an opaque colour.
        const Bytes transparent = {0x1F, 0x00, 0x00, 0xF8, 0xFE, 0, 0, 0};
        cases.push_back({"dds dxt1 transparent black", Concat(DdsHeader(2, 1, 4, kDxt1), transparent),
                         2, 1, {127, 0, 127, 255, 0, 0, 0, 0}});
    }
    {
        // Explicit alpha 0, 15 (255) and 8 (136) over white.
        const Bytes block = {0xF0, 0x08, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
        // Alpha takes four bits per pixel, low half first: 0xF0 gives 0 and 15, and 0x08 gives 8.
        // Multiplying by 17 spreads 0-15 over 0-255, so 8 becomes 136.
        cases.push_back({"dds dxt3", Concat(DdsHeader(3, 1, 4, kDxt3), block), 3, 1,
                         {255, 255, 255, 0, 255, 255, 255, 255, 255, 255, 255, 136}});
    }
    {
        // a0 255 > a1 0: indices 0, 1, 2 give 255, 0, 218; a0 0 <= a1 255: 6 gives 0, 7 255,
        // 2 gives 51.
        const Bytes colour = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
        // Indices are three bits each, taken from the low end and running across bytes: 0x88 gives
        // 000, 001, and then 10 with a zero from the next byte, which is 2. With eight alphas
        // index 2 is (6 * 255 + 0) / 7 = 218.
        const Bytes eight = Concat({255, 0, 0x88, 0, 0, 0, 0, 0}, colour);   // indices 0, 1, 2
        // 0xBE gives 110, 111 and 010. With six alphas the indices 6 and 7 are fixed at 0 and 255,
        // and index 2 is (4 * 0 + 255) / 5 = 51.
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
        // The size is asserted before the pixels are compared, since AllPixels takes its length
        // from the decoded size.
        ASSERT_EQ(img.width, c.width);
        ASSERT_EQ(img.height, c.height);
        EXPECT_EQ(AllPixels(img), c.pixels);
    }
}

// Each picture is two 8 x 8 blocks side by side, every one of a single colour. The columns 0, 7, 8
// and 15 are the outer edges and the two sides of the border, where a shifted block or colour
// bleeding across would show.
TEST(ImageLoader, DecodesJpegBlocks) {
    struct Case {
        const char* name;
        const Bytes& file;
        Bytes left, right;
    };
    const Case cases[] = {
        {"gray", kGrayJpeg, {50, 50, 50, 255}, {200, 200, 200, 255}},
        {"colour", kColorJpeg, {0, 0, 255, 255}, {255, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::DecodedImage img;
        ASSERT_EQ(Decode(c.file, img), 0);
        ASSERT_EQ(img.width, 16);
        ASSERT_EQ(img.height, 8);
        for (int y : {0, 7}) {
            for (int x : {0, 7, 8, 15}) {
                const Bytes got = PixelAt(img, x, y);
                const Bytes& want = x < 8 ? c.left : c.right;
                // JPEG is lossy and its transform rounds, so each channel may be off by 2; the
                // other formats are compared exactly.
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
    // A fixed pattern that looks like noise: byte 1 is 7919 modulo 256 = 239, and the shifted term
    // changes it from one run of 32 bytes to the next. Such pixels compress badly, so the file has
    // plenty of scan data to cut, and every run gets the same bytes.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>((i * 7919u) ^ (i >> 5));
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        const Bytes file = EncodeJpeg(w, h, rgb, 90, progressive);
        ASSERT_GT(file.size(), 200u);
        // The cuts below count back from the end, so the file must really finish with the two-byte
        // end marker FF D9.
        ASSERT_EQ(file[file.size() - 2], 0xFF);
        ASSERT_EQ(file[file.size() - 1], 0xD9);
        platform::DecodedImage sound;
        ASSERT_EQ(Decode(file, sound), 0);

        // Extraneous bytes before the first scan's marker and before the end marker.
        size_t sos = 2;
        while (sos + 1 < file.size() && !(file[sos] == 0xFF && file[sos + 1] == 0xDA)) ++sos;
        // The search stops at the first scan marker FF DA or at the end of the data; this tells
        // the two apart before the position is used. A progressive file has more scans, but only
        // the first one matters here.
        ASSERT_LT(sos + 1, file.size());
        Bytes extraneous(file.begin(), file.begin() + static_cast<long>(sos));
        // None of the three bytes is 0xFF, so they cannot be taken for the start of a marker.
        extraneous.insert(extraneous.end(), {0x12, 0x34, 0x56});
        // The old end marker is left off here, because the next line writes two stray bytes and
        // then a new one.
        extraneous.insert(extraneous.end(), file.begin() + static_cast<long>(sos), file.end() - 2);
        extraneous.insert(extraneous.end(), {0x00, 0x77, 0xFF, 0xD9});

        struct Case {
            const char* name;
            Bytes file;
            bool loads;
        };
        // The first three copies still hold the complete scan data, so nothing of the picture is
        // lost. The last two lose part of it: 40 bytes from the end, or the final quarter of the
        // file.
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
            // Exact equality is fair here, unlike against the source pixels: both sides come from
            // the same coded data through the same decoder, so any difference is damage.
            EXPECT_EQ(AllPixels(img), AllPixels(sound));
            // The texture path must accept the same faults as the plain decode.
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
    // The DDS picture of 5 x 6 is no multiple of the 4 x 4 block, so both sides round up to two
    // blocks: 2 * 2 * 8 = 32 bytes of data.
    const Case cases[] = {
        {"png", MakePng(s), 3, 2, platform::kImagePng},
        {"jpeg", kGrayJpeg, 16, 8, platform::kImageJpg},
        {"bmp", BmpFile(1, 1, 24, 0, {}, {1, 2, 3, 0}), 1, 1, platform::kImageBmp},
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

// Starts from sound files and spoils one thing in each. Refusals share a single error code, so the
// beginning of the reason text is what proves that a picture failed for the intended fault and not
// for another.
TEST(ImageLoader, RefusesCorruptTruncatedAndOversizedPictures) {
    PngSpec good;
    good.width = 2;
    good.height = 2;
    good.colorType = 2;
    good.rows = Bytes(2 * (1 + 6), 0x40);
    // Each row is 1 + 6 bytes, so the filter bytes sit at 0 and 7. They are reset because 0x40 is
    // no valid filter type and would spoil the sound file itself.
    good.rows[0] = good.rows[7] = 0;
    const Bytes png = MakePng(good);
    Bytes badCrc = png;
    // The offset skips the 8-byte signature and the chunk's 8 bytes of length and type, then goes
    // to the lowest byte of the big-endian width: 2 becomes 3, still a sensible size, so the
    // checksum is what must catch it.
    badCrc[8 + 8 + 3] ^= 0x01;  // a byte of the IHDR width: its CRC no longer matches
    PngSpec shortData = good;
    shortData.rows.resize(7);  // one row of two
    PngSpec huge = good;
    // One past the largest side that is accepted.
    huge.width = 16385;
    const Bytes jpeg = kGrayJpeg;
    Bytes jpegCorrupt = jpeg;
    // Starts at 20 so that the opening bytes stay and the file is still recognised as a JPEG.
    for (size_t i = 20; i < 60; ++i) jpegCorrupt[i] = 0xFF;

    // Headers that claim the largest picture over a few bytes of data: refused from the
    // header alone, before any pixel memory is taken.
    PngSpec claimed = good;
    // Exactly at the limit, so the check on the side length lets it through and the amount of data
    // has to decide. Decoded, it would take 16384 * 16384 * 4 bytes, which is 1 GiB.
    claimed.width = claimed.height = 16384;
    const Bytes pngClaim = MakePng(claimed);
    Bytes jpegClaim = jpeg;
    // After the marker come two bytes of length and one of precision, then height at i + 5 and
    // width at i + 7, both big-endian. The loop bound keeps i + 8, the last byte written, inside
    // the file.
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
    // Run-length bitmaps are not read at all, so one claiming the largest picture over a
    // few runs is refused as well.
    const Bytes rle8Claim = BmpFile(16384, 16384, 8, 1, Bytes(8), {0, 0, 0, 1});
    const Bytes rle4Claim = BmpFile(16384, 16384, 4, 2, Bytes(8), {0, 0, 0, 1});
    const Bytes* const claims[] = {&pngClaim, &jpegClaim, &jpegArith, &rle8Claim, &rle4Claim};
    for (const Bytes* claim : claims) {
        platform::ImageInfo info;
        // The header query must refuse them too, so a caller that asks only for the size never
        // gets one it might allocate for.
        EXPECT_EQ(platform::GetImageInfoFromMemory(claim->data(), static_cast<int>(claim->size()), info),
                  platform::kImageInvalidData);
    }

    // A text chunk whose length claims nearly 2 GB, in a file of a few dozen bytes.
    Bytes pngHugeChunk(png.begin(), png.begin() + 33);
    // The 33 bytes kept are the signature (8) and the whole header chunk (4 + 4 + 13 + 4). The new
    // chunk's length is 0x732F099A, or 1932462490, in a file of 45 bytes; a reader that allocates
    // by the stated length would ask for that much.
    pngHugeChunk.insert(pngHugeChunk.end(), {0x73, 0x2F, 0x09, 0x9A, 'z', 'T', 'X', 't', 0, 0, 0, 0});

    // Each row is 6 bytes padded to 8, so the pixels take 16 bytes after 54 of headers, 70 in all.
    // Dropping one byte gives the 69 named in the expected reason.
    const Bytes bmp24 = BmpFile(2, 2, 24, 0, {}, Bytes(16, 9));
    // 8 x 8 pixels are four blocks of 8 bytes, 32 in all, so the copy that is cut short holds 31.
    const Bytes dxt1 = Concat(DdsHeader(8, 8, 4, kDxt1), Bytes(4 * 8));

    struct Case {
        const char* name;
        Bytes file;
        const char* reason;  // how the reason starts
    };
    // Oversized pictures that are not about missing data carry enough of it, so that the size is
    // the only fault. A 24-bit row one pixel wide pads to 4 bytes, hence 16385 * 4; a width of
    // 16385 needs 4097 blocks, hence 4097 * 8.
    const Case cases[] = {
        {"empty", {}, "damaged: the file is empty"},
        {"unknown signature", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, "refused: not a PNG, JPEG, BMP or DDS picture"},
        {"png signature only", Bytes(png.begin(), png.begin() + 8), "damaged: PNG: "},
        {"png header crc", badCrc, "damaged: PNG: IHDR: CRC error"},
        {"png cut inside the data", Bytes(png.begin(), png.end() - 20), "damaged: PNG: "},
        {"png with too little image data", MakePng(shortData), "damaged: PNG: "},
        {"png wider than 16384", MakePng(huge), "too large: PNG: "},
        {"png claiming 16384 x 16384 over a few bytes", pngClaim,
         "damaged: PNG: its header claims 16384 x 16384 pixels, more than its 82 bytes can hold"},
        {"png with a chunk claiming 2 GB", pngHugeChunk, "damaged: PNG: "},
        {"jpeg claiming 16384 x 16384 over a few bytes", jpegClaim,
         "damaged: JPEG: its header claims 16384 x 16384 pixels, more than its "},
        {"jpeg with arithmetic coding", jpegArith, "refused: JPEG: arithmetic coding is not read"},
        {"jpeg cut in half", Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2), "damaged: JPEG: "},
        {"jpeg with overwritten tables", jpegCorrupt, "damaged: JPEG: "},
        {"bmp pixels cut short", Bytes(bmp24.begin(), bmp24.end() - 1),
         "damaged: BMP: its 2 x 2 pixels need 16 bytes at offset 54, and the file ends at 69"},
        {"bmp 16385 high", BmpFile(1, 16385, 24, 0, {}, Bytes(16385 * 4)),
         "too large: BMP: 1 x 16385 pixels, past 16384 on a side"},
        {"bmp zero wide", BmpFile(0, 1, 24, 0, {}, Bytes(4)), "damaged: BMP: a size of 0 x 1 pixels"},
        {"bmp run-length", BmpFile(1, 1, 8, 1, Bytes(8), Bytes(4)),
         "refused: BMP: compression 1 with 8 bits per pixel is not read"},
        {"bmp run-length claiming 16384 x 16384", rle8Claim, "refused: BMP: compression 1 "},
        {"bmp 4-bit run-length claiming 16384 x 16384", rle4Claim,
         "refused: BMP: compression 2 with 4 bits per pixel is not read"},
        {"bmp 7 bits", BmpFile(1, 1, 7, 0, {}, Bytes(4)), "refused: BMP: 7 bits per pixel is not read"},
        {"dds blocks cut short", Bytes(dxt1.begin(), dxt1.end() - 1),
         "damaged: DDS: its 8 x 8 pixels need 32 bytes after the header, and it holds 31"},
        {"dds unknown code", Concat(DdsHeader(4, 4, 4, 0x30545844), Bytes(16)),
         "refused: DDS: the four-character code DXT0 is not read"},
        {"dds bad header size", [] {
             Bytes d = Concat(DdsHeader(4, 4, 4, kDxt1), Bytes(8));
             // The size field of the header follows the 4-byte signature; a DDS header states 124
             // there.
             d[4] = 100;
             return d;
         }(), "damaged: DDS: a header of the wrong size"},
        {"dds 16385 wide", Concat(DdsHeader(16385, 4, 4, kDxt1), Bytes(4097 * 8)),
         "too large: DDS: 16385 x 4 pixels, past 16384 on a side"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::DecodedImage img;
        EXPECT_EQ(Decode(c.file, img), platform::kImageInvalidData);
        EXPECT_EQ(img.bgra, nullptr);
        // Why, for the line that names the file: the start of the reason, as the library
        // words it where the library found the fault.
        EXPECT_EQ(std::string(platform::LastImageError()).substr(0, std::strlen(c.reason)), c.reason)
            << platform::LastImageError();
        std::unique_ptr<platform::GpuTexture> tex;
        EXPECT_NE(platform::CreateTextureFromImageInMemory(c.file.data(),
                                                            static_cast<int>(c.file.size()),
                                                            platform::kGpuA8R8G8B8, 0, 1, tex,
                                                            nullptr),
                  0);
        // The caller's pointer must still be empty after a failure, so testing it is as good as
        // testing the result.
        EXPECT_EQ(tex, nullptr);
    }
}

// One BGRA pixel of each alpha side of 128, converted to every texture format.
TEST(ImageLoader, ConvertsToEachTextureFormat) {
    // Both pixels have blue 0x08, green 0x80 and red 0xFF; only alpha differs, 128 against 127, so
    // a difference between the two in the output comes from alpha alone.
    const Bytes pixels = {0x08, 0x80, 0xFF, 0x80, 0x08, 0x80, 0xFF, 0x7F};
    const Bytes file = Concat(DdsHeader(2, 1, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000),
                              pixels);
    struct Case {
        const char* name;
        int format;
        Bytes want;
    };
    // The 16-bit values are little-endian. For r5g6b5 the channels cut to 31, 32 and 1 give 0xF800
    // + 0x0400 + 1 = 0xFC01. With five bits green is 16, and 0x7C00 + 0x0200 + 1 = 0x7E01; setting
    // the alpha bit makes it 0xFE01. In x8r8g8b8 the unused byte is filled with 0xFF.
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
        // The length comes from the expected bytes, which cover the single row; padding after the
        // row is not looked at.
        EXPECT_EQ(Bytes(tex->Pixels(), tex->Pixels() + c.want.size()), c.want);
    }
}

TEST(ImageLoader, PlacesThePictureTopLeftOnALargerOrSmallerSurface) {
    // One row of three pixels, 9 bytes padded to 12. The pixels are 1, 2 and 3 in each channel, so
    // a shifted or scaled copy would be noticed.
    const Bytes file = BmpFile(3, -1, 24, 0, {}, {1, 1, 1, 2, 2, 2, 3, 3, 3, 0, 0, 0});
    {
        SCOPED_TRACE("power-of-two surface: the extra column and row are transparent black");
        std::unique_ptr<platform::GpuTexture> tex;
        // Declared outside the inner block so the power-of-two setting covers only the load and is
        // gone before the result is asserted. The width goes from 3 up to 4, while the height of 1
        // is already a power of two.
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
        // The info describes the picture in the file, so it says 3 even though the texture is only
        // 2 wide: the third pixel is cut off, not squeezed in.
        EXPECT_EQ(info.width, 3);
        ASSERT_EQ(tex->Desc().width, 2);
        EXPECT_EQ(Bytes(tex->Pixels(), tex->Pixels() + 8), (Bytes{1, 1, 1, 255, 2, 2, 2, 255}));
    }
    {
        SCOPED_TRACE("loading into an existing surface clears what the picture leaves");
        const Bytes blue = BmpFile(1, 1, 24, 0, {}, {0xF8, 0, 0, 0});
        auto surface = platform::GpuTexture::Create(2, 2, platform::kGpuX1R5G5B5, 0, 2);
        void* bits = nullptr;
        int pitch = 0;
        ASSERT_EQ(surface->LockRect(nullptr, bits, pitch), 0);
        // Fills the 2 x 2 surface, two bytes per pixel, with a value that cannot pass for cleared
        // memory; otherwise pixels the load failed to touch might look right by chance.
        std::memset(bits, 0xAB, 8);
        surface->UnlockRect();
        ASSERT_EQ(platform::LoadSurfaceFromImageInMemory(*surface, blue.data(),
                                                         static_cast<int>(blue.size())),
                  0);
        // Blue 0xF8 cut to five bits is 31, stored as 0x001F. The other three pixels must be zero,
        // with nothing of 0xAB left.
        EXPECT_EQ(Bytes(surface->Pixels(), surface->Pixels() + 8),
                  (Bytes{0x1F, 0, 0, 0, 0, 0, 0, 0}));
    }
}

}  // namespace
