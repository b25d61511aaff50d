#pragma once

// Turns a compiled vertex-shader 1.1 token stream and its declaration into a GLSL 3.30 vertex
// program for our device. The program reads input register vN at attribute location N, the
// 96 constant registers from `uniform vec4 uC[96]` and the back buffer's size from
// `uniform vec2 uViewport`; it hands oD0 to the stage-0 fragment program as vDiffuse and oT0
// as vTexCoord, and writes oPos with Direct3D's depth range (0 to w) moved to GL's and the
// same pixel-centre placement as the device's own transformed vertices. Pure text work: no
// GL context needed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/D3DTypes.h"

namespace platform {

// One input register fed from stream 0.
struct VertexShaderInput {
    uint32_t reg;     // 0 to 15
    DWORD type;       // D3DVSDT_*
    uint32_t offset;  // bytes from the start of the vertex
};

struct TranslatedVertexShader {
    std::string glsl;
    std::vector<VertexShaderInput> inputs;
    uint32_t vertexSize = 0;  // bytes the declaration reads from each vertex
};

// Bytes of one input of a declaration type; 0 for a type we do not read.
uint32_t VertexInputSize(DWORD type);

// `declarationTokens` and `functionTokens` bound the reads; both lists must end with their
// end token inside. False, with the reason in `error`, for anything we cannot run exactly:
// other streams, tessellator or constant tokens in the declaration, instructions or
// modifiers outside version 1.1, registers out of range.
bool TranslateVertexShader(const DWORD* declaration, size_t declarationTokens, const DWORD* function,
                           size_t functionTokens, TranslatedVertexShader* out, std::string* error);

}  // namespace platform
