// The signature layer's image function: a pad image (format 2) becomes an
// image XObject in the open document.
#pragma once

#include "platform/pdfviewer/types.h"

namespace pdfhost {

PvCosObj MakeImageXObject(PvCosDoc doc, const void* bytes, int32_t length, const PvFixedRect* bbox,
                          const PvFixedRect* rect);

}  // namespace pdfhost
