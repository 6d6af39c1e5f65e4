/*
 * Checks unattended output of a scanned document. A fixture helper builds gray pages at a chosen
 * depth. One run exports the document to PDF, and a second prints it to a file queue of a test
 * print scheduler. The two outputs are compared for page count, image sizes and whether a page's
 * brightness adjustment was applied, and the folder of temporary JPEGs is checked to be empty
 * afterwards.
 */
#include <gtest/gtest.h>

#include "scanner/core/imbrel_app.h"
#include "scanner/core/imbrel_doc.h"
#include "scanner/runs/program_output.h"
#include "support/pdf_tools.h"
#include "support/print_scheduler.h"
#include "support/test_env.h"

namespace imbrel {
namespace {

class ProgramOutput : public ::testing::Test {
protected:
    // The application object is shared by every test, so it is reset before and after each one;
    // otherwise printToPdf, outputFile and the paths set below would carry over into the next
    // test.
    void SetUp() override { TheApp().Reset(); }
    void TearDown() override { TheApp().Reset(); }

    // A light gray page of w x h pixels at the given depth.
    static void AddPage(CImbrelDoc& doc, int w, int h, int bpp, int scale = 100) {
        auto page = std::make_unique<CScannedBitmap>(scale);
        PageImage image = PageImage::Create(w, h, bpp);
        // 1-bit pages keep the image as created. 8-bit pages get gray 220, and 24-bit pages get
        // 0xDCDCDC, which is 220 in each channel, so both render light.
        if (bpp != 1) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) image.SetPixel(x, y, bpp == 8 ? 220 : 0xDCDCDC);
        }
        page->SetImage(std::move(image));
        doc.pages.push_back(std::move(page));
    }
};

TEST_F(ProgramOutput, UnattendedPdfHasEveryPageAtItsStoredSizeAndPaperItsAdjustments) {
    orvo::test::PrintScheduler scheduler;
    ASSERT_TRUE(scheduler.Start());
    ASSERT_TRUE(scheduler.AddFileQueue("office"));
    CImbrelDoc doc;
    doc.baseTitle = "Chart";
    AddPage(doc, 1700, 2200, 8, 50);
    AddPage(doc, 350, 200, 24);
    AddPage(doc, 400, 300, 1);
    doc.pages[0]->brightness = -800;  // shown nearly black
    // A page with no image still counts as a page, which is why four pages but only three images
    // are expected below.
    doc.pages.push_back(std::make_unique<CScannedBitmap>(100));  // a page without image
    TheApp().documentPath = orvo::test::MakeTempFolder("docs") + "/chart.ibd";
    TheApp().printerName = "office";
    TheApp().outputFile = orvo::test::MakeTempFolder("out") + "/chart.pdf";
    TheApp().printToPdf = 1;

    ASSERT_EQ(RunUnattendedOutput(doc, false, 1280), 1);
    const std::string pdf = TheApp().outputFile;
    EXPECT_TRUE(orvo::test::PdfIsValid(pdf));
    EXPECT_EQ(orvo::test::PdfPageCount(pdf), 4);
    std::vector<orvo::test::PdfImage> images = orvo::test::PdfImages(pdf);
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0].width, 1700);
    EXPECT_EQ(images[0].height, 2200);
    EXPECT_EQ(images[1].width, 350);
    EXPECT_EQ(images[2].width, 400);  // the 1-bit page as 8-bit gray
    // Page 1 is rendered at 36 dpi. The -800 brightness is not applied to the export, so the pixel
    // stays light.
    EXPECT_GT(orvo::test::RenderPdfPage(pdf, 1, 36).At(20, 20), 180);  // exported unadjusted

    TheApp().printToPdf = 0;
    TheApp().outputFile = orvo::test::MakeTempFolder("out") + "/chart.prn";
    ASSERT_EQ(RunUnattendedOutput(doc, false, 1280), 1);
    const std::string printed = TheApp().outputFile;
    EXPECT_TRUE(orvo::test::PdfIsValid(printed));
    EXPECT_EQ(orvo::test::PdfPageCount(printed), 4);
    // The same document sent to the file queue also comes out as PDF, but there the brightness is
    // applied and the pixel is dark.
    EXPECT_LT(orvo::test::RenderPdfPage(printed, 1, 36).At(20, 30), 60);  // printed adjusted

    // The JPEGs were made in the folder beside the document and are gone.
    const std::string xtd = TheApp().documentPath.substr(0, TheApp().documentPath.rfind('/')) + "/XTD";
    // find exits 0 only while the XTD folder still exists; the captured listing being empty shows
    // it holds no files.
    EXPECT_EQ(orvo::test::RunProgram({"find", xtd, "-type", "f"}), 0);
    std::string left;
    orvo::test::RunProgram({"find", xtd, "-type", "f"}, &left);
    EXPECT_EQ(left, "");
}

}  // namespace
}  // namespace imbrel
