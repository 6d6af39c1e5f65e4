/*
 * Turns a pad image from the viewer into an 8-bit grayscale image XObject in the open document.
 * The bytes are checked as a binary PGM, the pixels become an unfiltered stream's data, and the
 * document hands back the viewer's handle for the new object. Both rectangles are ignored.
 */
#include "tools/pdfhost/image_xobject.h"

#include <sstream>

#include <qpdf/QPDFObjectHandle.hh>

#include "tools/pdfhost/viewer.h"

namespace pdfhost {
namespace {

// A binary PGM ("P5 width height 255", then the rows): the pad's image format 2.
bool ParsePgm(const std::string& bytes, int* width, int* height, std::string* pixels) {
    std::istringstream in(bytes);
    std::string magic;
    int maxValue = 0;
    // Only a maximum value of 255 is accepted, so each pixel is one byte.
    if (!(in >> magic >> *width >> *height >> maxValue) || magic != "P5" || maxValue != 255) return false;
    // The 20000 bound keeps an image at most 400,000,000 pixels.
    if (*width <= 0 || *height <= 0 || *width > 20000 || *height > 20000) return false;
    // Skips the single whitespace byte after the header, where the pixel rows begin.
    in.get();
    const size_t size = static_cast<size_t>(*width) * static_cast<size_t>(*height);
    const auto at = static_cast<size_t>(in.tellg());
    // The data must be exactly width*height bytes; e.g. a 3x2 image needs 6, and trailing bytes
    // are refused.
    if (bytes.size() - at != size) return false;
    *pixels = bytes.substr(at);
    return true;
}

}  // namespace

PvCosObj MakeImageXObject(PvCosDoc doc, const void* bytes, int32_t length, const PvFixedRect*, const PvFixedRect*) {
    Viewer& viewer = Viewer::Instance();
    Document* open = viewer.Doc();
    // Returned on every refusal.
    const PvCosObj none{0xFFFFFFFFu, 0xFFFFFFFFu};
    // Only the document open in this viewer is accepted.
    if (!open || doc != open->CosHandle() || !bytes || length <= 0) {
        viewer.Say("image xobject refused");
        return none;
    }
    int width = 0, height = 0;
    std::string pixels;
    if (!ParsePgm(std::string(static_cast<const char*>(bytes), static_cast<size_t>(length)), &width, &height,
                  &pixels)) {
        viewer.Say("image xobject: not an image of format 2");
        return none;
    }
    // No /Filter is set, so the raw pixel bytes are the stream's content as stored.
    QPDFObjectHandle image = QPDFObjectHandle::newStream(&open->Pdf(), pixels);
    QPDFObjectHandle dict = image.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(height));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    viewer.Say("image xobject " + std::to_string(width) + "x" + std::to_string(height));
    return open->Hand(image);
}

}  // namespace pdfhost
