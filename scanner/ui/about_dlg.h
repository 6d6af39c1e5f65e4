// Dialog 100 "About Imbrel": the program icon, a version line and OK. It is
// asked through the prompt seam, so an unattended run records it instead of
// waiting on a window nobody sees.
#pragma once

namespace imbrel {

// Supplies the About box's toolkit form to the prompt seam (once, where the
// program installs its toolkit presenters).
void SupplyAboutForm();
void ShowAbout();

}  // namespace imbrel
