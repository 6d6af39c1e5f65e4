// A canvas over the toolkit's device context: what the site hands OnDraw
// when the control is in a window (or being drawn into a bitmap).
#pragma once

#include <wx/dc.h>
#include <wx/image.h>

#include "platform/com/canvas.h"

namespace orvo::com {

wxColour ToWxColour(Colour colour);
wxImage ToWxImage(const Bitmap& bitmap);

class WxCanvas : public Canvas {
public:
    explicit WxCanvas(wxDC& dc);

    void FillRect(const Rect& bounds, const std::string& brush) override;
    void Ellipse(const Rect& bounds) override;
    void Rectangle(const Rect& bounds) override;
    void SetPen(Colour colour, int width, PenStyle style) override;
    void SetBrush(std::optional<Colour> colour) override;
    void Line(Point from, Point to) override;
    void Polyline(const std::vector<Point>& points) override;
    void SetFont(const std::string& face, double points, bool bold) override;
    void SetTextColour(Colour colour) override;
    void Text(Point at, const std::string& text) override;
    Point TextExtent(const std::string& text) override;
    void DrawBitmap(const Bitmap& bitmap, const Rect& dest) override;

private:
    wxDC& dc_;
};

}  // namespace orvo::com
