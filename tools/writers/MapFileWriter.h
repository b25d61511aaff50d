#pragma once

#include <cstdint>
#include <vector>

#include "writers/ByteWriter.h"

namespace writers {

// A map attribute file: the magic "QUORVEL_MAP_ATB_", width, height and layer count, then
// `cells` as given. In a well-formed file the cells are the layers one after another, each
// width x height bytes, row by row from the top.
Bytes MapFile(int32_t width, int32_t height, int32_t layerCount, const Bytes& cells);
// The same with the layers given one by one; the layer count is theirs.
Bytes MapFile(int32_t width, int32_t height, const std::vector<Bytes>& layers);

}  // namespace writers
