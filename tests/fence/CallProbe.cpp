// Built as a library above platform by the test fence.system_calls_refused. These headers
// sit in /usr/include, so they compile here; the build must still refuse the calls.
#include <SDL2/SDL.h>
#include <epoxy/gl.h>

int FenceCallProbe() { return static_cast<int>(SDL_GetTicks() + glGetError()); }
