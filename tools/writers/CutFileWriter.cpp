/*
 * Builds cut files in memory; the short form passes the vector's size to the other, which writes
 * its count unchecked.
 */
#include "writers/CutFileWriter.h"

namespace writers {

Bytes CutFile(const std::vector<CutRecord>& cuts) { return CutFile(static_cast<int32_t>(cuts.size()), cuts); }

Bytes CutFile(int32_t count, const std::vector<CutRecord>& cuts) {
    Bytes out;
    PutText(out, "QUORVEL_TEX_CUT_");
    PutLe32(out, static_cast<uint32_t>(count));
    for (const CutRecord& c : cuts) {
        PutLe16(out, c.x);
        PutLe16(out, c.y);
        PutLe16(out, c.w);
        PutLe16(out, c.h);
        // The casts keep the bits of negative offsets: -1 is written as FF FF.
        PutLe16(out, static_cast<uint16_t>(c.ox));
        PutLe16(out, static_cast<uint16_t>(c.oy));
    }
    return out;
}

}  // namespace writers
