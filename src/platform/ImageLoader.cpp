/*
 * Turns PNG, JPEG, BMP or DDS bytes in memory into BGRA pixels and copies those into GPU surfaces.
 * A table of decoders is probed by signature; the match first reads the header, which must pass
 * the size check, and then decodes the pixels into a picture that the surface functions convert to
 * the target format. The decoders call back into the helpers here to record failures, check sizes
 * and allocate pixels. Failure reasons share one buffer per thread, cleared when a header read
 * starts, so a reason lasts only until the next load on that thread.
 */
#include "platform/ImageLoader.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/ImageLoaderInternal.h"

namespace platform {
namespace {

// A fixed buffer, so recording a failure needs no memory even after an allocation has failed.
// Longer reasons are cut to 511 characters.
thread_local char g_imageError[512];

}  // namespace

// Returns the calling thread's own buffer, not a copy: a later load on the thread overwrites the
// text, so copy it to keep it.
const char* LastImageError() { return g_imageError; }

namespace image {

void ClearImageError() { g_imageError[0] = '\0'; }

int ImageFailure(int code, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // No argument may point into g_imageError itself, since vsnprintf would then read the buffer
    // it is writing.
    std::vsnprintf(g_imageError, sizeof g_imageError, format, args);
    va_end(args);
    return code;
}

// Formats the detail first and passes it on as an argument, so a percent sign in it is not read as
// a format again. Damaged("JPEG", "row %u does not decode", 7) records "damaged: JPEG: row 7 does
// not decode".
bool Damaged(const char* what, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ImageFailure(kImageInvalidData, "damaged: %s: %s", what, text);
    return false;
}

// The detail must be a noun phrase, because "is not read" follows it: "arithmetic coding" becomes
// "refused: JPEG: arithmetic coding is not read".
bool Refused(const char* what, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ImageFailure(kImageInvalidData, "refused: %s: %s is not read", what, text);
    return false;
}

// The sides are long long so that an unsigned 32-bit header value such as 3000000000 stays
// positive and is reported as too large, not as a negative size.
bool CheckSize(const char* what, long long width, long long height) {
    if (SizeAllowed(width, height)) return true;
    if (width < 1 || height < 1)
        ImageFailure(kImageInvalidData, "damaged: %s: a size of %lld x %lld pixels", what, width, height);
    else
        ImageFailure(kImageInvalidData, "too large: %s: %lld x %lld pixels, past %d on a side", what, width, height,
                     kMaxGpuTextureSide);
    return false;
}

bool AllocImage(DecodedImage& out, int width, int height, bool zero) {
    // Multiplied as size_t because the byte count can pass the range of int: 32768 x 32768 x 4 is
    // 4 GiB.
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    out.bgra.reset(new (std::nothrow) uint8_t[size]);
    if (!out.bgra) {
        ImageFailure(kImageOutOfMemory, "too large: no memory for %d x %d pixels", width, height);
        return false;
    }
    // Without this the new bytes are indeterminate, so a caller that passes false must write each
    // pixel itself.
    if (zero) std::memset(out.bgra.get(), 0, size);
    out.width = width;
    out.height = height;
    return true;
}

namespace {

// Moves the field down to bit 0 and scales it by its own largest value, rounding down. With mask
// 0xF800 the shift is 11 and max is 31, so a field of 16 gives 16 * 255 / 31 = 131.
uint8_t MaskField(uint32_t v, uint32_t mask, uint8_t absent) {
    // Also keeps the loop below finite: with no bit set it would never stop.
    if (mask == 0) return absent;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const uint64_t max = mask >> shift;
    // Widened to 64 bits because a field of more than 24 bits times 255 can overflow 32.
    return static_cast<uint8_t>(static_cast<uint64_t>((v & mask) >> shift) * 255u / max);
}

}  // namespace

void MaskedToBgra(uint32_t v, const uint32_t masks[4], uint8_t* bgra) {
    bgra[0] = MaskField(v, masks[2], 0);
    bgra[1] = MaskField(v, masks[1], 0);
    bgra[2] = MaskField(v, masks[0], 0);
    bgra[3] = MaskField(v, masks[3], 0xFF);
}

}  // namespace image

namespace {

using namespace image;

// The three entry points of one format; `info` and `decode` are called only after `is` has
// accepted the same bytes.
struct Decoder {
    bool (*is)(const uint8_t*, size_t);
    int (*info)(const uint8_t*, size_t, ImageInfo&);
    int (*decode)(const uint8_t*, size_t, DecodedImage&);
};

// Tried in this order and the first match wins. Each `is` can be handed as little as one byte, so
// it has to check the length before it looks at a signature.
const Decoder kDecoders[] = {
    {IsPng, PngInfo, PngDecode},
    {IsJpeg, JpegInfo, JpegDecode},
    {IsBmp, BmpInfo, BmpDecode},
    {IsDds, DdsInfo, DdsDecode},
};

const Decoder* FindDecoder(const void* data, int size) {
    // A negative size must stop here: the cast to size_t below would make it huge.
    if (!data || size <= 0) return nullptr;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (const Decoder& d : kDecoders) {
        if (d.is(bytes, static_cast<size_t>(size))) return &d;
    }
    return nullptr;
}

// Keeps the top five bits of each channel, red highest. Bytes b, g, r of 255, 0, 128 give 16 << 10
// | 0 | 31 = 0x401F.
uint16_t Pack555(const uint8_t* p) {
    return static_cast<uint16_t>(((p[2] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[0] >> 3));
}

}  // namespace

namespace {

// The failure code, with a reason recorded when the decoder gave none.
int Failed(int hr) {
    // Relies on the buffer having been cleared at the start of the load; otherwise an old reason
    // would pass for this one.
    if (g_imageError[0] == '\0')
        ImageFailure(hr, hr == kImageOutOfMemory ? "too large: no memory for the picture"
                                                 : "damaged: the picture does not decode");
    return hr;
}

}  // namespace

int GetImageInfoFromMemory(const void* data, int size, ImageInfo& info) {
    ClearImageError();
    info = ImageInfo();
    if (!data || size <= 0) return ImageFailure(kImageInvalidData, "damaged: the file is empty");
    const Decoder* d = FindDecoder(data, size);
    if (!d) return ImageFailure(kImageInvalidData, "refused: not a PNG, JPEG, BMP or DDS picture");
    // Read into a local because a decoder may fill in fields before it fails; the caller's `info`
    // then keeps its defaults.
    ImageInfo read;
    const int hr = d->info(static_cast<const uint8_t*>(data), static_cast<size_t>(size), read);
    if (hr != 0) return Failed(hr);
    if (!CheckSize("picture", read.width, read.height)) return kImageInvalidData;
    info = read;
    return 0;
}

int DecodeImageFromMemory(const void* data, int size, DecodedImage& out, ImageInfo* info) {
    out = DecodedImage();
    ImageInfo read;
    // Clears the old reason and rejects bad sizes before any pixels are decoded.
    int hr = GetImageInfoFromMemory(data, size, read);
    if (hr != 0) return hr;
    // Not null here: the header read above found a decoder for the same bytes.
    const Decoder* d = FindDecoder(data, size);
    DecodedImage image;
    hr = d->decode(static_cast<const uint8_t*>(data), static_cast<size_t>(size), image);
    if (hr != 0) return Failed(hr);
    // A decoder that disagrees with its own header is a broken picture.
    if (image.width != read.width || image.height != read.height || !image.bgra) {
        return ImageFailure(kImageInvalidData, "damaged: the pixels do not match the header's %d x %d", read.width,
                            read.height);
    }
    out = std::move(image);
    if (info) *info = read;
    return 0;
}

void ConvertImageToSurface(const DecodedImage& image, int format, uint8_t* bits, int pitch,
                           int width, int height) {
    ConvertImageRectToSurface(image, 0, 0, format, bits, pitch, width, height);
}

void ConvertImageRectToSurface(const DecodedImage& image, int left, int top, int format, uint8_t* bits,
                               int pitch, int width, int height) {
    // Past this check both differences below are at least 1.
    if (!image.bgra || left < 0 || top < 0 || left >= image.width || top >= image.height) return;
    const int rows = std::min(image.height - top, height);
    const int columns = std::min(image.width - left, width);
    for (int y = 0; y < rows; ++y) {
        const uint8_t* src =
            image.bgra.get() + (static_cast<size_t>(top + y) * image.width + static_cast<size_t>(left)) * 4;
        uint8_t* dst = bits + static_cast<size_t>(y) * pitch;
        for (int x = 0; x < columns; ++x, src += 4) {
            uint16_t v = 0;
            switch (format) {
            case kGpuA8R8G8B8:
                std::memcpy(dst, src, 4);
                dst += 4;
                // Goes on to the next pixel, past the 16-bit store below; the 16-bit formats
                // `break` out of the switch to reach it.
                continue;
            case kGpuX8R8G8B8:
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
                dst[3] = 0xFF;
                dst += 4;
                continue;
            case kGpuR8G8B8:
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
                dst += 3;
                continue;
            case kGpuR5G6B5:
                // Green keeps six bits. Red 255, green 128, blue 0 give 0xF800 | 0x0400 = 0xFC00,
                // stored low byte first as 00 FC.
                v = static_cast<uint16_t>(((src[2] >> 3) << 11) | ((src[1] >> 2) << 5) |
                                          (src[0] >> 3));
                break;
            case kGpuX1R5G5B5: v = Pack555(src); break;
            case kGpuA1R5G5B5:
                v = static_cast<uint16_t>(Pack555(src) | (src[3] >= 128 ? 0x8000 : 0));
                break;
            default: return;
            }
            dst[0] = static_cast<uint8_t>(v);
            dst[1] = static_cast<uint8_t>(v >> 8);
            dst += 2;
        }
    }
}

int CreateTextureFromImageInMemory(const void* data, int size, int format, int usage, int pool,
                                   std::unique_ptr<GpuTexture>& texture, ImageInfo* info,
                                   int maxWidth, int maxHeight) {
    // Dropped first, so each failure return below leaves the caller with null.
    texture.reset();
    ClearImageError();
    if (GpuFormatBytes(format) == 0) return ImageFailure(kImageInvalidData, "refused: no such texture format");
    DecodedImage image;
    ImageInfo read;
    const int hr = DecodeImageFromMemory(data, size, image, &read);
    if (hr != 0) return hr;
    if (usage & kGpuUsageRenderTarget) pool = kGpuPoolDefault;
    // A limit cuts and does not scale: a picture 3000 wide with maxWidth 2048 loses its right 952
    // columns.
    const int width = maxWidth > 0 ? std::min(image.width, maxWidth) : image.width;
    const int height = maxHeight > 0 ? std::min(image.height, maxHeight) : image.height;
    std::unique_ptr<GpuTexture> made = GpuTexture::Create(width, height, format, usage, pool);
    if (!made) return ImageFailure(kImageOutOfMemory, "too large: no texture of %d x %d can be made", width, height);
    void* bits = nullptr;
    int pitch = 0;
    if (made->LockRect(nullptr, bits, pitch) != 0)
        return ImageFailure(kImageInvalidData, "its new texture cannot be locked");
    // Bounded by the size the texture reports, not the size asked for, so the copy follows the
    // real surface.
    ConvertImageToSurface(image, format, static_cast<uint8_t*>(bits), pitch, made->Desc().width,
                          made->Desc().height);
    made->UnlockRect();
    // Handed over only once it is filled and unlocked.
    texture = std::move(made);
    if (info) *info = read;
    return 0;
}

int LoadSurfaceFromImageInMemory(GpuTexture& surface, const void* data, int size) {
    ClearImageError();
    if (surface.IsLocked()) return ImageFailure(kImageInvalidData, "the surface to load into is locked");
    DecodedImage image;
    // Decoded before the surface is locked or cleared, so a bad picture leaves the old contents in
    // place.
    const int hr = DecodeImageFromMemory(data, size, image, nullptr);
    if (hr != 0) return hr;
    void* bits = nullptr;
    int pitch = 0;
    if (surface.LockRect(nullptr, bits, pitch) != 0)
        return ImageFailure(kImageInvalidData, "the surface to load into cannot be locked");
    const GpuSurfaceDesc& desc = surface.Desc();
    const size_t rowBytes = static_cast<size_t>(desc.width) * GpuFormatBytes(desc.format);
    // Cleared row by row over the pixel bytes only, as the pitch may be larger. The conversion
    // leaves what lies beyond the picture alone, so old pixels would otherwise remain there.
    for (int y = 0; y < desc.height; ++y) {
        std::memset(static_cast<uint8_t*>(bits) + static_cast<size_t>(y) * pitch, 0, rowBytes);
    }
    ConvertImageToSurface(image, desc.format, static_cast<uint8_t*>(bits), pitch, desc.width,
                          desc.height);
    surface.UnlockRect();
    return 0;
}

}  // namespace platform
