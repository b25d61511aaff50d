#pragma once

// Shared by the OpenGL adapter and device files only.

#include <memory>

#include "platform/Device3D.h"

struct SDL_Window;

namespace platform {

// Makes the OpenGL device on the window: its context, back buffer and stage program.
HRESULT CreateGlDevice3D(SDL_Window* window, const D3DPRESENT_PARAMETERS& params, std::unique_ptr<Device3D>* out);
// GL's largest texture side, read when the first device was made; 0 before.
uint32_t GlMaxTextureSize();

}  // namespace platform
