// Pages on paper: the printing branch of the view's drawing, for one job.
#pragma once

#include "platform/winapi/print/print_job.h"
#include "scanner/output/page_source.h"

namespace imbrel {

// One screen pixel becomes printableWidth / screenWidth printer pixels:
// the screen's width in pixels maps onto the printable width.
struct PrintMapping {
    int screenWidth = 1;     // window extent
    int printableWidth = 1;  // viewport extent, printer pixels
    // A length in screen pixels as printer pixels, rounded to the nearest.
    int ToDevice(int logical) const;
};

// What of a shown page is printed: the image pixels left..right-1 by
// top..bottom-1, drawn deviceWidth x deviceHeight printer pixels large at
// the printable area's origin. False when nothing is printed: no image, or
// only the selection is printed and the page has none. The selection's
// numbers are taken as image pixels; what lies beyond the image is left out
// rather than stretched.
struct PrintedPart {
    int left = 0, top = 0, right = 0, bottom = 0;
    int deviceWidth = 0, deviceHeight = 0;
};
bool FindPrintedPart(const ShownPage& page, bool selectionOnly, const PrintMapping& mapping, PrintedPart* part);

// Draws one shown page as printed: nothing without an image; a blank page
// when only the selection is printed and the page has none; otherwise the
// page at its display scale (or its selection, taken as image pixels) at
// the top-left corner of the printable area.
void DrawPrintedPage(cairo_t* cr, const ShownPage& page, bool selectionOnly, const PrintMapping& mapping);

// Pages first..last (0-based, both included, clipped to the source) into
// the job, one printed page each; `trace` hears each page's OnPrint.
// Returns the number of pages whose image could not be had (left blank).
int PrintPages(orvo::print::PrintJob& job, PageSource& source, bool selectionOnly, int screenWidth, int first = 0,
                int last = -1, const TraceFn& trace = nullptr);

}  // namespace imbrel
