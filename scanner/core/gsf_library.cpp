/*
 * Fills a table of libgsf function pointers from the shared library named ORVO_GSF_SONAME and
 * serves it through Gsf(), with GsfName() giving the same name for messages; BindGsf is the binder
 * handed to the table loader.
 */
#include "scanner/core/gsf_library.h"

#include "platform/helpers/loaded_library.h"

namespace imbrel {

namespace {

bool BindGsf(void* so, GsfLibrary* gsf) {
    using orvo::library::Bind;
    // The && chain stops at the first symbol that cannot be bound and leaves the later entries
    // unset, so the result is false as soon as any one is missing.
    const bool bound =
        Bind(so, "gsf_init", &gsf->gsf_init) && Bind(so, "gsf_input_size", &gsf->gsf_input_size) &&
        Bind(so, "gsf_input_seek", &gsf->gsf_input_seek) && Bind(so, "gsf_input_read", &gsf->gsf_input_read) &&
        Bind(so, "gsf_input_stdio_new_FILE", &gsf->gsf_input_stdio_new_FILE) &&
        Bind(so, "gsf_infile_msole_new", &gsf->gsf_infile_msole_new) &&
        Bind(so, "gsf_infile_child_by_name", &gsf->gsf_infile_child_by_name) &&
        Bind(so, "gsf_output_stdio_new_FILE", &gsf->gsf_output_stdio_new_FILE) &&
        Bind(so, "gsf_outfile_msole_new", &gsf->gsf_outfile_msole_new) &&
        Bind(so, "gsf_outfile_new_child", &gsf->gsf_outfile_new_child) &&
        Bind(so, "gsf_output_write", &gsf->gsf_output_write) && Bind(so, "gsf_output_close", &gsf->gsf_output_close) &&
        Bind(so, "gsf_output_is_closed", &gsf->gsf_output_is_closed);
    // gsf_init runs only once all thirteen symbols are bound.
    if (bound) gsf->gsf_init();
    return bound;
}

}  // namespace

const GsfLibrary* Gsf() { return orvo::library::TableOnce<GsfLibrary>(ORVO_GSF_SONAME, BindGsf); }

const char* GsfName() { return ORVO_GSF_SONAME; }

}  // namespace imbrel
