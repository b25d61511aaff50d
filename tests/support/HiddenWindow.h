#pragma once

#include <memory>

#include "platform/Window.h"

// A hidden window for tests that draw on the real OpenGL device; the offscreen video driver
// is chosen unless the environment already names one. Null when no window can be made.
std::unique_ptr<platform::Window> MakeHiddenWindow(const char* title);
