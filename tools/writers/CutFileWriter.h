#pragma once

#include <cstdint>
#include <vector>

#include "writers/ByteWriter.h"

namespace writers {

// One cut: its rectangle in the sheet's picture and its draw offset.
struct CutRecord {
    uint16_t x = 0, y = 0, w = 0, h = 0;
    int16_t ox = 0, oy = 0;
};

// A cut file: the magic "QUORVEL_TEX_CUT_", the record count, then the 12-byte records
// in cut-index order.
Bytes CutFile(const std::vector<CutRecord>& cuts);
// The same with a count field of its own, which need not be the number of records.
Bytes CutFile(int32_t count, const std::vector<CutRecord>& cuts);

}  // namespace writers
