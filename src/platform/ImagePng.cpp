#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "platform/ImageLoaderInternal.h"

namespace platform::image {
namespace {

// Every chunk we do not use, as five bytes each (name and terminator). Only the header,
// palette, transparency and pixel data are read.
constexpr png_byte kIgnoredChunks[] =
    "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0zTXt";
constexpr int kIgnoredChunkCount = 17;
static_assert(sizeof kIgnoredChunks == 5 * kIgnoredChunkCount);

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* r = static_cast<ByteReader*>(png_get_io_ptr(png));
    if (!r->ReadBytes(out, length)) png_error(png, "picture ends early");
}

// The warning that came before an error, if it explains it: libpng refuses a picture past
// the size limits with a plain "Invalid IHDR data" after a warning that says which limit.
thread_local char g_limitWarning[128];

void OnError(png_structp png, png_const_charp message) {
    if (g_limitWarning[0])
        ImageFailure(kImageInvalidData, "too large: PNG: %s (past %d on a side)", g_limitWarning, kMaxGpuTextureSide);
    else
        ImageFailure(kImageInvalidData, "damaged: PNG: %s", message);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp message) {
    if (std::strstr(message, "exceeds user limit"))
        std::snprintf(g_limitWarning, sizeof g_limitWarning, "%s", message);
}

// Owns the libpng read structures.
struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ByteReader mem{nullptr, 0};
    ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    bool Open(const uint8_t* data, size_t size) {
        mem = ByteReader(data, size);
        g_limitWarning[0] = '\0';
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
        if (!png) return false;
        info = png_create_info_struct(png);
        if (!info) return false;
        png_set_read_fn(png, &mem, ReadFromMemory);
        png_set_user_limits(png, kMaxGpuTextureSide, kMaxGpuTextureSide);
        // libpng allocates a text, profile or palette-list chunk at its claimed length
        // before reading it, so a few bytes that claim a 2 GB text chunk would take that
        // much memory. We use none of these chunks: they are skipped unread.
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnoredChunks, kIgnoredChunkCount);
        return true;
    }
};

// Reads up to and including the header chunks. No C++ object with a destructor lives in
// this frame, so the longjmp out of libpng is safe.
bool ReadHeader(PngReader& r) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_read_info(r.png, r.info);
    return true;
}

// Sets up the conversion to 8-bit BGRA and reads every row.
bool ReadRows(PngReader& r, png_bytep* rows) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    const png_byte colorType = png_get_color_type(r.png, r.info);
    png_set_expand(r.png);  // palette, gray below 8 bits and the transparency chunk
    png_set_strip_16(r.png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(r.png);
    }
    png_set_add_alpha(r.png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(r.png);
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    if (png_get_rowbytes(r.png, r.info) != png_get_image_width(r.png, r.info) * 4) {
        png_error(r.png, "unexpected row layout");
    }
    png_read_image(r.png, rows);
    png_read_end(r.png, nullptr);
    return true;
}

// True when `size` bytes can hold the picture the header claims. Deflate packs at most
// 1032 bytes into one, and the raw rows (a filter byte each) are at least this long, so a
// small file that claims a huge picture is refused before any pixel memory is taken.
bool ClaimFitsData(const PngReader& r, size_t size) {
    constexpr uint64_t kMaxDeflateRatio = 1032;
    const uint64_t w = png_get_image_width(r.png, r.info);
    const uint64_t h = png_get_image_height(r.png, r.info);
    const uint64_t bits = uint64_t(png_get_channels(r.png, r.info)) * png_get_bit_depth(r.png, r.info);
    const uint64_t raw = h * (1 + (w * bits + 7) / 8);
    return raw <= kMaxDeflateRatio * size;
}

// Records that the header claims more pixels than the file can hold; returns the code.
int ClaimPastData(const PngReader& r, size_t size) {
    Damaged("PNG", "its header claims %u x %u pixels, more than its %zu bytes can hold",
            static_cast<unsigned>(png_get_image_width(r.png, r.info)),
            static_cast<unsigned>(png_get_image_height(r.png, r.info)), size);
    return kImageInvalidData;
}

// Opens the reader and reads the header; false (with the reason recorded) when either fails.
bool OpenAndReadHeader(PngReader& r, const uint8_t* data, size_t size) {
    if (!r.Open(data, size)) {
        ImageFailure(kImageOutOfMemory, "too large: no memory to read the PNG");
        return false;
    }
    return ReadHeader(r);
}

}  // namespace

bool IsPng(const uint8_t* data, size_t size) {
    return size >= 8 && png_sig_cmp(data, 0, 8) == 0;
}

int PngInfo(const uint8_t* data, size_t size, ImageInfo& info) {
    PngReader r;
    if (!OpenAndReadHeader(r, data, size)) return kImageInvalidData;
    const png_byte colorType = png_get_color_type(r.png, r.info);
    const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) ||
                       png_get_valid(r.png, r.info, PNG_INFO_tRNS);
    info.width = static_cast<int>(png_get_image_width(r.png, r.info));
    info.height = static_cast<int>(png_get_image_height(r.png, r.info));
    info.format = alpha ? kGpuA8R8G8B8 : kGpuX8R8G8B8;
    info.fileFormat = kImagePng;
    if (!CheckSize("PNG", png_get_image_width(r.png, r.info), png_get_image_height(r.png, r.info)))
        return kImageInvalidData;
    return ClaimFitsData(r, size) ? 0 : ClaimPastData(r, size);
}

int PngDecode(const uint8_t* data, size_t size, DecodedImage& out) {
    PngReader r;
    if (!OpenAndReadHeader(r, data, size)) return kImageInvalidData;
    const png_uint_32 w = png_get_image_width(r.png, r.info);
    const png_uint_32 h = png_get_image_height(r.png, r.info);
    if (!CheckSize("PNG", w, h)) return kImageInvalidData;
    if (!ClaimFitsData(r, size)) return ClaimPastData(r, size);
    DecodedImage image;
    // Every row is written by the decoder.
    if (!AllocImage(image, static_cast<int>(w), static_cast<int>(h), false)) return kImageOutOfMemory;
    std::unique_ptr<png_bytep[]> rows(new (std::nothrow) png_bytep[h]);
    if (!rows) return ImageFailure(kImageOutOfMemory, "too large: no memory for the rows of the PNG");
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = image.bgra.get() + static_cast<size_t>(y) * w * 4;
    if (!ReadRows(r, rows.get())) return kImageInvalidData;
    out = std::move(image);
    return 0;
}

}  // namespace platform::image
