/*
 * Fills a table of SANE entry points from the SANE shared library once, through TableOnce with
 * BindSane.
 */
#include "scanner/scan/sane_library.h"

#include "platform/helpers/loaded_library.h"

namespace imbrel {

namespace {

bool BindSane(void* so, SaneLibrary* sane) {
    using orvo::library::Bind;
    // The chain stops at the first name the library lacks, so the table is usable only when all
    // eleven were bound.
    return Bind(so, "sane_init", &sane->init) && Bind(so, "sane_exit", &sane->exit) &&
           Bind(so, "sane_get_devices", &sane->get_devices) && Bind(so, "sane_open", &sane->open) &&
           Bind(so, "sane_close", &sane->close) && Bind(so, "sane_get_option_descriptor", &sane->get_option_descriptor) &&
           Bind(so, "sane_control_option", &sane->control_option) && Bind(so, "sane_start", &sane->start) &&
           Bind(so, "sane_get_parameters", &sane->get_parameters) && Bind(so, "sane_read", &sane->read) &&
           Bind(so, "sane_cancel", &sane->cancel);
}

}  // namespace

const SaneLibrary* Sane() { return orvo::library::TableOnce<SaneLibrary>(ORVO_SANE_SONAME, BindSane); }

}  // namespace imbrel
