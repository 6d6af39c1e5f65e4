// Text between the system's byte strings (UTF-8) and the toolkit's strings.
#pragma once

#include <wx/string.h>

#include <string>

namespace orvo::ui {

// UTF-8 to the toolkit. Text that is not UTF-8 (a host's or a file's bytes)
// is taken as Latin-1, byte for byte, rather than lost.
wxString ToWx(const std::string& text);

// The toolkit's text as UTF-8.
std::string FromWx(const wxString& text);

}  // namespace orvo::ui
