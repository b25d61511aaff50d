/*
 * Builds map attribute files in memory; the cell bytes are not checked against the width and
 * height.
 */
#include "writers/MapFileWriter.h"

namespace writers {

Bytes MapFile(int32_t width, int32_t height, int32_t layerCount, const Bytes& cells) {
    Bytes out;
    PutText(out, "QUORVEL_MAP_ATB_");
    PutLe32(out, static_cast<uint32_t>(width));
    PutLe32(out, static_cast<uint32_t>(height));
    PutLe32(out, static_cast<uint32_t>(layerCount));
    out.insert(out.end(), cells.begin(), cells.end());
    return out;
}

// Joins the layers in order: two layers of 6 bytes give 12 cell bytes and a count of 2.
Bytes MapFile(int32_t width, int32_t height, const std::vector<Bytes>& layers) {
    Bytes cells;
    for (const Bytes& layer : layers) cells.insert(cells.end(), layer.begin(), layer.end());
    return MapFile(width, height, static_cast<int32_t>(layers.size()), cells);
}

}  // namespace writers
