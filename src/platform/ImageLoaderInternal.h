#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/ByteReader.h"
#include "platform/ImageLoader.h"

// The decoders behind the image loader; used by the platform's own files only.
namespace platform::image {

// Each Info reads only the header and fills width, height, format and fileFormat; each
// Decode fills a DecodedImage. Both return 0, kImageInvalidData or kImageOutOfMemory.
bool IsPng(const uint8_t* data, size_t size);
int PngInfo(const uint8_t* data, size_t size, ImageInfo& info);
int PngDecode(const uint8_t* data, size_t size, DecodedImage& out);

bool IsJpeg(const uint8_t* data, size_t size);
int JpegInfo(const uint8_t* data, size_t size, ImageInfo& info);
int JpegDecode(const uint8_t* data, size_t size, DecodedImage& out);

bool IsBmp(const uint8_t* data, size_t size);
int BmpInfo(const uint8_t* data, size_t size, ImageInfo& info);
int BmpDecode(const uint8_t* data, size_t size, DecodedImage& out);

bool IsDds(const uint8_t* data, size_t size);
int DdsInfo(const uint8_t* data, size_t size, ImageInfo& info);
int DdsDecode(const uint8_t* data, size_t size, DecodedImage& out);

// Allocates width x height BGRA pixels, all zero unless `zero` is false (for a decoder
// that writes every pixel). False when memory runs out.
bool AllocImage(DecodedImage& out, int width, int height, bool zero = true);

// A pixel value of a masked format (masks r, g, b, a) to bytes b, g, r, a: each field
// scaled to 0-255; a zero colour mask gives 0, a zero alpha mask 255.
void MaskedToBgra(uint32_t v, const uint32_t masks[4], uint8_t* bgra);

// True when both sides are within 1..kMaxGpuTextureSide.
inline bool SizeAllowed(long long width, long long height) {
    return width >= 1 && height >= 1 && width <= kMaxGpuTextureSide &&
           height <= kMaxGpuTextureSide;
}
// SizeAllowed; when false, records why (a side below 1 is damage, one past the limit is
// too large) for the picture format `what` ("PNG", ...).
bool CheckSize(const char* what, long long width, long long height);

// Empties the reason of LastImageError.
void ClearImageError();
// Records the printf-formatted reason of LastImageError (no allocation, so a decoder's
// error callback may call it). Returns `code`.
int ImageFailure(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Record that a picture of the format `what` ("BMP", ...) is damaged ("damaged: BMP: "
// and the text) or holds what we do not read ("refused: BMP: " and the text, "is not
// read"). Both return false.
bool Damaged(const char* what, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool Refused(const char* what, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace platform::image
