#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <new>

#include "platform/ImageLoaderInternal.h"

namespace platform::image {
namespace {

struct ErrorMgr {
    jpeg_error_mgr pub;
    jmp_buf jump;
    bool allRowsRead = false;
};

void OnError(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    ImageFailure(kImageInvalidData, "damaged: JPEG: %s", text);
    longjmp(reinterpret_cast<ErrorMgr*>(cinfo->err)->jump, 1);
}

// Warnings that mean the entropy-coded data is damaged or ran out, so that rows would be
// filled with gray.
bool MeansMissingRows(int code) {
    switch (code) {
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_ARITH_BAD_CODE:
        case JWRN_MUST_RESYNC:
        case JWRN_NOT_SEQUENTIAL:
        case JWRN_BOGUS_PROGRESSION:
            return true;
        default:
            return false;
    }
}

// A warning fails the picture only when it means rows are missing and comes before the
// last row was read. Harmless ones pass: a missing end marker ("Premature end of JPEG
// file" with every row decoded), extraneous bytes before a marker, an unknown JFIF
// revision or Adobe transform. Data that runs out inside the scan also raises
// JWRN_HIT_MARKER, so a file cut before its last row still fails.
void OnMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    const ErrorMgr* err = reinterpret_cast<const ErrorMgr*>(cinfo->err);
    if (!err->allRowsRead && MeansMissingRows(cinfo->err->msg_code)) OnError(cinfo);
}

// Owns the decompressor.
struct JpegReader {
    jpeg_decompress_struct cinfo{};
    ErrorMgr err{};
    bool created = false;
    ~JpegReader() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
};

// No C++ object with a destructor lives in these frames, so the longjmp is safe.
bool ReadHeader(JpegReader& r, const uint8_t* data, size_t size) {
    r.cinfo.err = jpeg_std_error(&r.err.pub);
    r.err.pub.error_exit = OnError;
    r.err.pub.emit_message = OnMessage;
    if (setjmp(r.err.jump)) return false;
    jpeg_create_decompress(&r.cinfo);
    r.created = true;
    jpeg_mem_src(&r.cinfo, data, static_cast<unsigned long>(size));
    return jpeg_read_header(&r.cinfo, TRUE) == JPEG_HEADER_OK;
}

bool ReadPixels(JpegReader& r, uint8_t* bgra, uint8_t* row) {
    if (setjmp(r.err.jump)) return false;
    r.cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&r.cinfo);
    if (r.cinfo.output_components != 3) return Refused("JPEG", "%d colour components", r.cinfo.output_components);
    const JDIMENSION w = r.cinfo.output_width;
    while (r.cinfo.output_scanline < r.cinfo.output_height) {
        uint8_t* dst = bgra + static_cast<size_t>(r.cinfo.output_scanline) * w * 4;
        JSAMPROW rows[1] = {row};
        if (jpeg_read_scanlines(&r.cinfo, rows, 1) != 1)
            return Damaged("JPEG", "row %u does not decode", static_cast<unsigned>(r.cinfo.output_scanline));
        for (JDIMENSION x = 0; x < w; ++x) {
            dst[x * 4 + 0] = row[x * 3 + 2];
            dst[x * 4 + 1] = row[x * 3 + 1];
            dst[x * 4 + 2] = row[x * 3 + 0];
            dst[x * 4 + 3] = 0xFF;
        }
    }
    r.err.allRowsRead = true;
    jpeg_finish_decompress(&r.cinfo);
    return true;
}

// True when `size` bytes can hold the picture the header claims: with Huffman coding every
// block of the first scan (a DC or sequential scan) takes at least one bit. A small file
// that claims a huge picture is refused before any pixel memory is taken. Arithmetic
// coding has no such floor (the decoder even goes on past the data with zeros), so a
// picture coded that way is refused: a few bytes could make it decode the largest size.
bool ClaimFitsData(const jpeg_decompress_struct& cinfo, size_t size) {
    if (cinfo.arith_code) return Refused("JPEG", "arithmetic coding");
    if (cinfo.Ss != 0) return true;
    uint64_t blocks = 0;
    for (int i = 0; i < cinfo.comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i) {
        const jpeg_component_info* c = cinfo.cur_comp_info[i];
        if (c) blocks += uint64_t(c->width_in_blocks) * c->height_in_blocks;
    }
    if (blocks <= uint64_t(size) * 8) return true;
    return Damaged("JPEG", "its header claims %u x %u pixels, more than its %zu bytes can hold",
                   static_cast<unsigned>(cinfo.image_width), static_cast<unsigned>(cinfo.image_height), size);
}

}  // namespace

bool IsJpeg(const uint8_t* data, size_t size) {
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

int JpegInfo(const uint8_t* data, size_t size, ImageInfo& info) {
    JpegReader r;
    if (!ReadHeader(r, data, size)) return kImageInvalidData;
    info.width = static_cast<int>(r.cinfo.image_width);
    info.height = static_cast<int>(r.cinfo.image_height);
    info.format = kGpuX8R8G8B8;
    info.fileFormat = kImageJpg;
    return CheckSize("JPEG", r.cinfo.image_width, r.cinfo.image_height) && ClaimFitsData(r.cinfo, size)
               ? 0
               : kImageInvalidData;
}

int JpegDecode(const uint8_t* data, size_t size, DecodedImage& out) {
    JpegReader r;
    if (!ReadHeader(r, data, size)) return kImageInvalidData;
    if (!CheckSize("JPEG", r.cinfo.image_width, r.cinfo.image_height) || !ClaimFitsData(r.cinfo, size))
        return kImageInvalidData;
    const int w = static_cast<int>(r.cinfo.image_width);
    DecodedImage image;
    // Every scanline is written by the decoder.
    if (!AllocImage(image, w, static_cast<int>(r.cinfo.image_height), false)) return kImageOutOfMemory;
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[static_cast<size_t>(w) * 3]);
    if (!row) return ImageFailure(kImageOutOfMemory, "too large: no memory for a row of the JPEG");
    if (!ReadPixels(r, image.bgra.get(), row.get())) return kImageInvalidData;
    out = std::move(image);
    return 0;
}

}  // namespace platform::image
