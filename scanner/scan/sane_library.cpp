#include "scanner/scan/sane_library.h"

#include <dlfcn.h>

#include <atomic>

namespace imbrel {

namespace {

std::atomic<bool> g_loaded{false};

template <typename Function>
bool Bind(void* library, const char* name, Function* entry) {
    *entry = reinterpret_cast<Function>(::dlsym(library, name));
    return *entry != nullptr;
}

const SaneLibrary* Load() {
    // Kept for the life of the process: backends keep state in it.
    void* library = ::dlopen("libsane.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    g_loaded = true;
    static SaneLibrary sane;
    const bool bound = Bind(library, "sane_init", &sane.init) && Bind(library, "sane_exit", &sane.exit) &&
                       Bind(library, "sane_get_devices", &sane.get_devices) && Bind(library, "sane_open", &sane.open) &&
                       Bind(library, "sane_close", &sane.close) &&
                       Bind(library, "sane_get_option_descriptor", &sane.get_option_descriptor) &&
                       Bind(library, "sane_control_option", &sane.control_option) &&
                       Bind(library, "sane_start", &sane.start) &&
                       Bind(library, "sane_get_parameters", &sane.get_parameters) &&
                       Bind(library, "sane_read", &sane.read) && Bind(library, "sane_cancel", &sane.cancel);
    return bound ? &sane : nullptr;
}

}  // namespace

const SaneLibrary* Sane() {
    static const SaneLibrary* const loaded = Load();
    return loaded;
}

bool SaneLoaded() { return g_loaded; }

}  // namespace imbrel
