#pragma once

// Small pictures built in code for the picture, sheet and pixel tests.

#include <cstdint>
#include <vector>

namespace picture_fixture {

inline void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 0; s < 32; s += 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// A top-down 32-bit bitmap with an alpha mask; argb(x, y) gives each pixel as 0xAARRGGBB.
template <class Fn>
std::vector<uint8_t> Bmp32(int w, int h, Fn argb) {
    std::vector<uint8_t> b = {'B', 'M'};
    const uint32_t offBits = 14 + 40 + 16;
    PutLe32(b, offBits + static_cast<uint32_t>(w * h * 4));
    PutLe32(b, 0);
    PutLe32(b, offBits);
    PutLe32(b, 40);
    PutLe32(b, static_cast<uint32_t>(w));
    PutLe32(b, static_cast<uint32_t>(-h));
    PutLe32(b, 1 | (32 << 16));
    PutLe32(b, 6);  // bit fields with alpha
    for (int i = 0; i < 5; ++i) PutLe32(b, 0);
    PutLe32(b, 0x00FF0000);
    PutLe32(b, 0x0000FF00);
    PutLe32(b, 0x000000FF);
    PutLe32(b, 0xFF000000);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) PutLe32(b, argb(x, y));
    return b;
}

// Opaque pixels whose red is x & 0xFF and green y & 0xFF, blue (x >> 8) + 16 * (y >> 8):
// every pixel of a picture up to 4096 wide says where it came from.
inline uint32_t Position(int x, int y) {
    return 0xFF000000u | (static_cast<uint32_t>(x & 0xFF) << 16) | (static_cast<uint32_t>(y & 0xFF) << 8) |
           static_cast<uint32_t>(((x >> 8) + 16 * (y >> 8)) & 0xFF);
}

}  // namespace picture_fixture
