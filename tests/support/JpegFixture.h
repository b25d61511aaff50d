#pragma once

#include <cstdint>
#include <vector>

// Encodes width x height RGB pixels (3 bytes each, rows from the top) as a baseline or
// progressive JPEG file in memory with the library's encoder.
std::vector<uint8_t> EncodeJpeg(int width, int height, const std::vector<uint8_t>& rgb, int quality = 90,
                                bool progressive = false);
