/*
 * Tests PagePrintout, the wxWidgets printout that draws shown pages. It maps screen pixels onto
 * the printable width and draws a page, or only its selection, at that size; after LayOutFor it
 * takes paper and printable area from the given printer. Pages are drawn into a memory bitmap
 * standing for a half-size preview and probed pixel by pixel, and the printer's paper is also
 * checked as the toolkit's print data.
 */
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>

#include <cstdlib>

#include "output_fixtures.h"
#include "scanner/output/ui/page_printout.h"
#include "support/wx_toolkit.h"

namespace {

using imbrel::ShownPage;
using imbrel::test::SolidPage;

// Registered as a gtest environment during static initialisation, so the toolkit is running before
// any test here.
[[maybe_unused]] ::testing::Environment* const g_environment = orvo::test::StartWxToolkit("printout_tests");

// A preview of the printout at half size: the page is 1000 x 1300 printer
// pixels, the drawing surface 500 x 650.
struct Preview {
    wxBitmap bitmap{500, 650, 24};
    wxMemoryDC dc{bitmap};
    Preview() {
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
    }
    // The bitmap is taken out of the DC to read its pixels and put back so later drawing still
    // lands on it; red below 64 counts as dark.
    bool Dark(int x, int y) {
        dc.SelectObject(wxNullBitmap);
        wxImage image = bitmap.ConvertToImage();
        dc.SelectObject(bitmap);
        return image.GetRed(x, y) < 64;
    }
};

TEST(PagePrintout, PagesAreDrawnAtTheMappedSizeOrLeftBlank) {
    imbrel::test::FileSource pages;
    ShownPage selected = SolidPage(100, 50, 0);
    selected.left = 10;
    selected.top = 10;
    selected.right = 40;
    selected.bottom = 30;
    pages.shown = {SolidPage(100, 50, 0), selected, SolidPage(100, 50, 0, 50)};
    struct Case {
        const char* name;
        int page;
        bool selectionOnly;
        int darkRight, darkBottom;  // in preview pixels; 0 = blank
    };
    // Screen 500 pixels wide onto a 1000-pixel printable width: factor 2,
    // then half size in the preview.
    const Case cases[] = {
        {"whole page", 1, false, 100, 50},
        {"selection", 2, true, 30, 20},
        {"no selection", 1, true, 0, 0},
        {"display scale 50", 3, false, 50, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> traces;
        imbrel::PagePrintout printout(pages, c.selectionOnly, 500, [&](const std::string& t) { traces.push_back(t); });
        Preview preview;
        printout.SetDC(&preview.dc);
        printout.SetPageSizePixels(1000, 1300);
        printout.SetPaperRectPixels(wxRect(0, 0, 1000, 1300));
        printout.SetPPIPrinter(300, 300);
        // Screen width 500 onto the 1000-pixel page: factor 2.
        EXPECT_EQ(printout.Mapping().ToDevice(100), 200);
        // Page numbers here are 1-based.
        ASSERT_TRUE(printout.OnPrintPage(c.page));
        // The page's image is made (and traced) only for a page that shows something.
        std::vector<std::string> expected = {"imbrelview -- OnPrint"};
        // The OnPrint trace comes first; the bitmap trace follows only for a page that draws
        // something, so selection-only without a selection makes no image.
        if (c.darkRight) expected.push_back("CImbrelView::OnDraw - creating LBitmap -- leadtools bitmap object");
        EXPECT_EQ(traces, expected);
        if (c.darkRight == 0) {
            EXPECT_FALSE(preview.Dark(5, 5));
            continue;
        }
        EXPECT_TRUE(preview.Dark(2, 2));
        EXPECT_TRUE(preview.Dark(c.darkRight - 3, c.darkBottom - 3));
        EXPECT_FALSE(preview.Dark(c.darkRight + 3, 2));
        EXPECT_FALSE(preview.Dark(2, c.darkBottom + 3));
    }

    imbrel::PagePrintout printout(pages, false, 500, nullptr);
    int minPage = 0, maxPage = 0, from = 0, to = 0;
    // From and to are not checked; min and max span the three shown pages.
    printout.GetPageInfo(&minPage, &maxPage, &from, &to);
    EXPECT_EQ(minPage, 1);
    EXPECT_EQ(maxPage, 3);
    EXPECT_TRUE(printout.HasPage(3));
    EXPECT_FALSE(printout.HasPage(4));
}

TEST(PagePrintout, LaidOutForAPrinterPagesStartAtItsPrintableCornerAndStayInside) {
    // Paper of 1000 x 1300 printer pixels (72 dpi: points), its printable
    // area from 100, 200 and 800 pixels wide; the preview draws at half size.
    orvo::print::Printer printer;
    printer.dpiX = printer.dpiY = 72;
    // The last four values put the printable area's corner at 100, 200 and leave it 800 pixels
    // wide; in the half-size preview the corner is at 50, 100.
    printer.paper = {"custom", 1000, 1300, 100, 200, 100, 100};
    imbrel::test::FileSource pages;
    pages.shown = {SolidPage(100, 50, 0), SolidPage(500, 50, 0)};
    struct Case {
        const char* name;
        int page;
        int darkRight, darkBottom;  // in preview pixels
    };
    // Screen 400 pixels wide onto the 800-pixel printable width: factor 2.
    const Case cases[] = {
        {"inside the printable area", 1, 50 + 100, 100 + 50},
        {"wider than it: cut at its edge", 2, 50 + 400, 100 + 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        imbrel::PagePrintout printout(pages, false, 400, nullptr);
        printout.LayOutFor(printer);
        Preview preview;
        printout.SetDC(&preview.dc);
        printout.SetPageSizePixels(1000, 1300);  // what the toolkit says is ignored
        printout.SetPaperRectPixels(wxRect(0, 0, 1000, 1300));
        // The factor comes from the printer's 800-pixel printable width, not from the page size
        // set above: 400 screen pixels onto 800 gives 2.
        EXPECT_EQ(printout.Mapping().ToDevice(100), 200);
        ASSERT_TRUE(printout.OnPrintPage(c.page));
        // Page 1 becomes 200 x 100 device pixels, 100 x 50 in the preview from 50, 100; page 2's
        // 500 pixels become 1000, cut at 800, so 400 in the preview. Points 2 pixels left of or
        // above the corner stay light: nothing lands in the margin.
        EXPECT_TRUE(preview.Dark(52, 102));
        EXPECT_TRUE(preview.Dark(c.darkRight - 3, c.darkBottom - 3));
        EXPECT_FALSE(preview.Dark(48, 102));
        EXPECT_FALSE(preview.Dark(52, 98));
        EXPECT_FALSE(preview.Dark(c.darkRight + 3, 102));
        EXPECT_FALSE(preview.Dark(52, c.darkBottom + 3));
    }
}

TEST(PagePrintout, ThePreviewShowsThePrintersPaper) {
    struct Case {
        const char* name;
        double width, height;  // points
        int dpi;
        wxPaperSize expected;
    };
    // Paper sizes in points are matched to the toolkit's named sizes; an unmatched one gives
    // wxPAPER_NONE, and the quality carries the printer's resolution.
    const Case cases[] = {
        {"Letter", 612, 792, 300, wxPAPER_LETTER},
        {"A4", 595.28, 841.89, 600, wxPAPER_A4},
        {"none the toolkit knows", 300, 300, 300, wxPAPER_NONE},
    };
    imbrel::test::FileSource pages;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orvo::print::Printer printer;
        printer.paper.width = c.width;
        printer.paper.height = c.height;
        printer.dpiX = printer.dpiY = c.dpi;
        imbrel::PagePrintout printout(pages, false, 400, nullptr);
        printout.LayOutFor(printer);
        const wxPrintData data = printout.PreviewData();
        EXPECT_EQ(data.GetPaperId(), c.expected);
        EXPECT_EQ(data.GetOrientation(), wxPORTRAIT);
        EXPECT_EQ(data.GetQuality(), c.dpi);
    }
}

}  // namespace
