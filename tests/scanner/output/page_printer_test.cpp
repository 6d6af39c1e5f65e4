/*
 * Checks how shown pages are scaled for printing. PrintMapping turns screen pixels into printer
 * pixels in the ratio printable width over screen width, and DrawPrintedPage paints a page, or
 * only its selection, onto a cairo surface through such a mapping. Each drawing case paints onto
 * its own white canvas and probes single pixels for darkness.
 */
#include <gtest/gtest.h>

#include "output_fixtures.h"
#include "scanner/output/page_printer.h"

namespace {

using imbrel::ShownPage;
using imbrel::test::SolidPage;

// A white 600 x 600 RGB24 surface, large enough for every case; each case builds its own, so no
// drawing carries over.
struct Canvas {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 600, 600);
    cairo_t* cr = cairo_create(surface);
    Canvas() {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
    }
    ~Canvas() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    bool Dark(int x, int y) {
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        uint32_t pixel = *reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface) + x * 4);
        // In RGB24 the lowest byte of each native 32-bit pixel is blue; below 64 counts as dark,
        // and the fixture pages are black.
        return (pixel & 0xFF) < 64;
    }
};

TEST(PrintMapping, ScreenPixelsBecomePrintableWidthOverScreenWidth) {
    struct Case {
        int screen, printable, logical, device;
    };
    // Results round to nearest: 100 x 2400 / 1280 = 187.5 gives 188, 5 x 400 / 800 = 2.5 gives 3,
    // and 1700 x 2550 / 1024 = 4233.4 gives 4233.
    const Case cases[] = {
        {1280, 2400, 1280, 2400}, {1280, 2400, 100, 188}, {1280, 2400, 0, 0}, {1024, 2550, 1700, 4233}, {800, 400, 5, 3},
    };
    for (const Case& c : cases) {
        imbrel::PrintMapping mapping{c.screen, c.printable};
        EXPECT_EQ(mapping.ToDevice(c.logical), c.device) << c.screen << " " << c.printable << " " << c.logical;
    }
}

TEST(PrintedPage, DrawsAtDisplayScaleOrTheSelectionOrNothing) {
    struct Case {
        const char* name;
        ShownPage page;
        bool selectionOnly;
        int darkRight, darkBottom;  // 0: the page stays blank
    };
    ShownPage half = SolidPage(100, 50, 0, 50);
    ShownPage selected = SolidPage(100, 50, 0);
    selected.left = 10;
    selected.top = 10;
    selected.right = 40;
    selected.bottom = 30;
    ShownPage beyond = selected;
    beyond.right = 150;  // wider than the image: the part inside is printed
    const Case cases[] = {
        {"whole page", SolidPage(100, 50, 0), false, 200, 100},
        {"display scale 50", half, false, 100, 50},
        {"selection ignored when not asked", selected, false, 200, 100},
        {"selection only", selected, true, 60, 40},
        {"selection beyond the image", beyond, true, 180, 40},
        {"no selection: blank", SolidPage(100, 50, 0), true, 0, 0},
        {"no image: blank", ShownPage{}, false, 0, 0},
    };
    // Factor 2: the 100 x 50 page covers 200 x 100, at display scale 50 it covers 100 x 50, the 30
    // x 20 selection covers 60 x 40 from the corner, and beyond's selection is cut to 90 x 20,
    // giving 180 x 40.
    const imbrel::PrintMapping mapping{500, 1000};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas;
        imbrel::DrawPrintedPage(canvas.cr, c.page, c.selectionOnly, mapping);
        if (c.darkRight == 0) {
            EXPECT_FALSE(canvas.Dark(2, 2));
            EXPECT_FALSE(canvas.Dark(50, 20));
            continue;
        }
        EXPECT_TRUE(canvas.Dark(2, 2));
        // Dark just inside the far corner and light 3 pixels past each edge, which pins both the
        // size and the placement at the top left.
        EXPECT_TRUE(canvas.Dark(c.darkRight - 3, c.darkBottom - 3));
        EXPECT_FALSE(canvas.Dark(c.darkRight + 3, 2));
        EXPECT_FALSE(canvas.Dark(2, c.darkBottom + 3));
    }
}

}  // namespace
