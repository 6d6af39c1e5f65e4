/*
 * Checks RectTracker and the autoscroll helpers. Rectangles are {left, top, right, bottom}, with
 * right and bottom just past the last pixel. HitTest and HandleRect give the handle geometry, and
 * CursorForHit maps each hit to a cursor. BeginDrag, DragTo, Scrolled and Cancel move one edge,
 * corner or the whole rectangle relative to where the drag began. AutoscrollDirections decides
 * which ways to scroll from the dragged handle and the view size. AutoscrollTick turns those bits
 * into a clamped scroll step.
 */
#include <gtest/gtest.h>

#include "scanner/core/rect_tracker.h"

namespace imbrel {
namespace {

using H = TrackerHit;

// For {100,100,200,180}, x = 199 is still on the right handle and x = 200 misses. The same holds
// for y = 179 and y = 180. Points away from the edges, such as 120,139, hit Middle.
TEST(RectTracker, HandlesHitsAndCursors) {
    RectTracker t;
    t.rect = {100, 100, 200, 180};
    struct Case { int x, y; H hit; TrackerCursor cursor; };
    const Case cases[] = {
        {100, 100, H::TopLeft, TrackerCursor::SizeNWSE},    {199, 100, H::TopRight, TrackerCursor::SizeNESW},
        {199, 179, H::BottomRight, TrackerCursor::SizeNWSE}, {100, 179, H::BottomLeft, TrackerCursor::SizeNESW},
        {149, 100, H::Top, TrackerCursor::SizeNS},          {199, 139, H::Right, TrackerCursor::SizeWE},
        {149, 179, H::Bottom, TrackerCursor::SizeNS},       {100, 139, H::Left, TrackerCursor::SizeWE},
        {150, 120, H::Middle, TrackerCursor::SizeAll},      {120, 139, H::Middle, TrackerCursor::SizeAll},
        {200, 139, H::Nothing, TrackerCursor::Arrow},       {99, 100, H::Nothing, TrackerCursor::Arrow},
        {150, 180, H::Nothing, TrackerCursor::Arrow},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t.HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
        EXPECT_EQ(CursorForHit(t.HitTest(c.x, c.y)), c.cursor) << c.x << "," << c.y;
    }
    // Handles lie inside the rectangle.
    EXPECT_EQ(t.HandleRect(H::BottomRight), (PageRect{193, 173, 200, 180}));
    EXPECT_EQ(t.HandleRect(H::Top), (PageRect{146, 100, 153, 107}));
    // An empty rectangle has no handles and is hit nowhere.
    t.rect = {50, 50, 50, 90};
    EXPECT_EQ(t.HandleCount(), 0);
    EXPECT_EQ(t.HitTest(50, 50), H::Nothing);
}

// Each drag first overshoots by 5 and then settles, which shows that the result depends only on
// the final mouse point. Only the dragged edges move: Right from 199 to 250 adds 51, so 200
// becomes 251; Bottom ignores x. A Middle drag of +20,-10 moves all four sides. Cancel restores
// the starting rectangle and ends the drag.
TEST(RectTracker, DraggingMovesResizesAndCancels) {
    struct Case { H hit; int fromX, fromY, toX, toY; PageRect result; };
    const PageRect start{100, 100, 200, 180};
    const Case cases[] = {
        {H::Middle, 150, 140, 170, 130, {120, 90, 220, 170}},
        {H::Right, 199, 140, 250, 300, {100, 100, 251, 180}},
        {H::Bottom, 150, 179, 10, 200, {100, 100, 200, 201}},
        {H::TopLeft, 100, 100, 90, 95, {90, 95, 200, 180}},
        // Dragging a corner over the opposite one inverts the rectangle; the view normalises it.
        {H::TopLeft, 100, 100, 260, 230, {260, 230, 200, 180}},
        {H::BottomLeft, 100, 179, 120, 150, {120, 100, 200, 151}},
    };
    for (const Case& c : cases) {
        RectTracker t;
        t.rect = start;
        t.BeginDrag(c.hit, c.fromX, c.fromY);
        t.DragTo(c.toX + 5, c.toY + 5);
        t.DragTo(c.toX, c.toY);
        EXPECT_EQ(t.rect, c.result) << static_cast<int>(c.hit);
        t.Cancel();
        EXPECT_EQ(t.rect, start);
        EXPECT_FALSE(t.Dragging());
    }
    // A rubber band starts as a bottom-right drag from its anchor. Dragging up and left leaves the
    // rectangle inverted as {50,60,20,10}; it is not normalised.
    RectTracker band;
    band.BeginRubberBand(50, 60);
    EXPECT_EQ(band.Dragged(), H::BottomRight);
    band.DragTo(20, 10);
    EXPECT_EQ(band.rect, (PageRect{50, 60, 20, 10}));
}

// The view is 300 by 200. An edge scrolls once it reaches or passes the view's border: right = 300
// scrolls right, 299 does not, and left = 0 scrolls left while 1 does not. Only the dragged
// handle's edges count, so Right at 50 gives nothing. The Left case is normalised to left = -5
// before the test. Middle never scrolls.
TEST(RectTracker, AutoscrollDirectionsFollowTheDraggedHandle) {
    struct Case { H hit; PageRect rect; int bits; };
    const int w = 300, h = 200;
    const Case cases[] = {
        {H::BottomRight, {10, 10, 300, 150}, kScrollRight},
        {H::BottomRight, {10, 10, 299, 150}, 0},
        {H::BottomRight, {10, 10, 320, 200}, kScrollRight | kScrollDown},
        {H::TopLeft, {0, 0, 50, 50}, kScrollLeft | kScrollUp},
        {H::TopLeft, {1, 1, 50, 50}, 0},
        {H::Right, {0, 0, 50, 50}, 0},
        {H::Left, {120, 10, -5, 50}, kScrollLeft},  // normalised first
        {H::Top, {10, 0, 50, 250}, kScrollUp},
        {H::Bottom, {10, 10, 50, 200}, kScrollDown},
        {H::TopRight, {10, -3, 400, 50}, kScrollRight | kScrollUp},
        {H::BottomLeft, {-1, 10, 50, 250}, kScrollLeft | kScrollDown},
        {H::Middle, {-10, -10, 400, 300}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutoscrollDirections(c.hit, c.rect, w, h), c.bits) << static_cast<int>(c.hit) << " " << c.rect.right;
}

// The move is {new x, new y, dx, dy}. Each direction steps 10 pixels, clamped to 0..max: from 95
// right with max 100 gives 100 and dx 5, and at 100 nothing moves. Scrolling up from 0 gives no
// movement.
TEST(RectTracker, AutoscrollTicksScrollTenPixelsWithinTheRange) {
    struct Case { int bits, x, y; AutoscrollMove move; };
    const int maxX = 100, maxY = 50;
    const Case cases[] = {
        {kScrollRight, 0, 0, {10, 0, 10, 0}},
        {kScrollRight, 95, 0, {100, 0, 5, 0}},
        {kScrollRight, 100, 7, {100, 7, 0, 0}},
        {kScrollLeft, 5, 0, {0, 0, -5, 0}},
        {kScrollLeft | kScrollUp, 30, 30, {20, 20, -10, -10}},
        {kScrollDown | kScrollRight, 20, 30, {30, 40, 10, 10}},
        {kScrollDown, 0, 45, {0, 50, 0, 5}},
        {kScrollUp, 0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(AutoscrollTick(c.bits, c.x, c.y, maxX, maxY), c.move) << c.bits << " " << c.x;
}

// Scrolled shifts the fixed edges by the scroll, so left goes from 50 to 40 and later top from 50
// to 45. The dragged edge stays under the mouse: DragTo(299) still gives 300, and DragTo(309)
// gives 310. Cancel puts back the starting {50,50,100,100} moved by the total scroll of -10,-5,
// which is {40,45,90,95}.
TEST(RectTracker, ScrollingDuringADragKeepsTheRectangleOverTheImage) {
    RectTracker t;
    t.rect = {50, 50, 100, 100};
    t.BeginDrag(H::BottomRight, 99, 99);
    t.DragTo(299, 119);
    ASSERT_EQ(t.rect, (PageRect{50, 50, 300, 120}));
    // The view scrolled right by 10: the fixed edges move left with the
    // image, the dragged edge stays under the mouse.
    t.Scrolled(10, 0);
    EXPECT_EQ(t.rect, (PageRect{40, 50, 300, 120}));
    t.DragTo(299, 119);
    EXPECT_EQ(t.rect, (PageRect{40, 50, 300, 120}));
    t.DragTo(309, 119);
    EXPECT_EQ(t.rect, (PageRect{40, 50, 310, 120}));
    t.Scrolled(0, 5);
    EXPECT_EQ(t.rect, (PageRect{40, 45, 310, 120}));
    // Cancelling gives back the first rectangle where it now lies.
    t.Cancel();
    EXPECT_EQ(t.rect, (PageRect{40, 45, 90, 95}));
}

}  // namespace
}  // namespace imbrel
