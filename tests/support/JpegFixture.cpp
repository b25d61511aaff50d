/*
 * Compresses RGB rows with libjpeg into a buffer the library allocates, then copies the result
 * into a vector and frees the buffer.
 */
#include "support/JpegFixture.h"

#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <cstdlib>

std::vector<uint8_t> EncodeJpeg(int width, int height, const std::vector<uint8_t>& rgb, int quality,
                                bool progressive) {
    // Widened before multiplying to avoid int overflow. A 2 x 2 picture needs 12 bytes; extra
    // bytes are ignored.
    if (width <= 0 || height <= 0 || rgb.size() < static_cast<size_t>(width) * height * 3) return {};
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);  // the test data is sound: an error exits
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space and overwrite quality and scan settings, so they come
    // between the two.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline, which ends the loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row[1] = {const_cast<JSAMPLE*>(rgb.data() + static_cast<size_t>(cinfo.next_scanline) * width * 3)};
        jpeg_write_scanlines(&cinfo, row, 1);
    }
    jpeg_finish_compress(&cinfo);
    // out and outSize are final only after jpeg_finish_compress.
    std::vector<uint8_t> file(out, out + outSize);
    jpeg_destroy_compress(&cinfo);
    // jpeg_destroy_compress does not free the memory destination's buffer.
    std::free(out);
    return file;
}
