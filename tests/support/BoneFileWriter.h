#pragma once

// Writes bone animation files for tests: the header, bind matrices, a node tree given in
// depth-first order and the keys, each part open to corruption by the test.

#include <cstdint>
#include <string>
#include <vector>

#include "scene3d/BoneAnimation.h"

struct BoneFileNode {
    int32_t keyIndex = 0;
    int32_t matrixIndex = -1;
    int32_t childCount = 0;
    std::string name;
    D3DMATRIX fixedMatrix = platform::MatrixIdentity();  // written when matrixIndex is -1
    int32_t nameLengthOverride = -2;                     // -2: the name's own length
};

struct BoneFile {
    uint32_t frames = 0, bones = 0, matrices = 0, reserved = 0;
    std::vector<D3DMATRIX> bind;
    std::vector<BoneFileNode> nodes;  // depth first, root first
    std::vector<BoneKey> keys;        // frames x bones

    std::vector<uint8_t> Bytes() const;
};

// An identity-ish key: unit rotation and scale, the given translation.
BoneKey MakeBoneKey(float tx, float ty, float tz);
