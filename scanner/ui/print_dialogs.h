// The Print and Print Setup dialogs: the scheduler's printers by name, the
// page range with "Selection", nothing else.
#pragma once

#include <wx/window.h>

#include <string>
#include <vector>

#include "platform/winapi/print/printers.h"
#include "scanner/output/print_choice.h"

namespace imbrel {

// Shows "Print" started from `choice`; true with the choice made on OK.
bool ShowPrintDialog(wxWindow* parent, const std::vector<orvo::print::Printer>& printers, PrintChoice* choice);

// Shows "Print Setup"; true with the chosen printer's name on OK.
bool ShowPrintSetupDialog(wxWindow* parent, const std::vector<orvo::print::Printer>& printers, std::string* printer);

}  // namespace imbrel
