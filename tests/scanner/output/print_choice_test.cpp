/*
 * Tests how a print request is prepared and carried out. PreparePrinting fills a PrintChoice from
 * the printer list, the Print Setup name, the page count and a flag for the starting range;
 * ChosenPages turns its range into 0-based page bounds; PrintChosenPages sends those pages to a
 * queue of a test print scheduler, which writes each job to a file.
 */
#include <gtest/gtest.h>

#include "output_fixtures.h"
#include "scanner/output/print_choice.h"
#include "support/pdf_tools.h"
#include "support/print_scheduler.h"

namespace {

using imbrel::PrintChoice;
using imbrel::PrintRange;

orvo::print::Printer Named(const std::string& name, bool isDefault = false) {
    orvo::print::Printer p;
    p.name = name;
    p.isDefault = isDefault;
    return p;
}

TEST(PrintChoice, TheDialogStartsWithTheSetupPrinterTheDefaultOrTheFirst) {
    const std::vector<orvo::print::Printer> printers = {Named("front"), Named("office", true), Named("lab")};
    struct Case {
        const char* name;
        std::vector<orvo::print::Printer> printers;
        std::string setup;
        std::string expected;
    };
    // Preference order: the name chosen in Print Setup if still listed, then the default printer,
    // then the first; with no printers the name is empty.
    const Case cases[] = {
        {"chosen in Print Setup", printers, "lab", "lab"},
        {"setup printer gone", printers, "removed", "office"},
        {"no setup choice", printers, "", "office"},
        {"no default", {Named("front"), Named("lab")}, "", "front"},
        {"no printer", {}, "lab", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(imbrel::PreparePrinting(c.printers, c.setup, 3, false).printer, c.expected);
    }

    // Selection stays allowed with the last argument false; that argument only decides whether the
    // range starts as Selection.
    PrintChoice plain = imbrel::PreparePrinting(printers, "", 4, false);
    EXPECT_EQ(plain.range, PrintRange::All);
    EXPECT_TRUE(plain.selectionAllowed);
    EXPECT_EQ(plain.minPage, 1);
    EXPECT_EQ(plain.maxPage, 4);
    EXPECT_EQ(imbrel::PreparePrinting(printers, "", 4, true).range, PrintRange::Selection);
}

TEST(PrintChoice, ChosenPagesAreClippedToTheDocument) {
    struct Case {
        const char* name;
        PrintRange range;
        int from, to, pageCount;
        bool any;
        int first, last;  // 0-based
    };
    // From and to are 1-based and cut to the document: 4 to 9 of 5 pages gives 3 to 4, a to below
    // from prints only the from page, and a start past the end or an empty document gives no
    // pages.
    const Case cases[] = {
        {"all", PrintRange::All, 1, 1, 5, true, 0, 4},
        {"selection prints every page", PrintRange::Selection, 2, 2, 5, true, 0, 4},
        {"pages 2 to 3", PrintRange::Pages, 2, 3, 5, true, 1, 2},
        {"to beyond the end", PrintRange::Pages, 4, 9, 5, true, 3, 4},
        {"to before from", PrintRange::Pages, 3, 1, 5, true, 2, 2},
        {"from beyond the end", PrintRange::Pages, 7, 8, 5, false, 0, 0},
        {"empty document", PrintRange::All, 1, 1, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintChoice choice;
        choice.range = c.range;
        choice.fromPage = c.from;
        choice.toPage = c.to;
        int first = -1, last = -1;
        ASSERT_EQ(imbrel::ChosenPages(choice, c.pageCount, &first, &last), c.any);
        if (!c.any) continue;
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
}

TEST(PrintChoice, TheChosenPagesReachThePrintersQueueWithSelectionsOnly) {
    orvo::test::PrintScheduler scheduler;
    ASSERT_TRUE(scheduler.Start());
    ASSERT_TRUE(scheduler.AddFileQueue("office"));
    imbrel::test::FileSource pages;
    imbrel::ShownPage selected = imbrel::test::SolidPage(400, 300, 0);
    selected.right = 200;
    selected.bottom = 150;
    // Only the middle page has a selection, its top-left 200 x 150 pixels.
    pages.shown = {imbrel::test::SolidPage(400, 300, 0), selected, imbrel::test::SolidPage(400, 300, 0)};

    // The scheduler's file queue is the printer this choice picks.
    PrintChoice choice = imbrel::PreparePrinting(orvo::print::ListPrinters(), "", 3, true);
    choice.range = PrintRange::Selection;
    std::vector<std::string> traces;
    ASSERT_GT(imbrel::PrintChosenPages(choice, pages, 1280, "Ward 7", [&](const std::string& t) { traces.push_back(t); }),
              0);
    ASSERT_TRUE(scheduler.WaitForJobs());
    const std::string printed = scheduler.OutputPath("office");
    // Range Selection still prints all three pages; those without a selection come out blank.
    ASSERT_EQ(orvo::test::PdfPageCount(printed), 3);
    // One trace a page printed, and the page image made only for the page whose selection is printed.
    const std::vector<std::string> expected = {"imbrelview -- OnPrint", "imbrelview -- OnPrint",
                                               "CImbrelView::OnDraw - creating LBitmap -- leadtools bitmap object",
                                               "imbrelview -- OnPrint"};
    EXPECT_EQ(traces, expected);
    // Dark where a selection is printed, blank where the page has none.
    const int x = 20, y = 30;  // 36 dpi: inside the printable area and the selection
    // The probed point lies inside page 2's selection; pages 1 and 3 stay white there.
    EXPECT_GT(orvo::test::RenderPdfPage(printed, 1, 36).At(x, y), 200);
    EXPECT_LT(orvo::test::RenderPdfPage(printed, 2, 36).At(x, y), 60);
    EXPECT_GT(orvo::test::RenderPdfPage(printed, 3, 36).At(x, y), 200);

    choice.printer = "nowhere";
    // An unknown printer name makes the call return 0, and a null trace callback is accepted.
    EXPECT_EQ(imbrel::PrintChosenPages(choice, pages, 1280, "Ward 7", nullptr), 0);
}

}  // namespace
