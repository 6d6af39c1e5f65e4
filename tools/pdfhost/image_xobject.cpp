#include "tools/pdfhost/image_xobject.h"

#include "tools/pdfhost/viewer.h"

namespace pdfhost {

PvCosObj MakeImageXObject(PvCosDoc, const void*, int32_t length, const PvFixedRect*, const PvFixedRect*) {
    Viewer::Instance().Say("image xobject " + std::to_string(length) + " bytes");
    return {0xFFFFFFFFu, 0xFFFFFFFFu};
}

}  // namespace pdfhost
