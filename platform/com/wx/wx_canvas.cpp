/*
 * Implements the layer's Canvas drawing calls over a borrowed wxDC, turning colours, pen styles,
 * points and bitmaps into the toolkit's forms. The constructor sets a starting pen, brush, text
 * colour, transparent text background and a 10-point Arial font. SetPen, SetBrush, SetFont and
 * SetTextColour then change the device context's state, which later Ellipse, Rectangle, Line,
 * Polyline and Text calls draw with. FillRect draws with its own brush and puts the previous pen
 * and brush back afterwards.
 */
#include "platform/com/wx/wx_canvas.h"

#include <wx/bitmap.h>
#include <wx/font.h>

#include <cstring>

namespace orvo::com {

namespace {

// Solid, and any value outside the four named cases, falls through to a solid pen.
wxPenStyle ToWxPenStyle(PenStyle style) {
    switch (style) {
        case PenStyle::Dash: return wxPENSTYLE_SHORT_DASH;
        case PenStyle::Dot: return wxPENSTYLE_DOT;
        case PenStyle::None: return wxPENSTYLE_TRANSPARENT;
        case PenStyle::Solid: break;
    }
    return wxPENSTYLE_SOLID;
}

}  // namespace

wxColour ToWxColour(Colour colour) { return wxColour(RedOf(colour), GreenOf(colour), BlueOf(colour)); }

wxImage ToWxImage(const Bitmap& bitmap) {
    if (!bitmap.Valid()) return wxImage();
    // The third argument skips clearing the new image because the copy below overwrites it. The
    // copy takes rgb.size() as its byte count, so rgb must hold width times height times three
    // bytes.
    wxImage image(bitmap.width, bitmap.height, false);
    std::memcpy(image.GetData(), bitmap.rgb.data(), bitmap.rgb.size());
    return image;
}

WxCanvas::WxCanvas(wxDC& dc) : dc_(dc) {
    dc_.SetPen(*wxBLACK_PEN);
    dc_.SetBrush(*wxWHITE_BRUSH);
    dc_.SetTextForeground(*wxBLACK);
    dc_.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc_.SetFont(wxFont(wxFontInfo(10).FaceName("Arial")));
}

void WxCanvas::FillRect(const Rect& bounds, const std::string& brush) {
    Colour colour = 0;
    // A brush string that ParseColour rejects draws nothing.
    if (!ParseColour(brush, &colour)) return;
    // Pen and brush are saved so the caller's SetPen and SetBrush settings survive the fill. The
    // transparent pen keeps an outline off the filled area.
    const wxPen pen = dc_.GetPen();
    const wxBrush oldBrush = dc_.GetBrush();
    dc_.SetPen(*wxTRANSPARENT_PEN);
    dc_.SetBrush(wxBrush(ToWxColour(colour)));
    dc_.DrawRectangle(bounds.left, bounds.top, bounds.Width(), bounds.Height());
    dc_.SetPen(pen);
    dc_.SetBrush(oldBrush);
}

void WxCanvas::Ellipse(const Rect& bounds) { dc_.DrawEllipse(bounds.left, bounds.top, bounds.Width(), bounds.Height()); }

void WxCanvas::Rectangle(const Rect& bounds) {
    dc_.DrawRectangle(bounds.left, bounds.top, bounds.Width(), bounds.Height());
}

void WxCanvas::SetPen(Colour colour, int width, PenStyle style) {
    // Widths of zero or below are raised to 1, so width 0 still draws a one-pixel line.
    dc_.SetPen(wxPen(ToWxColour(colour), width < 1 ? 1 : width, ToWxPenStyle(style)));
}

void WxCanvas::SetBrush(std::optional<Colour> colour) {
    // No colour means a transparent brush, so Ellipse and Rectangle then draw outlines only.
    dc_.SetBrush(colour ? wxBrush(ToWxColour(*colour)) : *wxTRANSPARENT_BRUSH);
}

void WxCanvas::Line(Point from, Point to) { dc_.DrawLine(from.x, from.y, to.x, to.y); }

void WxCanvas::Polyline(const std::vector<Point>& points) {
    // DrawLines needs at least two points; with fewer, nothing is drawn.
    if (points.size() < 2) return;
    std::vector<wxPoint> wx;
    wx.reserve(points.size());
    for (Point p : points) wx.emplace_back(p.x, p.y);
    dc_.DrawLines(static_cast<int>(wx.size()), wx.data());
}

void WxCanvas::SetFont(const std::string& face, double points, bool bold) {
    // A size of zero or below falls back to 10 points, the same size the constructor sets.
    dc_.SetFont(wxFont(wxFontInfo(points > 0 ? points : 10).FaceName(wxString::FromUTF8(face)).Bold(bold)));
}

void WxCanvas::SetTextColour(Colour colour) { dc_.SetTextForeground(ToWxColour(colour)); }

void WxCanvas::Text(Point at, const std::string& text) { dc_.DrawText(wxString::FromUTF8(text), at.x, at.y); }

Point WxCanvas::TextExtent(const std::string& text) {
    wxSize size = dc_.GetTextExtent(wxString::FromUTF8(text));
    // The text's width and height come back in the Point's x and y.
    return Point{size.GetWidth(), size.GetHeight()};
}

void WxCanvas::DrawBitmap(const Bitmap& bitmap, const Rect& dest) {
    // An invalid bitmap, or an empty or inverted destination, draws nothing.
    if (!bitmap.Valid() || dest.Width() <= 0 || dest.Height() <= 0) return;
    wxImage image = ToWxImage(bitmap);
    // The image is scaled only when the sizes differ. For example, a 16x16 bitmap drawn into a
    // 32x32 rect is rescaled to 32x32 before drawing.
    if (image.GetWidth() != dest.Width() || image.GetHeight() != dest.Height()) {
        image.Rescale(dest.Width(), dest.Height(), wxIMAGE_QUALITY_NORMAL);
    }
    dc_.DrawBitmap(wxBitmap(image), dest.left, dest.top);
}

}  // namespace orvo::com
