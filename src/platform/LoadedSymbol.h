#pragma once

// Entry points of libraries the process has already loaded (SDL loads the window system's
// own), found without loading anything new. Platform layer only.

namespace platform {

// The entry point, or null when none of the libraries is loaded or has the name.
void* LoadedSymbol(const char* const* libraries, const char* name);

// Null-ended lists of the names a library goes by.
extern const char* const kEglLibraries[];
extern const char* const kGlxLibraries[];
extern const char* const kX11Libraries[];

}  // namespace platform
