// SANE's entry points, loaded from the library the first time a scan or the
// list of sources asks for them. The library and the backends it loads pull
// in many more (USB, network, imaging); a run that never scans loads none
// of them, and its window comes up without waiting for them.
#pragma once

#include <sane/sane.h>

namespace imbrel {

struct SaneLibrary {
    decltype(&::sane_init) init;
    decltype(&::sane_exit) exit;
    decltype(&::sane_get_devices) get_devices;
    decltype(&::sane_open) open;
    decltype(&::sane_close) close;
    decltype(&::sane_get_option_descriptor) get_option_descriptor;
    decltype(&::sane_control_option) control_option;
    decltype(&::sane_start) start;
    decltype(&::sane_get_parameters) get_parameters;
    decltype(&::sane_read) read;
    decltype(&::sane_cancel) cancel;
};

// The loaded library, loaded on the first call (from any thread); null when
// it cannot be loaded or lacks an entry point, which counts as no scanner.
const SaneLibrary* Sane();

}  // namespace imbrel
