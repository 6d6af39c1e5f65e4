// The view's window: a scrolled canvas on a gray ground that paints through
// the view, scrolls with the arrow keys and lets the user draw, move and
// resize the selection with the rectangle tracker, autoscrolling while an
// edge is dragged past the window's edge.
#pragma once

#include <wx/scrolwin.h>
#include <wx/timer.h>

#include "scanner/core/rect_tracker.h"

namespace imbrel {

class CImbrelViewModel;

// The view a canvas shows: its model, its drawing and its scroll sizes
// (the main frame's view, or the view of the in-place frame).
class PageViewHost {
public:
    virtual ~PageViewHost() = default;
    virtual CImbrelViewModel* Model() = 0;
    virtual void OnDraw(wxDC* dc) = 0;
    virtual void UpdateScrollSizes() = 0;
};

class PageCanvas : public wxScrolledWindow {
public:
    PageCanvas(wxWindow* parent, PageViewHost* view);

    // 1 while the mouse drags the selection.
    bool Tracking() const { return tracking_; }
    void StopAutoscroll();

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnKey(wxKeyEvent& event);
    bool SendPageKey(int key);
    void OnAutoscroll(wxTimerEvent& event);
    void AdjustRect();
    void EndTracking(bool cancelled);
    void FollowScroll();
    wxPoint ScrollPosition() const;

    PageViewHost* view_;
    RectTracker tracker_;
    bool tracking_ = false;
    bool rubberBand_ = false;
    wxTimer autoscroll_;
    int autoscrollBits_ = 0;
    wxPoint trackedScroll_;  // the scroll position the tracker's rectangle is placed for
};

// The view's drawing: the display image at its scale, and the selection
// unless the mouse is dragging it. `dc` is scrolled.
void DrawPageView(wxDC& dc, CImbrelViewModel& model, bool tracking);
// The canvas scrolls over the display image at its scale.
void SetPageScrollSize(wxScrolledWindow& canvas, CImbrelViewModel& model);

// The tracker's look: a dotted line and its eight handles inside `rect`.
void DrawTracker(wxDC& dc, const PageRect& rect);

}  // namespace imbrel
