/*
 * Converts a page image into a wx image as packed RGB, three bytes per pixel. 24-bit rows are
 * copied, 8-bit values are repeated into all three channels, and any other depth is read as 1 bit
 * per pixel, most significant bit first, with a set bit drawn black (0) and a clear bit white
 * (255). A failed allocation yields an empty image.
 */
#include "scanner/ui/page_image_bitmap.h"

#include <cstdlib>
#include <cstring>

namespace imbrel {

wxImage ToWxImage(const PageImage& image) {
    if (image.IsEmpty()) return wxImage();
    const int w = image.Width(), h = image.Height(), bpp = image.BitsPerPixel();
    auto* rgb = static_cast<unsigned char*>(std::malloc(size_t(w) * h * 3));
    if (!rgb) return wxImage();
    for (int y = 0; y < h; ++y) {
        std::vector<uint8_t> row = image.PackedRow(y);
        unsigned char* out = rgb + size_t(y) * w * 3;
        for (int x = 0; x < w; ++x) {
            if (bpp == 24) {
                std::memcpy(out + 3 * x, row.data() + 3 * x, 3);
            } else {
                uint8_t v = bpp == 8 ? row[x] : ((row[x / 8] >> (7 - x % 8)) & 1) ? 0 : 255;
                out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = v;
            }
        }
    }
    // wxImage owns a malloc'd buffer handed to it this way and frees it itself.
    return wxImage(w, h, rgb);  // takes the buffer
}

}  // namespace imbrel
