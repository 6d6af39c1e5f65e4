/*
 * Maps points between the LCD's signing window and the pad's unit area by integer proportional
 * scaling.
 */
#include "tools/padcontrol/pad_surface.h"

#include <algorithm>

namespace padcontrol {

Point LcdToPad(const SigWindow& window, Point lcd) {
    // Points outside the window are clamped to its edge; with the default 240 by 128 window, LCD
    // (239,127) maps to pad (1999,599).
    const int x = std::clamp(lcd.x - window.x, 0, window.width - 1);
    const int y = std::clamp(lcd.y - window.y, 0, window.height - 1);
    return {x * (kPadWidth - 1) / std::max(1, window.width - 1), y * (kPadHeight - 1) / std::max(1, window.height - 1)};
}

Point PadToLcd(const SigWindow& window, Point pad) {
    return {window.x + pad.x * (window.width - 1) / (kPadWidth - 1),
            window.y + pad.y * (window.height - 1) / (kPadHeight - 1)};
}

}  // namespace padcontrol
