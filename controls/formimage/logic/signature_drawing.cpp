/*
 * Draws the signature area onto a canvas and finds which pad icon lies under a point.
 * DrawSignatureArea reads the engine's pieces in a fixed order: the pad surface, the saved
 * picture, the ink surface with its strokes, and then the three icons, so the icons always paint
 * over the rest. PixelRect turns every twips box into pixels, and ink points are scaled separately
 * by kInkUnitsPerPixel. The icon numbers 1, 2 and 3 mean the same thing in DrawIcon and in IconAt.
 */
#include "controls/formimage/logic/signature_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "controls/formimage/logic/twips.h"
#include "platform/com/control.h"

namespace plenvo {

namespace com = orvo::com;

namespace {

void DrawInkStroke(com::Canvas& canvas, const InkStroke& stroke, com::Point origin) {
    std::vector<com::Point> points;
    for (const InkPoint& point : stroke) {
        // Each ink point is divided by kInkUnitsPerPixel, rounded to the nearest pixel, and then
        // offset by the surface's top-left corner.
        points.push_back({origin.x + static_cast<int>(std::lround(point.x / kInkUnitsPerPixel)),
                          origin.y + static_cast<int>(std::lround(point.y / kInkUnitsPerPixel))});
    }
    // A stroke of one point is a dot.
    if (points.size() == 1) canvas.Line(points[0], {points[0].x + 1, points[0].y});
    else if (points.size() > 1) canvas.Polyline(points);
}

// The form's three icons: a pen to start, a check to accept, a cross to cancel.
void DrawIcon(com::Canvas& canvas, int which, const com::Rect& r) {
    canvas.SetPen(com::Rgb(90, 90, 90), 1);
    canvas.SetBrush(com::Rgb(255, 255, 225));
    canvas.Rectangle(r);
    // The glyph sits 3 pixels inside the frame on every side, so a 20x20 icon draws its lines in a
    // 14x14 square.
    const int l = r.left + 3, t = r.top + 3, w = r.Width() - 6, h = r.Height() - 6;
    switch (which) {
        // Case 1 is the pen: a diagonal from bottom-left to top-right with a 3-pixel foot. Case 2
        // is the check: it runs from the left middle to a third of the way along the bottom, then
        // up to the top-right corner.
        case 1:
            canvas.SetPen(com::Rgb(0, 0, 160), 2);
            canvas.Line({l, t + h}, {l + w, t});
            canvas.Line({l, t + h}, {l + 3, t + h});
            break;
        case 2:
            canvas.SetPen(com::Rgb(0, 140, 0), 2);
            canvas.Line({l, t + h / 2}, {l + w / 3, t + h});
            canvas.Line({l + w / 3, t + h}, {l + w, t});
            break;
        // Any value other than 1 or 2, including 3, draws the cross.
        default:
            canvas.SetPen(com::Rgb(200, 0, 0), 2);
            canvas.Line({l, t}, {l + w, t + h});
            canvas.Line({l, t + h}, {l + w, t});
            break;
    }
}

// The icon box is held in twips and is converted like every other box.
com::Rect IconRect(const IconBox& icon) { return PixelRect(icon.left, icon.top, icon.width, icon.height); }

// The pad control paints its own surface in its place, as a child control
// draws in its container's window; a pad that cannot paint shows white.
void DrawPad(com::Canvas& canvas, const PadLink& pad, const com::Rect& place) {
    // A place with no area draws nothing at all, not even the white fill.
    if (place.Width() <= 0 || place.Height() <= 0) return;
    // Only a pad object that is a com::Control can paint itself; any other object, or none, is
    // shown as a white rectangle.
    if (auto* control = dynamic_cast<com::Control*>(pad.Object().get())) {
        control->OnDraw(canvas, place);
    } else {
        canvas.FillRect(place, "white");
    }
}

}  // namespace

// The left and right edges are each truncated on their own, so the pixel width is a difference of
// truncated edges and can be one more or one less than width divided by kTwipsPerPixel.
com::Rect PixelRect(int32_t left, int32_t top, int32_t width, int32_t height) {
    return {left / kTwipsPerPixel, top / kTwipsPerPixel, (left + width) / kTwipsPerPixel,
            (top + height) / kTwipsPerPixel};
}

// Each source pixel is a packed 32-bit value: bits 16 to 23 become the red byte, bits 8 to 15
// green, and bits 0 to 7 blue. The top byte is dropped, and rows are written back to back with no
// padding.
com::Bitmap ToCanvasBitmap(const Picture& image) {
    com::Bitmap bitmap;
    bitmap.width = image.Width();
    bitmap.height = image.Height();
    bitmap.rgb.resize(static_cast<size_t>(bitmap.width) * bitmap.height * 3);
    uint8_t* out = bitmap.rgb.data();
    for (int y = 0; y < bitmap.height; ++y) {
        const uint32_t* row = image.Row(y);
        for (int x = 0; x < bitmap.width; ++x) {
            *out++ = static_cast<uint8_t>(row[x] >> 16);
            *out++ = static_cast<uint8_t>(row[x] >> 8);
            *out++ = static_cast<uint8_t>(row[x]);
        }
    }
    return bitmap;
}

// Cancel is checked before start, so a point that lies in both areas answers 3.
int IconAt(const PadCapture& capture, int32_t x, int32_t y) {
    if (capture.AcceptIcon().Contains(x, y)) return 2;
    if (capture.CancelIcon().Contains(x, y)) return 3;
    if (capture.PadIcon().Contains(x, y)) return 1;
    return 0;
}

void DrawSignatureArea(com::Canvas& canvas, const SignatureEngine& engine) {
    if (engine.Capture().PadShown()) {
        const PadLink& pad = engine.Pad();
        DrawPad(canvas, pad, PixelRect(pad.left, pad.top, pad.width, pad.height));
    }
    if (engine.Texts().Visible()) {
        const SignatureTexts::Box& box = engine.Texts().SignatureBox();
        const com::Bitmap bitmap = ToCanvasBitmap(engine.Texts().SignaturePicture().Image());
        if (bitmap.Valid()) {
            // Only the box's corner is used; the picture is drawn at its own size, without
            // scaling.
            const com::Rect at = PixelRect(box.left, box.top, 0, 0);
            canvas.DrawBitmap(bitmap, {at.left, at.top, at.left + bitmap.width, at.top + bitmap.height});
        }
    }
    if (engine.Ink().Visible()) {
        const InkSurface& ink = engine.Ink().Surface();
        const com::Rect rect = PixelRect(ink.left, ink.top, ink.width, ink.height);
        if (rect.Width() > 0 && rect.Height() > 0) {
            char back[8];
            // The low 24 bits are printed as "#rrggbb", for example 0xFFFFFF becomes "#ffffff"; 8
            // bytes hold the 7 characters and the terminator.
            std::snprintf(back, sizeof back, "#%06x", static_cast<unsigned>(ink.backColour & 0xFFFFFF));
            canvas.FillRect(rect, back);
            // The pen width in ink units is scaled to pixels, and is never thinner than 1 pixel.
            canvas.SetPen(com::Rgb(0, 0, 0),
                          std::max(1, static_cast<int>(std::lround(ink.penWidth / kInkUnitsPerPixel))));
            for (const InkStroke& stroke : ink.ink.Strokes()) DrawInkStroke(canvas, stroke, {rect.left, rect.top});
            // The stroke still being drawn is painted after the finished ones.
            if (ink.CurrentStroke()) DrawInkStroke(canvas, *ink.CurrentStroke(), {rect.left, rect.top});
        }
    }
    const PadCapture& capture = engine.Capture();
    if (capture.PadIcon().visible) DrawIcon(canvas, 1, IconRect(capture.PadIcon()));
    if (capture.AcceptIcon().visible) DrawIcon(canvas, 2, IconRect(capture.AcceptIcon()));
    if (capture.CancelIcon().visible) DrawIcon(canvas, 3, IconRect(capture.CancelIcon()));
}

}  // namespace plenvo
