// The 16 x 15 toolbar buttons of the main frame, drawn here so the
// program carries no image files.
#pragma once

#include <wx/bitmap.h>

class wxToolBar;

namespace imbrel {

enum class ToolIcon { Scan, Save, Previous, Next, Reduce, Enlarge, Rotate, Crop, Adjust, Delete, Pdf, Print, About };

wxBitmap MakeToolIcon(ToolIcon icon);

// The program's 32 x 32 icon: a page on a scanner (the About dialog, the
// main frame).
wxBitmap ProgramIcon();

// The buttons of toolbar 128 (the main frame's) or 4 (in place) into `bar`,
// which is realized afterwards.
void AddProgramTools(wxToolBar* bar, int resource);

}  // namespace imbrel
