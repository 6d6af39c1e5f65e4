#include "platform/helpers/loaded_library.h"

#include <cstdio>

namespace orvo::library {

void* Open(const char* soname) {
    void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    // The loader's reason names the library (not found, wrong class, a
    // missing dependency).
    if (!library) std::fprintf(stderr, "cannot load %s: %s\n", soname, ::dlerror());
    return library;
}

void ReportMissingEntry(const char* soname) {
    // Without the loader's error the bind failed for a reason it reported itself.
    if (const char* why = ::dlerror()) std::fprintf(stderr, "%s lacks an entry point: %s\n", soname, why);
}

}  // namespace orvo::library
