#pragma once

#include <memory>

#include "platform/Device3D.h"

namespace platform {

// The OpenGL 3.3 backend of the device, or null when video cannot be started.
std::unique_ptr<Direct3D> CreateGlDirect3D();

}  // namespace platform
