// A page image as a wx image, for drawing.
#pragma once

#include <wx/image.h>

#include "scanner/image/page_image.h"

namespace imbrel {

wxImage ToWxImage(const PageImage& image);

}  // namespace imbrel
