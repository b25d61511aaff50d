#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A grid of small numbers (0 to 255) in one or more layers, read from a map attribute file:
// 16-byte magic "QUORVEL_MAP_ATB_", i32 width, height and layer count, then each layer's
// width x height bytes row by row. The story screen looks clickable-area codes up in it.
class MapAttr {
public:
    MapAttr() = default;
    virtual ~MapAttr();

    // Frees every layer; width and height stay.
    void Clear();
    // Appends a layer of width x height zero bytes. Negative sizes add nothing.
    void AddLayer(int32_t width, int32_t height);
    // Reads the file through the archives. 1 when it was read; 0 when it cannot be read (the
    // grid stays as it was) or does not add up: a wrong magic, a short header, a negative
    // width or height, or layers past the end of the file (the grid is then left without
    // layers, width and height as before). A layer count of 0 or less loads no layers. A
    // failure is told once on stderr.
    int Load(const std::string& name);
    // The byte of that layer at cell (x, y) of the grid, or -1 for a layer, x or y outside it.
    int Get(int layer, int x, int y) const;

    int LayerCount() const { return static_cast<int>(layers_.size()); }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }

private:
    struct Layer {
        std::vector<uint8_t> data;
        int32_t width = 0;
        int32_t height = 0;
    };
    std::vector<Layer> layers_;
    int32_t width_ = 0;
    int32_t height_ = 0;
};
