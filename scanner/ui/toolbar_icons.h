// The 16 x 15 toolbar buttons of the main frame, drawn here so the
// program carries no image files.
#pragma once

#include <wx/bitmap.h>

namespace imbrel {

enum class ToolIcon { Scan, Save, Previous, Next, Reduce, Enlarge, Rotate, Crop, Adjust, Delete, Pdf, Print, About };

wxBitmap MakeToolIcon(ToolIcon icon);

}  // namespace imbrel
