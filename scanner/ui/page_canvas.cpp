/*
 * Draws a page view and runs the selection tracker on a scrolled canvas. A left click starts
 * tracking: either a rubber band, or a move or resize of the model's selection after it is shifted
 * into window pixels. Motion drags the tracker and arms the autoscroll timer while an edge is past
 * the window; each tick scrolls and shifts the tracker by the distance actually scrolled. Button
 * release, capture loss or Escape end the drag and write the rectangle back through
 * SetSelectionFromDrag together with the scroll offset. The free functions do the painting for
 * whatever PageViewHost owns the canvas.
 */
#include "scanner/ui/page_canvas.h"

#include <wx/dcclient.h>
#include <wx/utils.h>

#include <algorithm>

#include "scanner/ui/command_ids.h"
#include "scanner/core/imbrel_app.h"
#include "scanner/core/view_model.h"
#include "scanner/ui/page_image_bitmap.h"

namespace imbrel {

namespace {

// Arrow, and any value not listed, falls through to the plain arrow cursor.
wxStockCursor StockCursor(TrackerCursor cursor) {
    switch (cursor) {
        case TrackerCursor::SizeNWSE: return wxCURSOR_SIZENWSE;
        case TrackerCursor::SizeNESW: return wxCURSOR_SIZENESW;
        case TrackerCursor::SizeNS: return wxCURSOR_SIZENS;
        case TrackerCursor::SizeWE: return wxCURSOR_SIZEWE;
        case TrackerCursor::SizeAll: return wxCURSOR_SIZING;
        case TrackerCursor::Arrow: break;
    }
    return wxCURSOR_ARROW;
}

}  // namespace

void DrawTracker(wxDC& dc, const PageRect& rect) {
    RectTracker shape;
    shape.rect = rect;
    // No handles means the rectangle has no area yet.
    if (shape.HandleCount() == 0) {
        // A rubber band that is still a line or a point.
        dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
        dc.DrawLine(rect.left, rect.top, rect.right, rect.bottom);
        return;
    }
    // A rectangle dragged up or left is inverted, so it is normalised: left 50 and right 10 draw
    // at x 10 with width 40.
    const int left = std::min(rect.left, rect.right), top = std::min(rect.top, rect.bottom);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
    dc.DrawRectangle(left, top, std::abs(rect.Width()), std::abs(rect.Height()));
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    // Walks the enum from TopLeft to Left, so the eight handle values must lie contiguously in
    // that order.
    for (int h = static_cast<int>(TrackerHit::TopLeft); h <= static_cast<int>(TrackerHit::Left); ++h) {
        PageRect r = shape.HandleRect(static_cast<TrackerHit>(h));
        dc.DrawRectangle(r.left, r.top, r.Width(), r.Height());
    }
}

void DrawPageView(wxDC& dc, CImbrelViewModel& model, bool tracking) {
    const PageImage& page = model.DisplayImage();
    if (page.IsEmpty()) return;
    WriteTrace("CImbrelView::OnDraw - drawing the bitmap");
    WriteTrace("CImbrelView::OnDraw - rending image to handle control");
    wxImage image = ToWxImage(page);
    const int scale = model.Scale();
    // Scale is a percentage: a 1000x800 page at 50 draws at 500x400, and max(1, ...) keeps a tiny
    // page from shrinking to zero.
    if (scale != 100)
        image.Rescale(std::max(1, image.GetWidth() * scale / 100), std::max(1, image.GetHeight() * scale / 100));
    dc.DrawBitmap(wxBitmap(image), 0, 0);
    // While the mouse drags, OnPaint draws the live rectangle itself, so the stored selection is
    // not drawn twice.
    if (!model.selection.IsEmpty() && !tracking) DrawTracker(dc, model.selection);
}

void SetPageScrollSize(wxScrolledWindow& canvas, CImbrelViewModel& model) {
    const PageImage& image = model.DisplayImage();
    const int scale = model.Scale();
    // Uses the same percentage as DrawPageView, so the scroll range matches the drawn bitmap.
    if (image.IsEmpty())
        canvas.SetVirtualSize(0, 0);
    else
        canvas.SetVirtualSize(image.Width() * scale / 100, image.Height() * scale / 100);
}

PageCanvas::PageCanvas(wxWindow* parent, PageViewHost* view)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL | wxWANTS_CHARS),
      view_(view), autoscroll_(this) {
    SetBackgroundColour(wxColour(128, 128, 128));
    // A rate of 1 makes scroll units pixels, so Scroll and ScrollPosition both work in pixels.
    SetScrollRate(1, 1);
    // Page Up/Down, Home and End are the document's page keys, and the arrows
    // scroll by 10 pixels here: the window's own keyboard scrolling would eat them.
    DisableKeyboardScrolling();
    Bind(wxEVT_PAINT, &PageCanvas::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &PageCanvas::OnLeftDown, this);
    Bind(wxEVT_MOTION, &PageCanvas::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &PageCanvas::OnLeftUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &PageCanvas::OnCaptureLost, this);
    Bind(wxEVT_KEY_DOWN, &PageCanvas::OnKey, this);
    Bind(wxEVT_TIMER, &PageCanvas::OnAutoscroll, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        // A new client size changes how far the canvas can scroll, so the host recomputes its
        // scroll sizes; Skip keeps default handling.
        view_->UpdateScrollSizes();
    });
}

wxPoint PageCanvas::ScrollPosition() const {
    int x = 0, y = 0;
    // The logical position of the window's top-left corner is the scroll offset in pixels.
    CalcUnscrolledPosition(0, 0, &x, &y);
    return {x, y};
}

void PageCanvas::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    // Shifts the origin by the scroll offset, so the host draws in page coordinates.
    DoPrepareDC(dc);
    view_->OnDraw(&dc);
    if (tracking_) {
        // The dragged rectangle is in window pixels; the context is scrolled.
        const wxPoint s = ScrollPosition();
        PageRect r = tracker_.rect;
        DrawTracker(dc, {r.left + s.x, r.top + s.y, r.right + s.x, r.bottom + s.y});
    }
}

void PageCanvas::OnLeftDown(wxMouseEvent& e) {
    CImbrelViewModel* model = view_->Model();
    if (!model || model->DisplayImage().IsEmpty()) {
        wxBell();
        return;
    }
    SetFocus();
    const wxPoint s = ScrollPosition();
    const PageRect& sel = model->selection;
    // The selection is stored in scrolled coordinates; the tracker works in window pixels: left
    // 300 at scroll x 100 becomes 200.
    tracker_.rect = {sel.left - s.x, sel.top - s.y, sel.right - s.x, sel.bottom - s.y};
    TrackerHit hit = tracker_.HitTest(e.GetX(), e.GetY());
    // A click off the selection and its handles empties the rectangle, which makes this press
    // start a new rubber band.
    if (hit == TrackerHit::Nothing) tracker_.rect = {};
    tracking_ = true;
    // Recorded so FollowScroll can later shift the rectangle by however far the canvas scrolls
    // during the drag.
    trackedScroll_ = s;
    rubberBand_ = tracker_.rect.IsEmpty();
    if (rubberBand_)
        tracker_.BeginRubberBand(e.GetX(), e.GetY());
    else
        tracker_.BeginDrag(hit, e.GetX(), e.GetY());
    // Capture keeps motion and release coming when the pointer leaves the window, which
    // autoscrolling needs.
    if (!HasCapture()) CaptureMouse();
    Refresh();
}

void PageCanvas::OnMotion(wxMouseEvent& e) {
    // Without a drag, only the cursor changes to match the part of the selection under the
    // pointer; with no model the shape keeps its default rectangle.
    if (!tracking_) {
        CImbrelViewModel* model = view_->Model();
        RectTracker shape;
        if (model) {
            const wxPoint s = ScrollPosition();
            const PageRect& sel = model->selection;
            shape.rect = {sel.left - s.x, sel.top - s.y, sel.right - s.x, sel.bottom - s.y};
        }
        SetCursor(wxCursor(StockCursor(CursorForHit(shape.HitTest(e.GetX(), e.GetY())))));
        return;
    }
    // Only a change of the rectangle counts: repeated reports of the same
    // position must not restart the autoscroll timer before it ticks.
    const PageRect before = tracker_.rect;
    tracker_.DragTo(e.GetX(), e.GetY());
    if (tracker_.rect == before) return;
    AdjustRect();
    Refresh();
}

void PageCanvas::AdjustRect() {
    // The timer is restarted each time with the new directions; when no edge is past the window
    // the bits are 0 and it stays stopped.
    StopAutoscroll();
    const wxSize client = GetClientSize();
    autoscrollBits_ = AutoscrollDirections(tracker_.Dragged(), tracker_.rect, client.x, client.y);
    if (autoscrollBits_) autoscroll_.Start(kAutoscrollMs);
}

void PageCanvas::StopAutoscroll() {
    autoscroll_.Stop();
    autoscrollBits_ = 0;
}

void PageCanvas::OnAutoscroll(wxTimerEvent&) {
    if (!tracking_ || !autoscrollBits_) return;
    // Any scroll the toolkit finished since the last tick is applied to the rectangle before the
    // next step is computed.
    FollowScroll();
    const wxPoint s = ScrollPosition();
    const wxSize virt = GetVirtualSize(), client = GetClientSize();
    // The scroll limits are virtual minus client size, so a move that would go past the end comes
    // back as no move.
    AutoscrollMove m = AutoscrollTick(autoscrollBits_, s.x, s.y, virt.x - client.x, virt.y - client.y);
    if (m.dx == 0 && m.dy == 0) return;
    Scroll(m.scrollX, m.scrollY);
    FollowScroll();
    Refresh();
    // Update paints at once, so the rectangle keeps up with each tick.
    Update();
}

void PageCanvas::FollowScroll() {
    // The toolkit may settle the position later or short of the range
    // computed here (scroll bars take room): the rectangle follows the
    // distance actually scrolled, whenever it shows.
    const wxPoint now = ScrollPosition();
    if (now == trackedScroll_) return;
    // For example, a scroll from x 100 to 130 moves the rectangle by 30 pixels in window
    // coordinates.
    tracker_.Scrolled(now.x - trackedScroll_.x, now.y - trackedScroll_.y);
    trackedScroll_ = now;
}

void PageCanvas::EndTracking(bool cancelled) {
    StopAutoscroll();
    // Capture is released even when no drag is active, so a stray capture is never left behind.
    if (HasCapture()) ReleaseMouse();
    if (!tracking_) return;
    FollowScroll();
    tracking_ = false;
    // A cancelled move or resize puts the selection back as it was; a cancelled rubber band goes
    // on below and empties it.
    if (cancelled && !rubberBand_) {
        tracker_.Cancel();
        Refresh();
        return;
    }
    tracker_.EndDrag();
    PageRect r = tracker_.rect;
    // A rubber band that yields nothing (or is cancelled) empties the selection.
    if (rubberBand_ && (cancelled || r.left == r.right || r.top == r.bottom)) r = {};
    const wxPoint s = ScrollPosition();
    // The rectangle is in window pixels, so the scroll offset is passed along for the model to
    // place it on the page.
    if (CImbrelViewModel* model = view_->Model()) model->SetSelectionFromDrag(r, s.x, s.y);
    Refresh();
}

void PageCanvas::OnLeftUp(wxMouseEvent& e) {
    if (!tracking_) return;
    // The release position counts as the last drag step before the drag ends.
    tracker_.DragTo(e.GetX(), e.GetY());
    EndTracking(false);
}

// Losing capture mid-drag counts as a cancel.
void PageCanvas::OnCaptureLost(wxMouseCaptureLostEvent&) { EndTracking(true); }

// Numpad variants map to the same commands. The update-UI event is sent first, so a disabled
// command is not run. The key is still reported as handled, so the canvas does not scroll with it.
bool PageCanvas::SendPageKey(int key) {
    // The page keys belong to the frame's key table; the toolkit's scrolled
    // window binds some of them itself, so they are handed on from here.
    int id = 0;
    switch (key) {
        case WXK_PAGEDOWN: case WXK_NUMPAD_PAGEDOWN: id = kIdNextPage; break;
        case WXK_PAGEUP: case WXK_NUMPAD_PAGEUP: id = kIdPrevPage; break;
        case WXK_HOME: case WXK_NUMPAD_HOME: id = kIdFirstPage; break;
        case WXK_END: case WXK_NUMPAD_END: id = kIdLastPage; break;
        default: return false;
    }
    wxWindow* frame = wxGetTopLevelParent(this);
    if (!frame) return false;
    wxUpdateUIEvent enabled(id);
    enabled.SetEventObject(frame);
    frame->ProcessWindowEvent(enabled);
    // The command runs when no handler set an enabled state, or when the state is enabled.
    if (!enabled.GetSetEnabled() || enabled.GetEnabled()) {
        wxCommandEvent command(wxEVT_MENU, id);
        command.SetEventObject(frame);
        frame->ProcessWindowEvent(command);
    }
    return true;
}

void PageCanvas::OnKey(wxKeyEvent& e) {
    // Escape cancels only during a drag; otherwise it falls through to default handling.
    if (tracking_ && e.GetKeyCode() == WXK_ESCAPE) {
        EndTracking(true);
        return;
    }
    if (SendPageKey(e.GetKeyCode())) return;
    wxPoint s = ScrollPosition();
    switch (e.GetKeyCode()) {
        // Up and Left stop at 0 here; any other key not handled above is skipped on.
        case WXK_UP: s.y = std::max(s.y - 10, 0); break;
        case WXK_DOWN: s.y += 10; break;
        case WXK_LEFT: s.x = std::max(s.x - 10, 0); break;
        case WXK_RIGHT: s.x += 10; break;
        default: e.Skip(); return;
    }
    Scroll(s.x, s.y);
}

}  // namespace imbrel
