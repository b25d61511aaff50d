/*
 * Recognises bitmap files, reports their size and pixel format, and decodes them to rows of
 * four-byte b, g, r, a pixels, top row first. ReadLayout does the parsing for both BmpInfo and
 * BmpDecode and fills a BmpLayout whose pointers lead into the caller's bytes, so these must stay
 * in place during the call. It compares the palette and pixel ranges with the file size before
 * either is read, and the decoding loop relies on that instead of testing again.
 */
#include <algorithm>
#include <cstring>

#include "platform/ImageLoaderInternal.h"

namespace platform::image {
namespace {

constexpr size_t kFileHeader = 14;
constexpr uint32_t kRgb = 0;
// The channels are given by masks in the file instead of fixed bit positions.
constexpr uint32_t kBitfields = 3;
constexpr uint32_t kAlphaBitfields = 6;

// The layout of one bitmap, checked against the bytes it came in.
struct BmpLayout {
    int width = 0;
    int height = 0;
    // Set from a negative height in the header; otherwise the first stored row is the bottom one.
    bool topDown = false;
    int bits = 0;
    const uint8_t* palette = nullptr;  // entries of paletteStep bytes, b, g, r first
    int paletteCount = 0;
    int paletteStep = 4;
    uint32_t masks[4] = {0, 0, 0, 0};  // r, g, b, a
    const uint8_t* pixels = nullptr;
    // Bytes from one stored row to the next, padding included.
    size_t stride = 0;
};

bool ReadLayout(const uint8_t* d, size_t size, BmpLayout& l) {
    // 26 bytes cover the file header and the smallest info header, so the two fixed reads below
    // and the subtraction in the next test stay in range.
    if (size < kFileHeader + 12) return Damaged("BMP", "%zu bytes, shorter than its headers", size);
    const uint32_t offBits = ReadLe32(d + 10);
    const uint32_t infoSize = ReadLe32(d + 14);
    if (infoSize < 12 || infoSize > size - kFileHeader)
        return Damaged("BMP", "an info header of %u bytes", infoSize);
    const uint8_t* h = d + kFileHeader;
    // Held wider than the 32-bit fields, so that negating a height of -2147483648 below does not
    // overflow.
    long long width = 0;
    long long height = 0;
    uint32_t compression = kRgb;
    uint32_t colorsUsed = 0;
    // The 12-byte header has 16-bit sizes, no compression or colour count field, and palette
    // entries of three bytes instead of four.
    if (infoSize == 12) {
        width = ReadLe16(h + 4);
        height = static_cast<int16_t>(ReadLe16(h + 6));
        l.bits = ReadLe16(h + 10);
        l.paletteStep = 3;
    } else {
        // The fields read below reach up to byte 36 of the header, so sizes from 13 to 39 are
        // turned away.
        if (infoSize < 40) return Damaged("BMP", "an info header of %u bytes", infoSize);
        width = static_cast<int32_t>(ReadLe32(h + 4));
        height = static_cast<int32_t>(ReadLe32(h + 8));
        l.bits = ReadLe16(h + 14);
        compression = ReadLe32(h + 16);
        colorsUsed = ReadLe32(h + 32);
    }
    l.topDown = height < 0;
    if (height < 0) height = -height;
    // Tested on the wide values, before they are narrowed to int.
    if (!CheckSize("BMP", width, height)) return false;
    l.width = static_cast<int>(width);
    l.height = static_cast<int>(height);

    size_t tableEnd = kFileHeader + infoSize;
    switch (l.bits) {
    case 1:
    case 4:
    case 8:
        if (compression != kRgb)
            return Refused("BMP", "compression %u with %d bits per pixel", compression, l.bits);
        // A count of 0 means a full palette, and a larger count than the depth can index is cut:
        // with 8 bits, 0 and 1000 both give 256. A 4-bit file may declare just 10 entries, which
        // leaves indices 10 to 15 without a colour.
        l.paletteCount = colorsUsed ? static_cast<int>(std::min<uint32_t>(colorsUsed, 1u << l.bits))
                                    : 1 << l.bits;
        // Only the address is taken here; the test of tableEnd after the switch comes before any
        // entry is read.
        l.palette = d + tableEnd;
        tableEnd += static_cast<size_t>(l.paletteCount) * l.paletteStep;
        break;
    case 16:
    case 32:
        if (compression == kRgb) {
            if (l.bits == 16) {
                l.masks[0] = 0x7C00;
                l.masks[1] = 0x03E0;
                l.masks[2] = 0x001F;
            } else {
                // The fourth byte of a plain 32-bit bitmap is unused: opaque.
                l.masks[0] = 0xFF0000;
                l.masks[1] = 0x00FF00;
                l.masks[2] = 0x0000FF;
            }
        } else if (compression == kBitfields || compression == kAlphaBitfields) {
            // The fourth mask, alpha, is present with kAlphaBitfields or when the header is long
            // enough to contain it.
            const int count = compression == kAlphaBitfields || infoSize >= 56 ? 4 : 3;
            // The masks follow a 40-byte header; longer headers hold them inside.
            const size_t at = kFileHeader + 40;
            if (at + 4 * count > size) return Damaged("BMP", "its colour masks lie past its end");
            for (int i = 0; i < count; ++i) l.masks[i] = ReadLe32(d + at + 4 * i);
            // Masks behind a 40-byte header push the table end on: three of them move it from 54
            // to 66.
            if (infoSize == 40) tableEnd += 4 * count;
            if (!l.masks[0] && !l.masks[1] && !l.masks[2]) return Damaged("BMP", "no colour masks");
        } else {
            return Refused("BMP", "compression %u with %d bits per pixel", compression, l.bits);
        }
        break;
    case 24:
        if (compression != kRgb)
            return Refused("BMP", "compression %u with %d bits per pixel", compression, l.bits);
        break;
    default:
        return Refused("BMP", "%d bits per pixel", l.bits);
    }
    if (tableEnd > size) return Damaged("BMP", "its palette lies past its end");
    // Rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 is
    // 4 units, so the stride is 16 bytes for 15 bytes of pixels.
    l.stride = (static_cast<size_t>(l.width) * l.bits + 31) / 32 * 4;
    const size_t need = l.stride * static_cast<size_t>(l.height);
    if (offBits < tableEnd && l.bits <= 8) return Damaged("BMP", "its pixels start inside its palette");
    // offBits is compared first, so that size - offBits cannot wrap around.
    if (offBits > size || need > size - offBits)
        return Damaged("BMP", "its %d x %d pixels need %zu bytes at offset %u, and the file ends at %zu", l.width,
                       l.height, need, offBits, size);
    l.pixels = d + offBits;
    return true;
}

}  // namespace

// Looks at the two signature bytes only. ReadLayout does not test them again.
bool IsBmp(const uint8_t* data, size_t size) {
    return size >= 2 && data[0] == 'B' && data[1] == 'M';
}

int BmpInfo(const uint8_t* data, size_t size, ImageInfo& info) {
    BmpLayout l;
    if (!ReadLayout(data, size, l)) return kImageInvalidData;
    info.width = l.width;
    info.height = l.height;
    // Alpha is reported only for 32-bit files with a non-zero alpha mask; a 16-bit file with an
    // alpha mask still counts as X8R8G8B8.
    info.format = l.bits == 32 && l.masks[3] ? kGpuA8R8G8B8 : kGpuX8R8G8B8;
    info.fileFormat = kImageBmp;
    return 0;
}

// Decodes into a local image and moves it to `out` at the end, so a failure leaves `out`
// untouched.
int BmpDecode(const uint8_t* data, size_t size, DecodedImage& out) {
    BmpLayout l;
    if (!ReadLayout(data, size, l)) return kImageInvalidData;
    DecodedImage image;
    if (!AllocImage(image, l.width, l.height)) return kImageOutOfMemory;
    for (int y = 0; y < l.height; ++y) {
        // The output is top row first. In a bottom-up file of 3 rows, output row 0 comes from
        // stored row 2.
        const int srcRow = l.topDown ? y : l.height - 1 - y;
        const uint8_t* src = l.pixels + static_cast<size_t>(srcRow) * l.stride;
        uint8_t* dst = image.bgra.get() + static_cast<size_t>(y) * l.width * 4;
        for (int x = 0; x < l.width; ++x, dst += 4) {
            switch (l.bits) {
            case 1:
            case 4:
            case 8: {
                const int perByte = 8 / l.bits;
                const int byte = src[x / perByte];
                // The leftmost pixel sits in the highest bits. With 4 bits, x = 2 gives shift 4
                // and x = 3 gives shift 0, both from byte 1.
                const int shift = 8 - l.bits * (x % perByte + 1);
                const int index = (byte >> shift) & ((1 << l.bits) - 1);
                // An index beyond a short palette reads nothing; its colour bytes stay as
                // AllocImage left them, and only alpha is set.
                if (index < l.paletteCount) {
                    std::memcpy(dst, l.palette + index * l.paletteStep, 3);
                }
                dst[3] = 0xFF;
                break;
            }
            case 24:
                // The file already stores b, g, r, the order of the output.
                std::memcpy(dst, src + x * 3, 3);
                dst[3] = 0xFF;
                break;
            default: {
                const uint32_t v = l.bits == 16 ? ReadLe16(src + x * 2) : ReadLe32(src + x * 4);
                MaskedToBgra(v, l.masks, dst);
                break;
            }
            }
        }
    }
    out = std::move(image);
    return 0;
}

}  // namespace platform::image
