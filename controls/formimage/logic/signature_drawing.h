// The signature area as a person sees it, drawn on any canvas: the pad's
// surface while the pad is shown, the saved signature picture, the ink
// surface with its strokes, and the pad icons (start, accept, cancel) in
// their places.
#pragma once

#include "controls/formimage/logic/picture.h"
#include "controls/formimage/logic/signature_engine.h"
#include "platform/com/canvas.h"

namespace plenvo {

// Which icon lies under a point of the control (twips); 0 none, 1 start,
// 2 accept, 3 cancel. The accept icon first: it lies apart, while start
// and cancel share a place.
int IconAt(const PadCapture& capture, int32_t x, int32_t y);

// A twips rectangle in pixels.
orvo::com::Rect PixelRect(int32_t left, int32_t top, int32_t width, int32_t height);

orvo::com::Bitmap ToCanvasBitmap(const Picture& picture);

void DrawSignatureArea(orvo::com::Canvas& canvas, const SignatureEngine& engine);

}  // namespace plenvo
