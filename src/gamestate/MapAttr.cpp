/*
 * Loads a layered grid of bytes from an archive file and answers bounds-checked cell lookups on
 * it. Load drops the old layers, checks the header against the file's size, and only then sets the
 * grid size and fills the layers through AddLayer. Get tests a position against the grid first and
 * then against the layer itself, because AddLayer leaves the grid size alone.
 */
#include "gamestate/MapAttr.h"

#include <cstring>
#include <string>

#include "archive/ArchiveFile.h"
#include "platform/ByteReader.h"

namespace {

constexpr char kMagic[16] = {'Q', 'U', 'O', 'R', 'V', 'E', 'L', '_', 'M', 'A', 'P', '_', 'A', 'T', 'B', '_'};
// 16 magic bytes plus three 4-byte fields; the layers start right behind.
constexpr uint32_t kHeaderSize = 28;

}  // namespace

MapAttr::~MapAttr() { Clear(); }

void MapAttr::Clear() { layers_.clear(); }

// A zero width or height still adds a layer, one without cells. The product is formed in size_t,
// since int32_t could overflow.
void MapAttr::AddLayer(int32_t width, int32_t height) {
    if (width < 0 || height < 0) return;
    Layer layer;
    layer.data.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    layer.width = width;
    layer.height = height;
    layers_.push_back(std::move(layer));
}

int MapAttr::Load(const std::string& name) {
    ArchiveFile file;
    const uint8_t* data = file.Load(name);
    auto fail = [&](const std::string& why) {
        ReportLoadFailure("map file", name, file, why);
        return 0;
    };
    if (!data) return fail({});
    const uint32_t size = file.GetSize();
    Clear();
    if (size < sizeof(kMagic) || std::memcmp(data, kMagic, sizeof(kMagic)) != 0)
        return fail("damaged: not a map file (no QUORVEL_MAP_ATB_ at its start)");
    if (size < kHeaderSize)
        return fail("damaged: " + std::to_string(size) + " bytes, shorter than its 28-byte header");
    const int32_t width = static_cast<int32_t>(platform::ReadLe32(data + 16));
    const int32_t height = static_cast<int32_t>(platform::ReadLe32(data + 20));
    const int32_t count = static_cast<int32_t>(platform::ReadLe32(data + 24));
    if (width < 0 || height < 0)
        return fail("damaged: a grid of " + std::to_string(width) + " x " + std::to_string(height) + " cells");
    // The header's sizes come from the file: every layer must lie inside it. Layers without
    // cells take no bytes, so their count is held to the file's size instead.
    const uint64_t layerBytes = uint64_t(width) * uint64_t(height);
    const uint64_t rest = size - kHeaderSize;
    if (count > 0) {
        // Dividing, instead of multiplying count by layerBytes, avoids overflow. For 40 x 30 cells
        // a layer takes 1200 bytes; a 2500-byte file has 2472 behind the header, so 2 layers fit
        // and a count of 3 fails.
        if (layerBytes == 0 ? uint64_t(count) > size : uint64_t(count) > rest / layerBytes)
            return fail("damaged: " + std::to_string(count) + (count == 1 ? " layer of " : " layers of ") +
                        std::to_string(width) + " x " + std::to_string(height) + " cells do not fit in its " +
                        std::to_string(size) + " bytes");
    }
    width_ = width;
    height_ = height;
    const uint8_t* p = data + kHeaderSize;
    for (int32_t i = 0; i < count; ++i) {
        AddLayer(width, height);
        if (layerBytes) std::memcpy(layers_.back().data.data(), p, layerBytes);
        p += layerBytes;
    }
    return 1;
}

int MapAttr::Get(int layer, int x, int y) const {
    if (layer < 0 || layer >= LayerCount()) return -1;
    if (x < 0 || x >= width_ || y < 0 || y >= height_) return -1;
    // A layer added by hand may be smaller than the grid.
    const Layer& l = layers_[layer];
    if (x >= l.width || y >= l.height) return -1;
    // Rows are as long as the layer's own width: in a layer 40 wide, cell (5, 2) is byte 85.
    return l.data[static_cast<size_t>(y) * static_cast<size_t>(l.width) + static_cast<size_t>(x)];
}
