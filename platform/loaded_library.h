// Libraries that only some runs need (scanning, printing, compound files)
// are loaded when first asked for, not at start: they and the many they
// pull in would otherwise be loaded, and relocated, before the first window.
#pragma once

#include <dlfcn.h>

namespace orvo::library {

// Opens the library by its versioned name; it stays loaded for the life of
// the process. Null when it cannot be loaded.
void* Open(const char* soname);

// Sets *entry to the library's function `name`; false when it has none.
template <typename Function>
bool Bind(void* library, const char* name, Function* entry) {
    *entry = reinterpret_cast<Function>(::dlsym(library, name));
    return *entry != nullptr;
}

// The entry point `name` of `library`; null when either is missing.
template <typename Function>
Function Entry(void* library, const char* name) {
    return library ? reinterpret_cast<Function>(::dlsym(library, name)) : nullptr;
}

// The table of a library's entry points, filled by `bind` the first time
// it is asked for (from any thread) and the same every time after; null
// when the library or one of its entry points is missing. One table type
// per library.
template <typename Table>
const Table* TableOnce(const char* soname, bool (*bind)(void* library, Table* table)) {
    static const Table* const loaded = [&]() -> const Table* {
        static Table table{};
        void* library = Open(soname);
        return library && bind(library, &table) ? &table : nullptr;
    }();
    return loaded;
}

}  // namespace orvo::library

// Defines `opener()`, which opens the library `soname` on its first call and
// gives the same handle (null when it cannot be loaded) every time after.
#define ORVO_LOADED_LIBRARY(opener, soname)                                     \
    namespace {                                                                 \
    void* opener() {                                                            \
        static void* const library = ::orvo::library::Open(soname);            \
        return library;                                                         \
    }                                                                           \
    }

// Defines the C function `name` with its header's signature (params, and
// the same names as args) so that a program calls it without being linked
// with its library: the call goes to the library that `opener()` opens,
// looked up once; `failed` is the result when the library or the function
// is missing.
#define ORVO_LOADED_FUNCTION(opener, type, name, params, args, failed)                        \
    extern "C" type name params {                                                             \
        static const auto entry = ::orvo::library::Entry<decltype(&::name)>(opener(), #name); \
        return entry ? entry args : failed;                                                   \
    }
#define ORVO_LOADED_VOID_FUNCTION(opener, name, params, args)                                 \
    extern "C" void name params {                                                             \
        static const auto entry = ::orvo::library::Entry<decltype(&::name)>(opener(), #name); \
        if (entry) entry args;                                                                \
    }
