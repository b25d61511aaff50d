#pragma once

// The program's render-state and texture-stage tables, applied through SetRenderStates and
// SetTextureStageStates.

#include "graphics/Device.h"

// Common states at the start of every draw, and stage 0 with them.
extern const RenderStatePair FrameStates[9];
extern const TextureStagePair FrameStage[6];
// Blend modes BLEND_ADD (source alpha, one) and BLEND_ALPHA (source alpha, inverse source alpha).
extern const RenderStatePair AddBlendStates[4];
extern const RenderStatePair AlphaBlendStates[4];
// Point sampling with colour and alpha modulated.
extern const TextureStagePair PointModulateStage[4];
// Opaque drawing with culling, linear filtering and the texture's alpha.
extern const RenderStatePair OpaqueStates[2];
extern const TextureStagePair LinearTextureAlphaStage[4];
// The model renderer's states.
extern const RenderStatePair ModelStates[11];
extern const TextureStagePair ModelStage[10];

template <class T, int N>
constexpr int TableCount(const T (&)[N]) {
    return N;
}
