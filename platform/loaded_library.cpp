/*
 * Loads a library, resolving every symbol at once, without sharing its symbols with later loads.
 */
#include "platform/loaded_library.h"

namespace orvo::library {

void* Open(const char* soname) { return ::dlopen(soname, RTLD_NOW | RTLD_LOCAL); }

}  // namespace orvo::library
