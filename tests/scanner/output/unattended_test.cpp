/*
 * Tests the unattended run, PrintToFile, which writes into one output file either a PDF of the
 * stored pages or the shown pages as printed on a named printer, and a message instead when the
 * printer is not found. The fixture starts a print scheduler with a file queue named pdfq, gives
 * the source light stored JPEGs but black shown pages so the two outputs can be told apart, and
 * routes message boxes to a log file through an environment variable. Run builds the settings for
 * one call with fresh output and temporary folders.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "output_fixtures.h"
#include "scanner/output/unattended.h"
#include "support/pdf_tools.h"
#include "support/print_scheduler.h"

namespace {

using imbrel::test::FileSource;

class Unattended : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scheduler_.Start());
        ASSERT_TRUE(scheduler_.AddFileQueue("pdfq"));
        const std::string jpegs = orvo::test::MakeTempFolder("jpegs");
        // Stored pages are light; the view shows them darkened, as after
        // an adjustment: paper carries the adjustment, the PDF does not.
        source_.jpegs = {imbrel::test::MakeJpeg(jpegs, 850, 1100, 230), imbrel::test::MakeJpeg(jpegs, 350, 200, 230)};
        source_.shown = {imbrel::test::SolidPage(850, 1100, 0x000000), imbrel::test::SolidPage(350, 200, 0x000000)};
        msgboxLog_ = orvo::test::MakeTempFolder("boxes") + "/msgbox.log";
        setenv("ORVO_MSGBOX_LOG", msgboxLog_.c_str(), 1);
    }
    void TearDown() override { unsetenv("ORVO_MSGBOX_LOG"); }

    imbrel::UnattendedRun Run(const std::string& printer, bool pdf, bool logging) {
        imbrel::UnattendedRun run;
        run.printerName = printer;
        run.outputFile = orvo::test::MakeTempFolder("out") + "/output.pdf";
        run.printToPdf = pdf;
        run.logging = logging;
        run.title = "Untitled";
        run.screenWidth = 1280;
        const std::string temp = orvo::test::MakeTempFolder("xtd");
        // The temporary folder is handed over as a function; traces land in traces_ for the
        // checks.
        run.tempFolder = [temp] { return temp; };
        run.trace = [this](const std::string& t) { traces_.push_back(t); };
        return run;
    }

    orvo::test::PrintScheduler scheduler_;
    FileSource source_;
    std::string msgboxLog_;
    std::vector<std::string> traces_;
};

TEST_F(Unattended, OutputFilesKeepTheModeOfWhatTheyReplaceAndNewOnesFollowTheUmask) {
    struct Case {
        const char* name;
        const char* printer;  // "nosuch": the message file
        int existingMode;     // -1: no file yet
        mode_t umask;
        unsigned expected;
        const char* starts;
    };
    // An existing file keeps its mode whichever content replaces it; a new file gets 0666 less the
    // umask: 077 gives 0600, 022 gives 0644.
    const Case cases[] = {
        {"PDF over a private file", "pdfq", 0600, 022, 0600, "%PDF"},
        {"new PDF under umask 077", "pdfq", -1, 077, 0600, "%PDF"},
        {"new PDF under umask 022", "pdfq", -1, 022, 0644, "%PDF"},
        {"message over a private file", "nosuch", 0600, 022, 0600, "imbrel.exe:"},
        {"new message under umask 077", "nosuch", -1, 077, 0600, "imbrel.exe:"},
    };
    // The umask is process-wide, so it is set only around each call, reset to 022 after it and
    // finally restored, leaving files made by helpers and later tests unaffected.
    const mode_t saved = umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        imbrel::UnattendedRun run = Run(c.printer, true, true);
        if (c.existingMode >= 0) {
            orvo::test::WriteFile(run.outputFile, "old");
            chmod(run.outputFile.c_str(), static_cast<mode_t>(c.existingMode));
        }
        umask(c.umask);
        imbrel::PrintToFile(run, source_);
        umask(022);
        struct stat st {};
        ASSERT_EQ(stat(run.outputFile.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.expected);
        EXPECT_EQ(orvo::test::ReadFile(run.outputFile).rfind(c.starts, 0), 0u);
    }
    umask(saved);
}

TEST_F(Unattended, AnUnknownPrinterLeavesItsMessageInTheOutputFile) {
    struct Case {
        const char* printer;
        bool pdf;
        bool logging;
    };
    // Lookup fails even when a PDF is asked for, and an empty name fails the same way, with
    // nothing after the word printer in the message.
    const Case cases[] = {{"nosuch", true, false}, {"nosuch", false, true}, {"", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.printer) + (c.logging ? " logging" : ""));
        orvo::test::WriteFile(msgboxLog_, "");
        imbrel::UnattendedRun run = Run(c.printer, c.pdf, c.logging);
        EXPECT_EQ(imbrel::PrintToFile(run, source_), 0);
        const std::string message =
            std::string("imbrel.exe:GetPrinterDevice called failed to find printer ") + c.printer + "!";
        EXPECT_EQ(orvo::test::ReadFile(run.outputFile), message);
        // With logging off the message is also shown as a box, logged as title, tab and text; with
        // logging on no box appears.
        EXPECT_EQ(orvo::test::ReadFile(msgboxLog_), c.logging ? "" : "Imbrel\t" + message + "\n");
        EXPECT_EQ(traces_.back(), "CImbrelView::PrintToFile - " + message);
    }
}

TEST_F(Unattended, PdfOutputIsTheStoredPagesAndPaperTheShownOnes) {
    // The upper-case name is still accepted; the PDF holds the stored light JPEGs at their stored
    // size, so its page renders light.
    imbrel::UnattendedRun pdf = Run("PDFQ", true, false);
    ASSERT_EQ(imbrel::PrintToFile(pdf, source_), 1);
    EXPECT_TRUE(orvo::test::PdfIsValid(pdf.outputFile));
    EXPECT_EQ(orvo::test::PdfPageCount(pdf.outputFile), 2);
    std::vector<orvo::test::PdfImage> images = orvo::test::PdfImages(pdf.outputFile);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].width, 850);
    EXPECT_EQ(images[1].height, 200);
    orvo::test::GrayPixels exported = orvo::test::RenderPdfPage(pdf.outputFile, 1, 36);
    ASSERT_GT(exported.width, 0);
    EXPECT_GT(exported.At(10, 10), 200);

    imbrel::UnattendedRun paper = Run("pdfq", false, false);
    ASSERT_EQ(imbrel::PrintToFile(paper, source_), 1);
    EXPECT_TRUE(orvo::test::PdfIsValid(paper.outputFile));
    EXPECT_EQ(orvo::test::PdfPageCount(paper.outputFile), 2);
    // Printing to a file yields a PDF of the printed pages, which show the black shown pages
    // inside the printable area.
    orvo::test::GrayPixels printed = orvo::test::RenderPdfPage(paper.outputFile, 1, 36);
    ASSERT_GT(printed.width, 0);
    // The printable area starts 18 pt (9 px at 36 dpi) from the left and
    // 36 pt (18 px) from the top.
    EXPECT_LT(printed.At(12, 21), 50);
    // Left of the printable area, so still white paper.
    EXPECT_GT(printed.At(4, 21), 200);

    // A successful run shows no message box.
    EXPECT_EQ(orvo::test::ReadFile(msgboxLog_), "");
    // Printing to a file does not reach the queue's own device.
    EXPECT_FALSE(orvo::test::FileExists(scheduler_.OutputPath("pdfq")));
}

}  // namespace
