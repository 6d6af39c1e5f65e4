/*
 * Models a selection rectangle's tracker in window pixels without touching a window: handle
 * squares and hit tests come from the normalised rectangle, and a drag is state that BeginDrag or
 * BeginRubberBand sets and that DragTo, Scrolled and Cancel then use. DragTo always recomputes
 * from start_ and the mouse anchor, so calls never accumulate error. Scrolled keeps start_ and
 * original_ in step with the view, so later DragTo and Cancel calls still refer to the same part
 * of the image. AutoscrollDirections decides which ways to scroll, and AutoscrollTick turns those
 * bits into new scroll positions and the distance actually moved.
 */
#include "scanner/core/rect_tracker.h"

#include <algorithm>

#include "scanner/core/imbrel_app.h"

namespace imbrel {

namespace {

// Middle is absent from all four of these tests, so a whole-rectangle drag never asks for
// autoscroll and Scrolled moves none of its edges with the mouse.
bool MovesLeft(TrackerHit h) { return h == TrackerHit::TopLeft || h == TrackerHit::BottomLeft || h == TrackerHit::Left; }
bool MovesRight(TrackerHit h) {
    return h == TrackerHit::TopRight || h == TrackerHit::BottomRight || h == TrackerHit::Right;
}
bool MovesTop(TrackerHit h) { return h == TrackerHit::TopLeft || h == TrackerHit::TopRight || h == TrackerHit::Top; }
bool MovesBottom(TrackerHit h) {
    return h == TrackerHit::BottomRight || h == TrackerHit::BottomLeft || h == TrackerHit::Bottom;
}

// Puts the smaller value first on each axis, for example {50,10,20,30} becomes {20,10,50,30}, so
// width and height are never negative.
PageRect Normalised(PageRect r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

}  // namespace

// Opposite corners share a diagonal cursor; Nothing and any value not listed fall through to the
// arrow.
TrackerCursor CursorForHit(TrackerHit hit) {
    switch (hit) {
        case TrackerHit::TopLeft:
        case TrackerHit::BottomRight: return TrackerCursor::SizeNWSE;
        case TrackerHit::TopRight:
        case TrackerHit::BottomLeft: return TrackerCursor::SizeNESW;
        case TrackerHit::Top:
        case TrackerHit::Bottom: return TrackerCursor::SizeNS;
        case TrackerHit::Left:
        case TrackerHit::Right: return TrackerCursor::SizeWE;
        case TrackerHit::Middle: return TrackerCursor::SizeAll;
        case TrackerHit::Nothing: break;
    }
    return TrackerCursor::Arrow;
}

// Only edges the dragged handle moves are tested, against the normalised rectangle, so after a
// crossed resize the side tested is the one now on that side. For example, with a Right drag,
// r.right 640 and clientWidth 640, the result is kScrollRight; a left or top edge asks for scroll
// once it is at 0 or beyond.
int AutoscrollDirections(TrackerHit dragged, PageRect rect, int clientWidth, int clientHeight) {
    WriteTrace("CImbrelView::AdjustRect");
    const PageRect r = Normalised(rect);
    int bits = 0;
    if (MovesRight(dragged) && r.right >= clientWidth) bits |= kScrollRight;
    if (MovesLeft(dragged) && r.left < 1) bits |= kScrollLeft;
    if (MovesTop(dragged) && r.top < 1) bits |= kScrollUp;
    if (MovesBottom(dragged) && r.bottom >= clientHeight) bits |= kScrollDown;
    return bits;
}

// Each set bit moves its axis by kAutoscrollStep within 0..max, and a negative max counts as 0.
// For example, scrollX 95, maxScrollX 100 and the right bit give 100 with dx 5, while scrollX 4
// and the left bit give 0 with dx -4.
AutoscrollMove AutoscrollTick(int bits, int scrollX, int scrollY, int maxScrollX, int maxScrollY) {
    AutoscrollMove m{scrollX, scrollY, 0, 0};
    if (bits & kScrollLeft) m.scrollX = std::max(m.scrollX - kAutoscrollStep, 0);
    if (bits & kScrollRight) m.scrollX = std::min(m.scrollX + kAutoscrollStep, std::max(maxScrollX, 0));
    if (bits & kScrollUp) m.scrollY = std::max(m.scrollY - kAutoscrollStep, 0);
    if (bits & kScrollDown) m.scrollY = std::min(m.scrollY + kAutoscrollStep, std::max(maxScrollY, 0));
    // A position already beyond the range (the window grew) is not moved back.
    if ((bits & (kScrollLeft | kScrollRight)) == kScrollRight && m.scrollX < scrollX) m.scrollX = scrollX;
    if ((bits & (kScrollUp | kScrollDown)) == kScrollDown && m.scrollY < scrollY) m.scrollY = scrollY;
    // dx and dy report the distance actually scrolled, which can be less than a step or zero at
    // the ends of the range.
    m.dx = m.scrollX - scrollX;
    m.dy = m.scrollY - scrollY;
    return m;
}

// Handles are kHandleSize squares inside the rectangle, and the edge middles are centred with
// integer halving. For example, for {0,0,100,50} Top is {46,0,53,7} and Right is {93,21,100,28}.
// Middle and Nothing give a default PageRect.
PageRect RectTracker::HandleRect(TrackerHit handle) const {
    const PageRect r = Normalised(rect);
    const int s = kHandleSize;
    const int midX = r.left + (r.Width() - s) / 2, midY = r.top + (r.Height() - s) / 2;
    int x = r.left, y = r.top;
    switch (handle) {
        case TrackerHit::TopLeft: break;
        case TrackerHit::TopRight: x = r.right - s; break;
        case TrackerHit::BottomRight: x = r.right - s, y = r.bottom - s; break;
        case TrackerHit::BottomLeft: y = r.bottom - s; break;
        case TrackerHit::Top: x = midX; break;
        case TrackerHit::Right: x = r.right - s, y = midY; break;
        case TrackerHit::Bottom: x = midX, y = r.bottom - s; break;
        case TrackerHit::Left: y = midY; break;
        default: return {};
    }
    return {x, y, x + s, y + s};
}

TrackerHit RectTracker::HitTest(int x, int y) const {
    // An empty normalised rectangle has no handles and no inside, so nothing is hit.
    if (Normalised(rect).IsEmpty()) return TrackerHit::Nothing;
    // Half-open test: a point on the right or bottom coordinate is outside.
    auto inside = [x, y](const PageRect& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
    // Corners win over edge middles where a small rectangle makes them overlap.
    for (int h = static_cast<int>(TrackerHit::TopLeft); h <= static_cast<int>(TrackerHit::Left); ++h) {
        if (inside(HandleRect(static_cast<TrackerHit>(h)))) return static_cast<TrackerHit>(h);
    }
    return inside(Normalised(rect)) ? TrackerHit::Middle : TrackerHit::Nothing;
}

// Normalising first means start_ is a proper rectangle. start_ is the base DragTo offsets from,
// original_ is what Cancel restores, and the anchor x, y is the mouse position those offsets are
// measured from.
void RectTracker::BeginDrag(TrackerHit hit, int x, int y) {
    rect = Normalised(rect);
    start_ = original_ = rect;
    dragged_ = hit;
    fromX_ = x;
    fromY_ = y;
}

void RectTracker::BeginRubberBand(int x, int y) {
    // A zero-size rectangle at the point, dragged as its bottom-right corner; moving up or left
    // makes right < left or bottom < top until it is normalised.
    rect = {x, y, x, y};
    BeginDrag(TrackerHit::BottomRight, x, y);
}

void RectTracker::DragTo(int x, int y) {
    // The offset is taken from the anchor and applied to start_, not to the current rect. For
    // example, start_ {10,10,50,50} with a Left drag from (10,30), then DragTo(60,30), gives left
    // 60 past right 50.
    const int dx = x - fromX_, dy = y - fromY_;
    if (dragged_ == TrackerHit::Middle) {
        rect = {start_.left + dx, start_.top + dy, start_.right + dx, start_.bottom + dy};
        return;
    }
    // A resize may cross the opposite edge; the rectangle is normalised
    // when the drag ends.
    rect = start_;
    if (MovesLeft(dragged_)) rect.left += dx;
    if (MovesRight(dragged_)) rect.right += dx;
    if (MovesTop(dragged_)) rect.top += dy;
    if (MovesBottom(dragged_)) rect.bottom += dy;
}

void RectTracker::Scrolled(int dx, int dy) {
    // Outside a drag there is nothing to keep in place.
    if (!Dragging()) return;
    auto shift = [](PageRect& r, int x, int y) {
        r.left -= x, r.right -= x, r.top -= y, r.bottom -= y;
    };
    shift(rect, dx, dy);
    shift(start_, dx, dy);
    shift(original_, dx, dy);
    // The edges the mouse holds stay under it: their start moves with the
    // scroll, the rest of the rectangle against it.
    if (MovesLeft(dragged_)) start_.left += dx, rect.left += dx;
    if (MovesRight(dragged_)) start_.right += dx, rect.right += dx;
    if (MovesTop(dragged_)) start_.top += dy, rect.top += dy;
    if (MovesBottom(dragged_)) start_.bottom += dy, rect.bottom += dy;
}

void RectTracker::Cancel() {
    // original_ has followed every scroll, so the restored rectangle sits over the same part of
    // the image the drag began on.
    if (!Dragging()) return;
    rect = original_;
    dragged_ = TrackerHit::Nothing;
}

}  // namespace imbrel
