#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "writers/ByteWriter.h"

namespace writers {

// A 4 x 4 matrix as the file stores it: 16 floats, row by row.
using BoneFileMatrix = std::array<float, 16>;
inline constexpr BoneFileMatrix kBoneFileIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// One key of one bone: rotation quaternion x, y, z, w, then scale and translation.
struct BoneFileKey {
    std::array<float, 4> rotation = {0, 0, 0, 1};
    std::array<float, 3> scale = {1, 1, 1};
    std::array<float, 3> translation = {0, 0, 0};
};
// A key of unit rotation and scale at the translation (x, y, z).
BoneFileKey KeyAt(float x, float y, float z);

// One node of the bone tree.
struct BoneFileNode {
    int32_t keyIndex = 0;
    int32_t matrixIndex = -1;  // -1: no skin matrix; the fixed matrix is written instead
    int32_t childCount = 0;
    std::string name;
    BoneFileMatrix fixedMatrix = kBoneFileIdentity;
    std::optional<int32_t> nameLength = std::nullopt;  // written in place of the name's own length when set
};

// A bone animation file: the magic "QUORVEL_3D_ANIME", the frame, bone and matrix counts
// and the reserved word as given, the bind matrices, the nodes in the order given (depth
// first, the root first) and the keys (frame by frame, bone by bone).
struct BoneFile {
    uint32_t frames = 0, bones = 0, matrices = 0, reserved = 0;
    std::vector<BoneFileMatrix> bind;
    std::vector<BoneFileNode> nodes;
    std::vector<BoneFileKey> keys;

    std::vector<uint8_t> Bytes() const;
};

}  // namespace writers
