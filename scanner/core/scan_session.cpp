/*
 * Converts page-size indexes into frame sides in 1/1440 inch, and those sides into pixels or
 * 16-bit fixed-point millimetres at a resolution. Both conversions round up, so the scanner never
 * delivers less than the chosen size.
 */
#include "scanner/core/scan_session.h"

#include <cstdint>

namespace imbrel {

void FrameOfSize(int sizeIndex, int* width, int* height) {
    switch (sizeIndex) {
        case 1: *width = 12240; *height = 20160; break;      // 8.5 x 14
        case 2: *width = 7200; *height = 4320; break;        // 5 x 3
        case 3: case 4: *width = 5040; *height = 2880; break; // 3.5 x 2
        default: *width = 12240; *height = 15840; break;     // 8.5 x 11
    }
}

int FramePixels(int twips, int dpi) {
    if (twips <= 0 || dpi <= 0) return 0;
    // Ceiling of twips × dpi / 1440 in 64-bit arithmetic. For example, 12240 at 150 dpi is exactly
    // 1275, and at 125 dpi 1062.5 rounds up to 1063.
    return static_cast<int>((static_cast<int64_t>(twips) * dpi + 1439) / 1440);
}

int FrameFixedMm(int twips, int dpi) {
    int pixels = FramePixels(twips, dpi);
    if (pixels == 0) return 0;
    // pixels / dpi inches = pixels * 25.4 / dpi mm; 16 fraction bits.
    int64_t numerator = static_cast<int64_t>(pixels) * 254 * 65536;
    int64_t denominator = static_cast<int64_t>(dpi) * 10;
    // Rounds the division up. For example, 1275 pixels at 150 dpi is 215.9 mm, so 14149222.4
    // becomes 14149223.
    return static_cast<int>((numerator + denominator - 1) / denominator);
}

}  // namespace imbrel
