// The pad selection dialog as a toolkit dialog: its rules are
// PadModelForm's; it answers the setting to write, or nothing on Cancel.
#pragma once

#include <optional>
#include <string>

class wxWindow;
class wxDialog;

namespace plenvo {

std::optional<std::string> ShowPadModelDialog(wxWindow* parent, const std::string& stored);

// The dialog without showing it modally (for screenshots); the caller owns it.
wxDialog* MakePadModelDialog(wxWindow* parent, const std::string& stored);

}  // namespace plenvo
