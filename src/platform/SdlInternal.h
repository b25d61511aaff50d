#pragma once

// Shared between the platform layer's own files only; engine code never includes this.
struct SDL_Window;

namespace platform {
class Window;
// The SDL window behind a platform window.
SDL_Window* SdlWindowOf(const Window& window);
}  // namespace platform
