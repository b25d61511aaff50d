// Built in graphics' include context by the test fence.sdl_include_refused, which expects
// the compiler to refuse it: only platform is given SDL's include folder.
#include <SDL.h>

int FenceIncludeProbe() { return SDL_GetTicks() != 0; }
