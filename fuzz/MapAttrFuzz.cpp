// Map attribute files read into a grid, then cells at the edges of every layer looked up,
// with lookups just outside the grid as well.
#include <cstdint>
#include <vector>

#include "gamestate/MapAttr.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    fuzz::WriteFile("m.atb", data, size);
    MapAttr map;
    if (map.Load("m.atb") != 1) {
        if (map.LayerCount() != 0) fuzz::Fail("a map that did not load kept layers");
        return 0;
    }
    const int32_t w = map.Width(), h = map.Height();
    if (w < 0 || h < 0) fuzz::Fail("a loaded map has a negative size");
    // The layers hold width x height bytes each, so a load can only be as big as the file.
    if (map.LayerCount() > 0 && int64_t(w) * h * map.LayerCount() > int64_t(size)) fuzz::Fail("layers past the file");
    // The first cells, the last ones and those just outside, of each layer and of the
    // layers just outside.
    auto coords = [](int32_t n) {
        std::vector<int32_t> c = {-1, n - 1, n, INT32_MAX, INT32_MIN};
        for (int32_t i = 0; i < n && i < 16; ++i) c.push_back(i);
        return c;
    };
    int64_t sum = 0;
    for (int layer = -1; layer <= map.LayerCount(); ++layer)
        for (int32_t y : coords(h))
            for (int32_t x : coords(w)) {
                const int v = map.Get(layer, x, y);
                const bool inside = layer >= 0 && layer < map.LayerCount() && x >= 0 && x < w && y >= 0 && y < h;
                if (inside ? (v < 0 || v > 255) : v != -1) fuzz::Fail("a cell lookup out of its range");
                sum += v;
            }
    return sum == 0x7FFFFFFFFFFFLL ? 1 : 0;
}
