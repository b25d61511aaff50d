/*
 * Lays out a bone animation file in memory, field by field, with the ByteWriter functions. The
 * counts are written as given and not compared with the vectors, so the caller keeps them in step
 * when the file is to be well formed.
 */
#include "writers/BoneFileWriter.h"

namespace writers {

BoneFileKey KeyAt(float x, float y, float z) {
    BoneFileKey k;
    k.translation = {x, y, z};
    return k;
}

std::vector<uint8_t> BoneFile::Bytes() const {
    // Qualified because plain Bytes names this method here.
    writers::Bytes out;
    PutText(out, "QUORVEL_3D_ANIME");
    PutLe32(out, frames);
    PutLe32(out, bones);
    PutLe32(out, matrices);
    PutLe32(out, reserved);
    auto putFloats = [&out](const auto& floats) {
        for (float f : floats) PutFloat(out, f);
    };
    for (const BoneFileMatrix& m : bind) putFloats(m);
    for (const BoneFileNode& node : nodes) {
        PutLe32(out, static_cast<uint32_t>(node.keyIndex));
        PutLe32(out, static_cast<uint32_t>(node.matrixIndex));
        PutLe32(out, static_cast<uint32_t>(node.childCount));
        // "root" writes 4 unless nameLength is set; the name's bytes follow in full either way.
        PutLe32(out, static_cast<uint32_t>(node.nameLength.value_or(static_cast<int32_t>(node.name.size()))));
        out.insert(out.end(), node.name.begin(), node.name.end());
        // These 64 bytes exist only for index -1, so node records differ in length.
        if (node.matrixIndex == -1) putFloats(node.fixedMatrix);
    }
    for (const BoneFileKey& k : keys) {
        putFloats(k.rotation);
        putFloats(k.scale);
        putFloats(k.translation);
    }
    return out;
}

}  // namespace writers
