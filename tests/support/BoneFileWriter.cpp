/*
 * Serialises a bone animation in memory into file bytes, header first, then bind matrices, nodes
 * and keys, without checking that the counts match the lists.
 */
#include "support/BoneFileWriter.h"

#include <cstring>

namespace {

// Copies the object's raw memory in host byte order, so T must be trivially copyable.
template <class T>
void Put(std::vector<uint8_t>& out, const T& value) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

}  // namespace

std::vector<uint8_t> BoneFile::Bytes() const {
    const char magic[] = "QUORVEL_3D_ANIME";
    // Takes 16 characters, which leaves out the literal's terminating zero.
    std::vector<uint8_t> out(magic, magic + 16);
    Put(out, frames);
    Put(out, bones);
    Put(out, matrices);
    Put(out, reserved);
    for (const D3DMATRIX& m : bind) Put(out, m);
    for (const BoneFileNode& node : nodes) {
        Put(out, node.keyIndex);
        Put(out, node.matrixIndex);
        Put(out, node.childCount);
        // An override changes only the stored length: with 100 and the name "abc", the file says
        // 100 but three bytes follow.
        int32_t length = node.nameLengthOverride == -2 ? static_cast<int32_t>(node.name.size())
                                                       : node.nameLengthOverride;
        Put(out, length);
        out.insert(out.end(), node.name.begin(), node.name.end());
        if (node.matrixIndex == -1) Put(out, node.fixedMatrix);
    }
    for (const BoneKey& k : keys) Put(out, k);
    return out;
}

BoneKey MakeBoneKey(float tx, float ty, float tz) {
    BoneKey k{};
    k.rotation = {0, 0, 0, 1};
    k.scale = {1, 1, 1};
    k.translation = {tx, ty, tz};
    return k;
}
