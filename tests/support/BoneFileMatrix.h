#pragma once

#include <cstring>

#include "platform/D3DTypes.h"
#include "writers/BoneFileWriter.h"

// The engine's matrices as the bone file writer takes them, and back: both are 16 floats,
// row by row.
inline writers::BoneFileMatrix FileMatrix(const D3DMATRIX& m) {
    static_assert(sizeof(D3DMATRIX) == sizeof(writers::BoneFileMatrix));
    writers::BoneFileMatrix out;
    std::memcpy(out.data(), &m, sizeof m);
    return out;
}

inline D3DMATRIX EngineMatrix(const writers::BoneFileMatrix& m) {
    D3DMATRIX out;
    std::memcpy(&out, m.data(), sizeof out);
    return out;
}
