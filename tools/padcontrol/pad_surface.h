// What the pad shows a person when no script answers for it: its LCD as a
// small window, with the touch buttons the container added, the signing
// window and the ink. Touches and strokes go back to the pad through
// PadInput; the pad logic runs without a display.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include "tools/padcontrol/pad_ink.h"

namespace padcontrol {

struct HotSpot {
    int x = 0, y = 0, width = 0, height = 0;
};

struct SigWindow {
    int x = 0, y = 0, width = 240, height = 128;
};

// The pad as its surface sees it.
class PadInput {
public:
    virtual ~PadInput() = default;
    virtual void Touch(int x, int y) = 0;                // LCD pixels
    virtual void AddLcdStroke(const Stroke& stroke) = 0;  // LCD pixels
    virtual bool Capturing() const = 0;
    virtual const std::map<int, HotSpot>& HotSpots() const = 0;
    virtual SigWindow SignatureWindow() const = 0;
    // The ink so far, in LCD pixels of the signing window.
    virtual Strokes LcdInk() const = 0;
    // The host wrote its background picture (ACCEPT, CANCEL and the signing
    // line) to the LCD.
    virtual bool LcdBackground() const = 0;
};

class PadSurface {
public:
    virtual ~PadSurface() = default;
    // The pad's state changed: paint again.
    virtual void Refresh() = 0;
};

// The picture the form image control hosts the pad with draws under this
// handle (its LCD background); the stand-in draws that picture itself.
constexpr int kLcdBackgroundHandle = 30000;

// Makes the surface for a pad, or nothing when no window can be shown.
using PadSurfaceFactory = std::function<std::unique_ptr<PadSurface>(PadInput*)>;

// The LCD's size in pixels.
constexpr int kLcdWidth = 240;
constexpr int kLcdHeight = 128;

// Pad units from LCD pixels of the signing window and back.
Point LcdToPad(const SigWindow& window, Point lcd);
Point PadToLcd(const SigWindow& window, Point pad);

}  // namespace padcontrol
