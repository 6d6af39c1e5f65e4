// What the capture control asks of a person when no script answers for
// them: a window to sign in. The control talks to it through this
// interface only, so its logic runs without a display.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tools/padcontrol/pad_ink.h"

namespace padcontrol {

// What the person drew, in the drawing area's pixels, and typed.
struct CaptureInput {
    Strokes strokes;
    int areaWidth = 0;
    int areaHeight = 0;
    std::string reason;
};

class CaptureView {
public:
    virtual ~CaptureView() = default;
    // Shows the window until Accept or Cancel; nothing when cancelled.
    virtual std::optional<CaptureInput> Capture(const std::string& fieldName) = 0;
};

// Makes the view, or nothing when no window can be shown (no display).
using CaptureViewFactory = std::function<std::unique_ptr<CaptureView>()>;

// Strokes from an area of `width` x `height` pixels scaled onto the pad's
// capture area; points outside the area are held at its edge.
Strokes ToPadUnits(const Strokes& strokes, int width, int height);

}  // namespace padcontrol
