#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "writers/ByteWriter.h"

// Small writers of the picture formats the engine only reads, for test data and seeds:
// every byte is laid out by hand, so that damaged or odd files are easy to make from them.
namespace writers {

// The CRC-32 of PNG chunks and zip files.
uint32_t Crc32(const uint8_t* p, size_t n);
// A chunk: length, type, data, CRC of type and data.
void PngChunk(Bytes& png, const char* type, const Bytes& data);
// A zlib stream of stored (uncompressed) deflate blocks with its Adler-32 sum.
Bytes ZlibStored(const Bytes& raw);
// A PNG file: the IHDR of width x height at depth and colour type (0 gray, 2 RGB,
// 3 palette, 4 gray and alpha, 6 RGBA), then PLTE and tRNS when not empty, one IDAT
// holding `rows` (filter bytes included) in stored blocks, and IEND.
Bytes PngFile(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType, const Bytes& rows,
              const Bytes& plte, const Bytes& trns);

// A bitmap with a 40-byte header; `extra` (masks, palette) follows the header, then the
// pixels. A negative height is a top-down bitmap.
Bytes BmpFile(int32_t width, int32_t height, uint16_t bits, uint32_t compression, const Bytes& extra,
              const Bytes& pixels, uint32_t colorsUsed = 0);

// The 128-byte header of a DDS file: one surface, pixel format flags and four-character
// code, bit count and masks r, g, b, a.
Bytes DdsHeader(uint32_t width, uint32_t height, uint32_t pfFlags, uint32_t fourCc, uint32_t bits = 0,
                uint32_t r = 0, uint32_t g = 0, uint32_t b = 0, uint32_t a = 0);

// Two baseline JPEGs made by hand, 16 x 8 each: gray 50 left and 200 right of x = 8, and
// colour red left and blue right.
Bytes GrayJpeg16x8();
Bytes ColorJpeg16x8();

}  // namespace writers
