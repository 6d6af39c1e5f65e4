/*
 * Shows an ink surface in a panel and hands the surface every mouse event as button numbers and
 * pixel positions. The surface keeps the strokes. The panel's first size comes from the surface's
 * twips size, at least 1 x 1 pixel. A left press captures the mouse so a stroke continues outside
 * the window. Each mouse event repaints, and painting draws the surface's background colour, its
 * finished strokes, then the stroke in progress.
 */
#include "controls/formimage/ui/ink_window.h"

#include <wx/dcbuffer.h>

#include <cmath>

#include "controls/formimage/logic/twips.h"

namespace plenvo {

namespace {

// Points are held in ink units and rounded to the nearest pixel.
wxPoint ToPixels(const InkPoint& point) {
    return {static_cast<int>(std::lround(point.x / kInkUnitsPerPixel)),
            static_cast<int>(std::lround(point.y / kInkUnitsPerPixel))};
}

void DrawStroke(wxDC& dc, const InkStroke& stroke) {
    // A one-point stroke is drawn as a dot, and longer strokes as segments between neighbouring
    // points. An empty stroke draws nothing.
    if (stroke.size() == 1) dc.DrawPoint(ToPixels(stroke[0]));
    for (size_t i = 1; i < stroke.size(); ++i) dc.DrawLine(ToPixels(stroke[i - 1]), ToPixels(stroke[i]));
}

}  // namespace

InkWindow::InkWindow(wxWindow* parent, InkSurface* surface)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition,
              wxSize(std::max(1, surface->width / kTwipsPerPixel), std::max(1, surface->height / kTwipsPerPixel))),
      surface_(surface) {
    // wxAutoBufferedPaintDC in OnPaint needs this background style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetCursor(wxCursor(wxCURSOR_PENCIL));
    Bind(wxEVT_PAINT, &InkWindow::OnPaint, this);
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_MOTION,
                      wxEVT_LEFT_DCLICK, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW}) {
        Bind(type, &InkWindow::OnMouse, this);
    }
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        surface_->Resized();
        Refresh();
        event.Skip();
    });
    // wx expects a window that captures the mouse to handle lost capture, so this handler is empty
    // but needed.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
}

void InkWindow::OnMouse(wxMouseEvent& event) {
    const wxPoint at = event.GetPosition();
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN) {
        if (!HasCapture()) CaptureMouse();
        surface_->MouseDown(1, at.x, at.y);
    } else if (type == wxEVT_RIGHT_DOWN) {
        surface_->MouseDown(2, at.x, at.y);
    } else if (type == wxEVT_LEFT_UP) {
        if (HasCapture()) ReleaseMouse();
        surface_->MouseUp(1, at.x, at.y);
    } else if (type == wxEVT_RIGHT_UP) {
        surface_->MouseUp(2, at.x, at.y);
    } else if (type == wxEVT_MOTION) {
        // Motion counts only while the left button is held; plain hovering adds no points.
        if (event.LeftIsDown()) surface_->MouseMove(at.x, at.y);
    } else if (type == wxEVT_LEFT_DCLICK) {
        surface_->DoubleClick();
    } else if (type == wxEVT_ENTER_WINDOW) {
        surface_->MouseEnter();
    } else if (type == wxEVT_LEAVE_WINDOW) {
        // A drag that leaves the window while captured is not a leave.
        if (!HasCapture()) surface_->MouseLeave();
    }
    // Every mouse event repaints, including each motion.
    Refresh();
}

void InkWindow::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const uint32_t back = surface_->backColour;
    // backColour is read as 0xRRGGBB: bits 16 to 23 are red and the low byte is blue.
    dc.SetBackground(wxBrush(wxColour((back >> 16) & 0xFF, (back >> 8) & 0xFF, back & 0xFF)));
    dc.Clear();
    // Thin pens are clamped to at least one pixel so they stay visible.
    const int pen = std::max(1, static_cast<int>(std::lround(surface_->penWidth / kInkUnitsPerPixel)));
    dc.SetPen(wxPen(*wxBLACK, pen));
    for (const InkStroke& stroke : surface_->ink.Strokes()) DrawStroke(dc, stroke);
    if (surface_->CurrentStroke()) DrawStroke(dc, *surface_->CurrentStroke());
}

}  // namespace plenvo
