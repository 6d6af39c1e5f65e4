// Pages on paper: the printing branch of the view's drawing, for one job.
#pragma once

#include "platform/print/print_job.h"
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

// Draws one shown page as printed: nothing without an image; a blank page
// when only the selection is printed and the page has none; otherwise the
// page at its display scale (or its selection, taken as image pixels) at
// the top-left corner of the printable area.
void DrawPrintedPage(cairo_t* cr, const ShownPage& page, bool selectionOnly, const PrintMapping& mapping);

// Every page of the source into the job, one printed page each.
void PrintPages(orvo::print::PrintJob& job, PageSource& source, bool selectionOnly, int screenWidth);

}  // namespace imbrel
