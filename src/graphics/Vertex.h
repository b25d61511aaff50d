#pragma once

// The vertex layouts of the 2D and billboard items.

#include <cstdint>

#include "platform/D3DTypes.h"

// Pre-transformed screen vertex: XYZRHW, diffuse, one texture coordinate set.
struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t color;  // ARGB
    float u, v;
};
static_assert(sizeof(ScreenVertex) == 28);
constexpr DWORD kScreenVertexFvf = 0x144;

// Billboard vertex: XYZ, diffuse, one texture coordinate set.
struct WorldVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(WorldVertex) == 24);
constexpr DWORD kWorldVertexFvf = 0x142;
