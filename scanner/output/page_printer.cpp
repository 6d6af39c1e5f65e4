/*
 * Turns one shown page, or its selection, into printer output. FindPrintedPart picks which image
 * pixels are printed and at what size, using PrintMapping to turn screen pixels into printer
 * pixels; DrawPrintedPage copies those pixels into a cairo surface and paints it; PrintPages walks
 * a page range, one job page per document page, counting pages whose image could not be had.
 */
#include "scanner/output/page_printer.h"

#include <algorithm>
#include <cmath>

namespace imbrel {

int PrintMapping::ToDevice(int logical) const {
    // A non-positive screen width leaves lengths unscaled rather than dividing by zero.
    if (screenWidth <= 0) return logical;
    // Computed in double before rounding: screen 1280, printable 4800, 640 screen pixels become
    // 2400 printer pixels.
    return static_cast<int>(std::llround(static_cast<double>(logical) * printableWidth / screenWidth));
}

namespace {

// The part's pixels as an image surface; null when it cannot be made.
cairo_surface_t* CopyPart(const ShownPage& page, const PrintedPart& part) {
    // RGB24 holds one 32-bit word a pixel with the top byte unused, the same layout as ShownPage's
    // 0x00RRGGBB, so rows copy word for word.
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, part.right - part.left, part.bottom - part.top);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // Direct writes to cairo's memory need a flush before and mark_dirty after.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Surface rows are addressed by stride, which may exceed width times 4; each source row starts
    // at row * page.width + part.left.
    for (int row = part.top; row < part.bottom; ++row) {
        auto* out = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(row - part.top) * stride);
        const uint32_t* in = page.pixels.data() + static_cast<size_t>(row) * page.width + part.left;
        std::copy(in, in + (part.right - part.left), out);
    }
    cairo_surface_mark_dirty(surface);
    // The caller owns the surface and must destroy it.
    return surface;
}

}  // namespace

bool FindPrintedPart(const ShownPage& page, bool selectionOnly, const PrintMapping& mapping, PrintedPart* part) {
    if (!page.HasImage() || (selectionOnly && !page.HasSelection())) return false;
    PrintedPart p;
    p.right = page.width;
    p.bottom = page.height;
    // The whole page is sized at the display scale: 1000 x 800 at 150 becomes 1500 x 1200 screen
    // pixels, integer division truncating.
    int targetWidth = page.width * page.scale / 100;
    int targetHeight = page.height * page.scale / 100;
    if (selectionOnly) {
        // The selection is cut to the image and printed one screen pixel per image pixel: left
        // -20, right 300 on a 200-wide image gives columns 0..199.
        p.left = std::clamp(page.left, 0, page.width);
        p.top = std::clamp(page.top, 0, page.height);
        p.right = std::clamp(page.right, 0, page.width);
        p.bottom = std::clamp(page.bottom, 0, page.height);
        targetWidth = p.right - p.left;
        targetHeight = p.bottom - p.top;
    }
    // A selection wholly outside the image clamps to nothing and prints nothing.
    if (p.right <= p.left || p.bottom <= p.top) return false;
    p.deviceWidth = mapping.ToDevice(targetWidth);
    p.deviceHeight = mapping.ToDevice(targetHeight);
    // A part that rounds to under one printer pixel is not printed; `part` is written only on
    // success.
    if (p.deviceWidth <= 0 || p.deviceHeight <= 0) return false;
    *part = p;
    return true;
}

void DrawPrintedPage(cairo_t* cr, const ShownPage& page, bool selectionOnly, const PrintMapping& mapping) {
    PrintedPart part;
    if (!FindPrintedPart(page, selectionOnly, mapping, &part)) return;
    // Nothing is drawn when no part is found or the surface cannot be made; the surface is
    // destroyed after being painted at device size.
    cairo_surface_t* image = CopyPart(page, part);
    if (!image) return;
    orvo::print::PaintImage(cr, image, 0, 0, part.deviceWidth, part.deviceHeight);
    cairo_surface_destroy(image);
}

int PrintPages(orvo::print::PrintJob& job, PageSource& source, bool selectionOnly, int screenWidth, int first,
                int last, const TraceFn& trace) {
    const PrintMapping mapping{screenWidth, job.PrintableWidth()};
    const int count = source.PageCount();
    // A negative or too large last means through the final page; with no pages last is -1 and the
    // loop does not run.
    if (last < 0 || last >= count) last = count - 1;
    int blank = 0;
    for (int i = std::max(first, 0); i <= last; ++i) {
        if (trace) trace("imbrelview -- OnPrint");
        cairo_t* cr = job.StartPage();
        // When a page cannot be started the run stops and that page and every later one count as
        // blank: blank 1, i 7, last 9 returns 4.
        if (!cr) return blank + last - i + 1;
        ShownPage page;
        PrintedPart part;
        if (source.GetShownPage(i, &page) && FindPrintedPart(page, selectionOnly, mapping, &part)) {
            if (trace) trace("CImbrelView::OnDraw - creating LBitmap -- leadtools bitmap object");
            DrawPrintedPage(cr, page, selectionOnly, mapping);
        }
        // A page is blank when the source reports an image but none was shown; every started page
        // is ended, even when nothing is drawn on it.
        if (!page.HasImage() && source.PageHasImage(i)) ++blank;
        job.EndPage();
    }
    return blank;
}

}  // namespace imbrel
