// Libraries that only some runs need (scanning, printing, compound files,
// a type library's digest) are opened when a feature first asks for them,
// not at start: they and the many they pull in would otherwise be loaded,
// and relocated, before the first window. Each such library is a table of
// its entry points; the program calls through the table and treats a null
// table as the feature being unavailable. The library's name is the one
// the build found (cmake/Dependencies.cmake), never typed in the source.
#pragma once

#include <dlfcn.h>

namespace orvo::library {

// Opens the library by its versioned name; it stays loaded for the life of
// the process. Null when it cannot be loaded, after a line on standard
// error that names it and says why.
void* Open(const char* soname);

// The line on standard error for a library that lacks an entry point the
// program binds (the loader's last error names both); nothing when the
// loader has no error, for a bind that failed otherwise says why itself.
void ReportMissingEntry(const char* soname);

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
        if (!library) return nullptr;
        if (bind(library, &table)) return &table;
        ReportMissingEntry(soname);
        return nullptr;
    }();
    return loaded;
}

}  // namespace orvo::library
