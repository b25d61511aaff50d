/*
 * Finds an entry point by trying a null-ended list of library names in order; the first one
 * already loaded that exports the name wins.
 */
#include "platform/LoadedSymbol.h"

#include <dlfcn.h>

namespace platform {

void* LoadedSymbol(const char* const* libraries, const char* name) {
    for (const char* const* library = libraries; *library; ++library) {
        // RTLD_NOLOAD makes a library that isn't loaded fail here, but success adds a reference,
        // which dlclose gives back.
        void* handle = dlopen(*library, RTLD_LAZY | RTLD_NOLOAD);
        if (!handle) continue;
        void* symbol = dlsym(handle, name);
        dlclose(handle);  // still loaded: SDL holds it
        if (symbol) return symbol;
    }
    return nullptr;
}

const char* const kEglLibraries[] = {"libEGL.so.1", "libEGL.so", nullptr};
const char* const kGlxLibraries[] = {"libGL.so.1", "libGLX.so.0", "libGL.so", nullptr};
const char* const kX11Libraries[] = {"libX11.so.6", "libX11.so", nullptr};

}  // namespace platform
