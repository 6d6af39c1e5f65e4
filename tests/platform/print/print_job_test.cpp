/*
 * Tests print jobs against a test print scheduler that SetUp starts with two file queues, pdfq and
 * psq, both Letter at 300 dpi and differing only in the third option. The to-file test expects
 * pdfq to write PDF and psq to write PostScript. Each test looks a printer up by name and builds a
 * PrintJob from it. It then calls Begin and draws pages with cairo between StartPage and EndPage.
 * Submit with only a title sends the job to the queue; Submit with a title and a path writes the
 * printer's output to that path instead.
 */
#include <gtest/gtest.h>

#include "platform/winapi/print/print_job.h"
#include "support/pdf_tools.h"
#include "support/print_scheduler.h"
#include "support/test_env.h"

namespace {

namespace print = orvo::print;
using orvo::test::PrintScheduler;

class PrintJobs : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scheduler_.Start());
        ASSERT_TRUE(scheduler_.AddFileQueue("pdfq", {"Letter", 300, true}));
        ASSERT_TRUE(scheduler_.AddFileQueue("psq", {"Letter", 300, false}));
    }

    print::Printer Find(const std::string& name) {
        print::Printer printer;
        // EXPECT rather than ASSERT because gtest's fatal assertions need a void function; a
        // failed lookup still returns a default-constructed printer.
        EXPECT_TRUE(print::FindPrinter(name, &printer));
        return printer;
    }

    // One page per entry; each page a black square of `side` printer pixels
    // at the printable area's origin.
    static void DrawPages(print::PrintJob& job, int pages, double side) {
        for (int i = 0; i < pages; ++i) {
            cairo_t* cr = job.StartPage();
            // A fatal failure here leaves only DrawPages, not the test that called it.
            ASSERT_NE(cr, nullptr);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_rectangle(cr, 0, 0, side, side);
            cairo_fill(cr);
            job.EndPage();
        }
    }

    PrintScheduler scheduler_;
};

TEST_F(PrintJobs, ADirectJobReachesTheQueueWithEveryPage) {
    print::PrintJob job(Find("pdfq"));
    ASSERT_TRUE(job.Begin());
    DrawPages(job, 3, 300);
    EXPECT_GT(job.Submit("three pages"), 0);
    // The queue's output file is inspected only after the scheduler reports its jobs done.
    ASSERT_TRUE(scheduler_.WaitForJobs());
    const std::string out = scheduler_.OutputPath("pdfq");
    EXPECT_TRUE(orvo::test::PdfIsValid(out));
    EXPECT_EQ(orvo::test::PdfPageCount(out), 3);
}

TEST_F(PrintJobs, PrinterPixelsStartAtThePrintableAreaAndStayInsideIt) {
    print::PrintJob job(Find("pdfq"));
    // Letter is 612 by 792 points with margins of 18 at each side and 36 at top and bottom. At 300
    // dpi the printable area is 576 * 300 / 72 = 2400 by 720 * 300 / 72 = 3000 pixels.
    EXPECT_EQ(job.PrintableWidth(), (612 - 36) * 300 / 72);
    EXPECT_EQ(job.PrintableHeight(), (792 - 72) * 300 / 72);
    ASSERT_TRUE(job.Begin());
    DrawPages(job, 1, 300);  // one inch
    DrawPages(job, 1, 1e6);  // far beyond the paper
    const std::string out = orvo::test::MakeTempFolder("job") + "/job.pdf";
    ASSERT_EQ(job.Submit("geometry", out), 1);

    // At 72 dpi one pixel is one point; the printable area starts at 18, 36.
    orvo::test::GrayPixels square = orvo::test::RenderPdfPage(out, 1, 72);
    ASSERT_EQ(square.width, 612);
    ASSERT_EQ(square.height, 792);
    // The one-inch square covers points 18 to 90 across and 36 to 108 down, so pixels just inside
    // its corners are black and those one or two points outside are white.
    EXPECT_EQ(square.At(19, 37), 0);
    EXPECT_EQ(square.At(88, 106), 0);
    EXPECT_EQ(square.At(17, 37), 255);
    EXPECT_EQ(square.At(19, 35), 255);
    EXPECT_EQ(square.At(92, 110), 255);

    orvo::test::GrayPixels all = orvo::test::RenderPdfPage(out, 2, 72);
    ASSERT_EQ(all.width, 612);
    // The oversized square is clipped to the printable area: the middle is black, while the margin
    // at 5, 5 and points past 594 across or past 756 down stay white.
    EXPECT_EQ(all.At(300, 400), 0);
    EXPECT_EQ(all.At(5, 5), 255);
    EXPECT_EQ(all.At(600, 400), 255);
    EXPECT_EQ(all.At(300, 780), 255);
}

TEST_F(PrintJobs, PrintingToAFileWritesThePrintersOutputThere) {
    struct Case {
        const char* queue;
        bool folderExists;
        int result;
        const char* starts;
    };
    const Case cases[] = {
        {"pdfq", true, 1, "%PDF-"},
        {"psq", true, 1, "%!PS"},
        {"pdfq", false, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queue);
        std::string folder = orvo::test::MakeTempFolder("to-file");
        if (!c.folderExists) folder += "/missing";
        const std::string out = folder + "/printed";
        print::PrintJob job(Find(c.queue));
        ASSERT_TRUE(job.Begin());
        DrawPages(job, 2, 300);
        // A missing folder makes Submit return 0 and leaves no file behind.
        EXPECT_EQ(job.Submit("to file", out), c.result);
        if (c.starts) {
            // rfind with position 0 only tests whether the file starts with the expected header.
            EXPECT_EQ(orvo::test::ReadFile(out).rfind(c.starts, 0), 0u);
        } else {
            EXPECT_FALSE(orvo::test::FileExists(out));
        }
        if (std::string(c.queue) == "pdfq" && c.result) {
            EXPECT_EQ(orvo::test::PdfPageCount(out), 2);
        }
    }
    // Nothing went through the queues themselves.
    EXPECT_FALSE(orvo::test::FileExists(scheduler_.OutputPath("pdfq")));
    EXPECT_FALSE(orvo::test::FileExists(scheduler_.OutputPath("psq")));
}

}  // namespace
