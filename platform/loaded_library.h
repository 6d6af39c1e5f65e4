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
