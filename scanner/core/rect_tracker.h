// The selection's rectangle tracker without a window: where its handles
// are, which cursor each shows, how a drag moves or resizes the rectangle,
// and the autoscroll while an edge is dragged past the client area. All
// coordinates are window pixels.
#pragma once

#include "scanner/core/scanned_bitmap.h"

namespace imbrel {

// Hit codes in the order trackers number them.
enum class TrackerHit { Nothing = -1, TopLeft, TopRight, BottomRight, BottomLeft, Top, Right, Bottom, Left, Middle };

enum class TrackerCursor { Arrow, SizeNWSE, SizeNESW, SizeNS, SizeWE, SizeAll };

TrackerCursor CursorForHit(TrackerHit hit);

// Autoscroll direction bits of a drag.
constexpr int kScrollUp = 1, kScrollDown = 2, kScrollLeft = 4, kScrollRight = 8;
constexpr int kAutoscrollMs = 50;
constexpr int kAutoscrollStep = 10;

// The bits for the dragged handle whose (normalised) rectangle reaches the
// edge of a client area of the given size.
int AutoscrollDirections(TrackerHit dragged, PageRect rect, int clientWidth, int clientHeight);

// One autoscroll tick: for the bits 4, 8, 1, 2 in that order, 10 pixels
// within 0..max. `dx`/`dy` are what was actually scrolled.
struct AutoscrollMove {
    int scrollX = 0, scrollY = 0, dx = 0, dy = 0;
    bool operator==(const AutoscrollMove&) const = default;
};
AutoscrollMove AutoscrollTick(int bits, int scrollX, int scrollY, int maxScrollX, int maxScrollY);

class RectTracker {
public:
    static constexpr int kHandleSize = 7;

    PageRect rect;

    // The eight handles, drawn inside the rectangle (corners first, then
    // the edge middles, in hit-code order). Empty for an empty rectangle.
    int HandleCount() const { return rect.IsEmpty() ? 0 : 8; }
    PageRect HandleRect(TrackerHit handle) const;
    TrackerHit HitTest(int x, int y) const;

    // A drag of `hit` (a handle or Middle) from the window point x, y.
    void BeginDrag(TrackerHit hit, int x, int y);
    // A new rectangle from a point, its bottom-right corner following the mouse.
    void BeginRubberBand(int x, int y);
    void DragTo(int x, int y);
    // The view scrolled by dx, dy during the drag: the rectangle stays over
    // the same part of the image and the dragged edges move by the distance
    // scrolled (so they stay where the mouse holds them).
    void Scrolled(int dx, int dy);
    // Back to the rectangle the drag started with.
    void Cancel();

    bool Dragging() const { return dragged_ != TrackerHit::Nothing; }
    TrackerHit Dragged() const { return dragged_; }
    void EndDrag() { dragged_ = TrackerHit::Nothing; }

private:
    TrackerHit dragged_ = TrackerHit::Nothing;
    PageRect start_, original_;
    int fromX_ = 0, fromY_ = 0;
};

}  // namespace imbrel
