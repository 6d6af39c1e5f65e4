// Dialog 100 "About Imbrel": the program icon, a version line and OK.
#pragma once

class wxWindow;

namespace imbrel {

void ShowAboutDialog(wxWindow* parent);

}  // namespace imbrel
