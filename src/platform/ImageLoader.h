#pragma once

#include <cstdint>
#include <memory>

#include "platform/GpuTexture.h"

// Pictures decoded from bytes in memory: PNG, JPEG, BMP and DDS.
namespace platform {

// File formats, numbered as D3DXIMAGE_FILEFORMAT.
enum ImageFileFormat : int { kImageBmp = 0, kImageJpg = 1, kImagePng = 3, kImageDds = 4 };

// What the header of a picture says (D3DXIMAGE_INFO's fields).
struct ImageInfo {
    int width = 0;
    int height = 0;
    int depth = 1;
    int mipLevels = 1;
    int format = 0;  // the picture's own pixel format as a D3DFORMAT number (A8R8G8B8 when decoded)
    int resourceType = 3;  // a texture
    int fileFormat = 0;    // ImageFileFormat
};

// The failure code of a picture that cannot be read (D3DXERR_INVALIDDATA).
constexpr int kImageInvalidData = static_cast<int>(0x88760B59u);
// The failure code when memory runs out (E_OUTOFMEMORY).
constexpr int kImageOutOfMemory = static_cast<int>(0x8007000Eu);

// A decoded picture: width x height pixels as bytes b, g, r, a, rows from the top.
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::unique_ptr<uint8_t[]> bgra;
};

// Why the last of the calls below made on this thread failed, in words ("damaged: PNG:
// ...", "too large: ...", "refused: ..."); "" when it succeeded.
const char* LastImageError();

// Reads the header of a picture. Returns 0, or kImageInvalidData for an unknown,
// truncated or inconsistent picture or one above kMaxGpuTextureSide on a side.
int GetImageInfoFromMemory(const void* data, int size, ImageInfo& info);

// Decodes a whole picture into `out`. Returns 0, kImageInvalidData or kImageOutOfMemory.
int DecodeImageFromMemory(const void* data, int size, DecodedImage& out, ImageInfo* info);

// Makes a one-level texture of the picture's own size in `format`, each side cut to
// `maxWidth` / `maxHeight` when those are above 0 (a device's largest texture): the
// picture sits unscaled at the top left and any extra surface is transparent black; alpha
// 128 or more sets the 1-bit alpha. A render target always goes to the default pool.
// Returns 0 and sets `texture`, or a failure code (texture null).
int CreateTextureFromImageInMemory(const void* data, int size, int format, int usage, int pool,
                                   std::unique_ptr<GpuTexture>& texture, ImageInfo* info,
                                   int maxWidth = 0, int maxHeight = 0);

// Loads a picture into the whole of an existing surface: unscaled at the top left, cut at
// the surface's edges, the rest transparent black. Returns 0, or a failure code with the
// surface unchanged (also when it is locked).
int LoadSurfaceFromImageInMemory(GpuTexture& surface, const void* data, int size);

// Writes a decoded picture at (0, 0) of a locked surface of `format` that is `width` x
// `height` pixels, cutting what lies beyond it.
void ConvertImageToSurface(const DecodedImage& image, int format, uint8_t* bits, int pitch,
                           int width, int height);
// The same for the picture's pixels from (left, top) on: the rectangle of the surface's
// size there goes to (0, 0) of the surface, cut at the picture's edges; the surface past
// the picture is left as it was.
void ConvertImageRectToSurface(const DecodedImage& image, int left, int top, int format, uint8_t* bits,
                               int pitch, int width, int height);

}  // namespace platform
