// libgsf, loaded the first time a compound file is read or written: a new
// or flat document never needs it, nor the XML and Unicode libraries it
// pulls in.
#pragma once

#include <gsf/gsf.h>

namespace imbrel {

struct GsfLibrary {
    decltype(&::gsf_init) gsf_init;
    decltype(&::gsf_input_size) gsf_input_size;
    decltype(&::gsf_input_seek) gsf_input_seek;
    decltype(&::gsf_input_read) gsf_input_read;
    decltype(&::gsf_input_stdio_new_FILE) gsf_input_stdio_new_FILE;
    decltype(&::gsf_infile_msole_new) gsf_infile_msole_new;
    decltype(&::gsf_infile_child_by_name) gsf_infile_child_by_name;
    decltype(&::gsf_output_stdio_new_FILE) gsf_output_stdio_new_FILE;
    decltype(&::gsf_outfile_msole_new) gsf_outfile_msole_new;
    decltype(&::gsf_outfile_new_child) gsf_outfile_new_child;
    decltype(&::gsf_output_write) gsf_output_write;
    decltype(&::gsf_output_close) gsf_output_close;
    decltype(&::gsf_output_is_closed) gsf_output_is_closed;
};

// The loaded and initialised library (on the first call, from any thread);
// null when it cannot be loaded: compound files then cannot be read or
// written.
const GsfLibrary* Gsf();

// The library's name as the loader knows it, for messages.
const char* GsfName();

}  // namespace imbrel
