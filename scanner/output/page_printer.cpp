#include "scanner/output/page_printer.h"

#include <algorithm>
#include <cmath>

namespace imbrel {

int PrintMapping::ToDevice(int logical) const {
    if (screenWidth <= 0) return logical;
    return static_cast<int>(std::llround(static_cast<double>(logical) * printableWidth / screenWidth));
}

namespace {

// The part x, y, w, h of the page's pixels as an image surface (clipped to
// the image); null when nothing is left.
cairo_surface_t* CopyRect(const ShownPage& page, int x, int y, int w, int h) {
    const int x0 = std::clamp(x, 0, page.width);
    const int y0 = std::clamp(y, 0, page.height);
    const int x1 = std::clamp(x + w, 0, page.width);
    const int y1 = std::clamp(y + h, 0, page.height);
    if (x1 <= x0 || y1 <= y0) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, x1 - x0, y1 - y0);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int row = y0; row < y1; ++row) {
        auto* out = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(row - y0) * stride);
        const uint32_t* in = page.pixels.data() + static_cast<size_t>(row) * page.width + x0;
        std::copy(in, in + (x1 - x0), out);
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

}  // namespace

void DrawPrintedPage(cairo_t* cr, const ShownPage& page, bool selectionOnly, const PrintMapping& mapping) {
    if (!page.HasImage()) return;
    if (selectionOnly && !page.HasSelection()) return;
    cairo_surface_t* image = nullptr;
    int targetWidth = 0;
    int targetHeight = 0;
    if (selectionOnly) {
        // The selection's numbers are taken as image pixels; what lies
        // beyond the image is left out rather than stretched.
        image = CopyRect(page, page.left, page.top, page.right - page.left, page.bottom - page.top);
        if (image) {
            targetWidth = cairo_image_surface_get_width(image);
            targetHeight = cairo_image_surface_get_height(image);
        }
    } else {
        image = CopyRect(page, 0, 0, page.width, page.height);
        targetWidth = page.width * page.scale / 100;
        targetHeight = page.height * page.scale / 100;
    }
    if (!image) return;
    orvo::print::PaintImage(cr, image, 0, 0, mapping.ToDevice(targetWidth), mapping.ToDevice(targetHeight));
    cairo_surface_destroy(image);
}

void PrintPages(orvo::print::PrintJob& job, PageSource& source, bool selectionOnly, int screenWidth) {
    const PrintMapping mapping{screenWidth, job.PrintableWidth()};
    const int count = source.PageCount();
    for (int i = 0; i < count; ++i) {
        cairo_t* cr = job.StartPage();
        if (!cr) return;
        ShownPage page;
        if (source.GetShownPage(i, &page)) DrawPrintedPage(cr, page, selectionOnly, mapping);
        job.EndPage();
    }
}

}  // namespace imbrel
