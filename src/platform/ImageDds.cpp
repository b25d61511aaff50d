/*
 * Recognises DDS files, reports their size and format, and decodes the first image after the
 * header to four-byte b, g, r, a pixels. ReadLayout validates the header for both DdsInfo and
 * DdsDecode and sorts the file into one of the DXT block formats or the masked formats, which
 * store each pixel by itself. DdsDecode then hands the layout to DecodeBlocks or DecodeMasked.
 * Those two read without bounds tests of their own, because ReadLayout has already compared the
 * bytes they need with the file size. Bytes after the first image are ignored.
 */
#include <cstring>

#include "platform/ImageLoaderInternal.h"

namespace platform::image {
namespace {

constexpr size_t kHeaderEnd = 128;  // magic and the 124-byte header
constexpr uint32_t kPfAlpha = 0x1;
constexpr uint32_t kPfFourCc = 0x4;
constexpr uint32_t kPfRgb = 0x40;
constexpr uint32_t kPfLuminance = 0x20000;
constexpr uint32_t kCaps2CubeMap = 0x200;
constexpr uint32_t kCaps2Volume = 0x200000;

// Packs the first character into the lowest byte, so the result compares directly with a
// little-endian read of the file: DXT1 becomes 0x31545844.
constexpr uint32_t FourCc(char a, char b, char c, char d) {
    return static_cast<uint32_t>(a) | (static_cast<uint32_t>(b) << 8) |
           (static_cast<uint32_t>(c) << 16) | (static_cast<uint32_t>(d) << 24);
}

enum class Kind { kDxt1, kDxt3, kDxt5, kMasked };

// What decoding needs from the header. For the DXT kinds `bytes` and `masks` stay 0, and `pixels`
// points at the first block inside the caller's data.
struct DdsLayout {
    int width = 0;
    int height = 0;
    Kind kind = Kind::kMasked;
    int bytes = 0;                     // per pixel, masked formats
    uint32_t masks[4] = {0, 0, 0, 0};  // r, g, b, a
    const uint8_t* pixels = nullptr;
};

bool ReadLayout(const uint8_t* d, size_t size, DdsLayout& l) {
    // This must come first: the header reads below use fixed offsets under 128, and size -
    // kHeaderEnd further down would wrap for a shorter file.
    if (size < kHeaderEnd) return Damaged("DDS", "%zu bytes, shorter than its 128-byte header", size);
    // Both structures in the header state their own size, 124 for the header and 32 for the pixel
    // format inside it. The magic is left to IsDds.
    if (ReadLe32(d + 4) != 124 || ReadLe32(d + 76) != 32) return Damaged("DDS", "a header of the wrong size");
    const uint32_t height = ReadLe32(d + 12);
    const uint32_t width = ReadLe32(d + 16);
    if (!CheckSize("DDS", width, height)) return false;
    if (ReadLe32(d + 112) & (kCaps2CubeMap | kCaps2Volume)) return Refused("DDS", "a cube map or volume");
    l.width = static_cast<int>(width);
    l.height = static_cast<int>(height);
    const uint32_t pfFlags = ReadLe32(d + 80);
    size_t need = 0;
    // Tested before the colour flags, so a four-character code wins when both are set.
    if (pfFlags & kPfFourCc) {
        const uint32_t cc = ReadLe32(d + 84);
        size_t blockBytes = 16;
        if (cc == FourCc('D', 'X', 'T', '1')) {
            l.kind = Kind::kDxt1;
            blockBytes = 8;
        } else if (cc == FourCc('D', 'X', 'T', '3')) {
            l.kind = Kind::kDxt3;
        } else if (cc == FourCc('D', 'X', 'T', '5')) {
            l.kind = Kind::kDxt5;
        } else {
            return Refused("DDS", "the four-character code %.4s", reinterpret_cast<const char*>(d + 84));
        }
        // Blocks cover 4 x 4 pixels and are stored whole even at the edges: a 5 x 5 DXT1 image has
        // 2 x 2 blocks of 8 bytes, 32 in all.
        need = static_cast<size_t>((width + 3) / 4) * ((height + 3) / 4) * blockBytes;
    } else if (pfFlags & (kPfRgb | kPfLuminance)) {
        const uint32_t bits = ReadLe32(d + 88);
        if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return Refused("DDS", "%u bits per pixel", bits);
        l.bytes = static_cast<int>(bits / 8);
        l.masks[0] = ReadLe32(d + 92);
        l.masks[1] = ReadLe32(d + 96);
        l.masks[2] = ReadLe32(d + 100);
        // Without the alpha flag the mask field is ignored, whatever it holds, and DdsInfo reports
        // a format without alpha.
        l.masks[3] = (pfFlags & kPfAlpha) ? ReadLe32(d + 104) : 0;
        if (!l.masks[0] && !l.masks[1] && !l.masks[2]) return Damaged("DDS", "no colour masks");
        // Luminance has a single channel; giving all three colours its mask makes the result grey.
        if (pfFlags & kPfLuminance) l.masks[1] = l.masks[2] = l.masks[0];
        // Rows are taken as packed without padding, the way DecodeMasked steps through them; the
        // pitch field of the header is not consulted.
        need = static_cast<size_t>(width) * height * l.bytes;
    } else {
        return Refused("DDS", "a pixel format without colour");
    }
    if (need > size - kHeaderEnd)
        return Damaged("DDS", "its %u x %u pixels need %zu bytes after the header, and it holds %zu", width, height,
                       need, size - kHeaderEnd);
    l.pixels = d + kHeaderEnd;
    return true;
}

// A 5-6-5 colour to bytes b, g, r with the low bits filled from the high ones.
void Expand565(uint16_t c, uint8_t* bgr) {
    const int r = (c >> 11) & 31;
    const int g = (c >> 5) & 63;
    const int b = c & 31;
    // Copying the top bits down makes the full range reachable: 31 becomes 248 | 7 = 255, and 16
    // becomes 128 | 4 = 132.
    bgr[0] = static_cast<uint8_t>((b << 3) | (b >> 2));
    bgr[1] = static_cast<uint8_t>((g << 2) | (g >> 4));
    bgr[2] = static_cast<uint8_t>((r << 3) | (r >> 2));
}

// Decodes the colour half of a block into 16 BGRA texels; `dxt1` allows DXT1's
// three-colour mode with transparent black.
void DecodeColorBlock(const uint8_t* block, bool dxt1, uint8_t out[16][4]) {
    const uint16_t c0 = ReadLe16(block);
    const uint16_t c1 = ReadLe16(block + 2);
    uint8_t palette[4][4];
    Expand565(c0, palette[0]);
    Expand565(c1, palette[1]);
    palette[0][3] = palette[1][3] = 0xFF;
    for (int k = 0; k < 3; ++k) {
        // The order of the two packed 16-bit colours selects the mode, so it is c0 and c1 that are
        // compared, not the expanded bytes. Channel values 255 and 0 give 170 and 85 in
        // four-colour mode, but 127 and transparent black in three-colour mode, which DXT1 also
        // uses when both colours are equal.
        if (!dxt1 || c0 > c1) {
            palette[2][k] = static_cast<uint8_t>((2 * palette[0][k] + palette[1][k]) / 3);
            palette[3][k] = static_cast<uint8_t>((palette[0][k] + 2 * palette[1][k]) / 3);
        } else {
            palette[2][k] = static_cast<uint8_t>((palette[0][k] + palette[1][k]) / 2);
            palette[3][k] = 0;
        }
    }
    palette[2][3] = 0xFF;
    palette[3][3] = (!dxt1 || c0 > c1) ? 0xFF : 0;
    const uint32_t indices = ReadLe32(block + 4);
    // Two bits per texel, lowest bits first, running left to right and then down, so out[i] is
    // column i % 4 of row i / 4.
    for (int i = 0; i < 16; ++i) std::memcpy(out[i], palette[(indices >> (2 * i)) & 3], 4);
}

// Replaces the alpha of 16 texels from the first 8 bytes of a DXT5 block: two end values, then 16
// indices of three bits into a table of eight.
void DecodeDxt5Alpha(const uint8_t* block, uint8_t out[16][4]) {
    const int a0 = block[0];
    const int a1 = block[1];
    int table[8] = {a0, a1};
    // A larger first value gives six steps in between: 210 and 70 give 190, 170, 150, 130, 110 and
    // 90. Otherwise there are four steps, and the last two entries are fixed at 0 and 255.
    if (a0 > a1) {
        for (int i = 1; i < 7; ++i) table[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (int i = 1; i < 5; ++i) table[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        table[6] = 0;
        table[7] = 255;
    }
    uint64_t bits = 0;
    // The indices are gathered into one 48-bit number because some straddle bytes: texel 2 uses
    // bits 6 to 8.
    for (int i = 0; i < 6; ++i) bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) out[i][3] = static_cast<uint8_t>(table[(bits >> (3 * i)) & 7]);
}

void DecodeBlocks(const DdsLayout& l, DecodedImage& image) {
    // Runs through the blocks in stored order, left to right and then down, which must match the
    // block count that ReadLayout computed.
    const uint8_t* block = l.pixels;
    for (int by = 0; by < l.height; by += 4) {
        for (int bx = 0; bx < l.width; bx += 4) {
            uint8_t texels[16][4];
            if (l.kind == Kind::kDxt1) {
                DecodeColorBlock(block, true, texels);
                block += 8;
            } else {
                // The alpha half comes first in these blocks and the colour half at byte 8. Colour
                // is decoded first because it writes all four bytes of each texel; alpha then
                // overwrites the opaque value.
                DecodeColorBlock(block + 8, false, texels);
                if (l.kind == Kind::kDxt3) {
                    for (int i = 0; i < 16; ++i) {
                        // Even texels use the low half of the byte. Multiplying by 17 spreads 0 to
                        // 15 over 0 to 255: 8 becomes 136.
                        const int nibble = (block[i / 2] >> (4 * (i & 1))) & 15;
                        texels[i][3] = static_cast<uint8_t>(nibble * 17);
                    }
                } else {
                    DecodeDxt5Alpha(block, texels);
                }
                block += 16;
            }
            // Texels outside the image are dropped: at width 5, the second block of a row fills
            // column 4 only.
            for (int j = 0; j < 4 && by + j < l.height; ++j) {
                for (int i = 0; i < 4 && bx + i < l.width; ++i) {
                    uint8_t* dst = image.bgra.get() +
                                   (static_cast<size_t>(by + j) * l.width + bx + i) * 4;
                    std::memcpy(dst, texels[j * 4 + i], 4);
                }
            }
        }
    }
}

void DecodeMasked(const DdsLayout& l, DecodedImage& image) {
    const size_t count = static_cast<size_t>(l.width) * l.height;
    for (size_t p = 0; p < count; ++p) {
        const uint8_t* s = l.pixels + p * l.bytes;
        uint32_t v = 0;
        // Built byte by byte, lowest first, so the same loop serves one to four bytes and a 24-bit
        // pixel at the end of the data reads nothing beyond it.
        for (int k = 0; k < l.bytes; ++k) v |= static_cast<uint32_t>(s[k]) << (8 * k);
        uint8_t* dst = image.bgra.get() + p * 4;
        MaskedToBgra(v, l.masks, dst);
    }
}

}  // namespace

bool IsDds(const uint8_t* data, size_t size) {
    return size >= 4 && std::memcmp(data, "DDS ", 4) == 0;
}

int DdsInfo(const uint8_t* data, size_t size, ImageInfo& info) {
    DdsLayout l;
    if (!ReadLayout(data, size, l)) return kImageInvalidData;
    info.width = l.width;
    info.height = l.height;
    // The DXT kinds count as having alpha without a look at their blocks, so a fully opaque DXT1
    // file is reported as A8R8G8B8 too.
    info.format = l.masks[3] || l.kind != Kind::kMasked ? kGpuA8R8G8B8 : kGpuX8R8G8B8;
    info.fileFormat = kImageDds;
    return 0;
}

// As in BmpDecode, `out` changes only on success. Bad data and a failed allocation return
// different codes.
int DdsDecode(const uint8_t* data, size_t size, DecodedImage& out) {
    DdsLayout l;
    if (!ReadLayout(data, size, l)) return kImageInvalidData;
    DecodedImage image;
    if (!AllocImage(image, l.width, l.height)) return kImageOutOfMemory;
    if (l.kind == Kind::kMasked) {
        DecodeMasked(l, image);
    } else {
        DecodeBlocks(l, image);
    }
    out = std::move(image);
    return 0;
}

}  // namespace platform::image
