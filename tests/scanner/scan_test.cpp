/*
 * Tests the scanning path against the SANE test backend: frame sizes in twips and their pixel and
 * fixed-point millimetre conversions, the size label and starting values of the page properties
 * model, and ScanCommand::OnScanPage with either a real SaneSession or a scripted ScanSession. The
 * fixture keeps the test backend loaded and points SANE_CONFIG_DIR at one process-wide folder that
 * each case rewrites. It also sends message boxes to a log file that each test reads back.
 * OnScanPage takes a callback that fills the PagePropModel in place of the dialog, and returning
 * false from it acts as Cancel.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sane/sane.h>

#include <cstdlib>
#include <filesystem>

#include "platform/winapi/msgbox.h"
#include "platform/helpers/paths.h"
#include "scanner/core/imbrel_app.h"
#include "scanner/core/imbrel_doc.h"
#include "scanner/core/page_prop_model.h"
#include "scanner/core/profile.h"
#include "scanner/core/scan_command.h"
#include "scanner/scan/sane_library.h"
#include "scanner/scan/sane_session.h"
#include "support/test_env.h"

namespace imbrel {
namespace {

// Size indices map to frames in twips, 1440 per inch: 0 is 8.5 x 11 in, 1 is 8.5 x 14 in, 2 is 5 x
// 3 in, and 3 and 4 are both 3.5 x 2 in. An unknown index such as 9 gets size 0's frame.
TEST(ScanFrame, SizesAndConversionNeverFallShort) {
    struct Case { int size; int w, h; };
    for (Case c : {Case{0, 12240, 15840}, Case{1, 12240, 20160}, Case{2, 7200, 4320}, Case{3, 5040, 2880},
                   Case{4, 5040, 2880}, Case{9, 12240, 15840}}) {
        int w = 0, h = 0;
        FrameOfSize(c.size, &w, &h);
        EXPECT_EQ(w, c.w) << c.size;
        EXPECT_EQ(h, c.h) << c.size;
    }
    struct Px { int twips, dpi, pixels; };
    // FramePixels is twips / 1440 * dpi with a half pixel rounded up. For example, 12240 twips at
    // 125 dpi is 8.5 in * 125 = 1062.5, expected as 1063, and 5040 at 225 is 787.5, expected as
    // 788.
    for (Px c : {Px{12240, 100, 850}, Px{12240, 125, 1063}, Px{15840, 175, 1925}, Px{5040, 225, 788},
                 Px{2880, 300, 600}, Px{20160, 250, 3500}, Px{0, 100, 0}})
        EXPECT_EQ(FramePixels(c.twips, c.dpi), c.pixels) << c.twips << "@" << c.dpi;
    // The fixed-point millimetres give back at least the pixel count and
    // less than one pixel more, whichever way a scanner rounds.
    for (int dpi : {100, 125, 150, 175, 200, 225, 250, 300})
        for (int twips : {12240, 15840, 20160, 7200, 4320, 5040, 2880}) {
            // Dividing out the 16.16 fixed point (65536) and 25.4 mm per inch gives inches. The
            // bound of 0.01 pixel checked below is much tighter than the one-pixel rule stated
            // above.
            double inches = FrameFixedMm(twips, dpi) / 65536.0 / 25.4;
            int pixels = FramePixels(twips, dpi);
            EXPECT_GE(inches * dpi, pixels) << twips << "@" << dpi;
            EXPECT_LT(inches * dpi, pixels + 0.01) << twips << "@" << dpi;
        }
}

TEST(PageProperties, SizeLabel) {
    struct Case { int dpi, size, colour; const char* label; };
    const Case cases[] = {
        {200, 0, 1, "3740000 bytes"},   // gray Letter
        {100, 0, 0, "116875 bytes"},
        {300, 1, 2, "32130000 bytes"},
        {150, 3, 2, "472500 bytes"},
        {150, 4, 2, "472500 bytes"},    // driver's licence: the card's factor
        {100, 2, -1, "0 bytes"},        // no button checked
    };
    // The label is width * height in pixels times the size of a pixel for the colour button. 200
    // dpi Letter gray is 1700 * 2200 * 1 = 3740000, and 100 dpi Letter black and white is 850 *
    // 1100 / 8 = 116875. 300 dpi Legal colour is 2550 * 4200 * 3 = 32130000, and the 3.5 x 2 in
    // card at 150 dpi is 525 * 300 * 3 = 472500.
    for (const auto& c : cases) EXPECT_EQ(SizeLabel(c.dpi, c.size, c.colour), c.label) << c.dpi;
}

// SANE unloads its backends at sane_exit, and the test backend cancels its
// reader thread with the thread's buffer still held. Kept loaded, that
// library can be named by the leak checker, which passes over its leak
// (scripts/lsan-toolkit.supp).
void KeepTestBackendLoaded() {
    // The lambda runs once per process. It finds the file of the library that holds Sane()->init,
    // then looks for sane/libsane-test.so.1 in that library's folder. It opens that file with
    // RTLD_NODELETE so the later dlclose in sane_exit leaves it mapped. Without a SANE library or
    // a path from dladdr, it returns false and loads nothing.
    static const bool loaded = [] {
        Dl_info info{};
        if (!Sane() || !dladdr(reinterpret_cast<void*>(Sane()->init), &info) || !info.dli_fname) return false;
        auto backend = std::filesystem::path(info.dli_fname).parent_path() / "sane" / "libsane-test.so.1";
        return dlopen(backend.c_str(), RTLD_NOW | RTLD_NODELETE) != nullptr;
    }();
    (void)loaded;
}

// SANE takes the configuration folder's name from SANE_CONFIG_DIR once per
// process and keeps it across sane_exit (the test backend, kept loaded,
// keeps its own copy too); it reads the files in it at every sane_init. So
// every case writes its configuration into one folder, made by the first.
const std::string& SaneConfigFolder() {
    // The folder is made on the first call and reused by every later test in the process, matching
    // SANE's once-only reading of SANE_CONFIG_DIR.
    static const std::string folder = orvo::test::MakeTempFolder("sane.d");
    return folder;
}

class ScanFixture : public ::testing::Test {
protected:
    // KeepTestBackendLoaded comes first so the backend is pinned before any session opens it. The
    // scripted answers are reset after ORVO_MSGBOX_ANSWERS is unset, so no answers from an earlier
    // test stay queued. Each test then starts with the default read status and two devices.
    void SetUp() override {
        KeepTestBackendLoaded();
        orvo::test::ResetTestEnvironment();
        TheApp().Reset();
        folder = orvo::test::MakeTempFolder("sane");
        boxes = orvo::paths::Join(folder, "boxes.log");
        setenv("ORVO_MSGBOX_LOG", boxes.c_str(), 1);
        unsetenv("ORVO_MSGBOX_ANSWERS");
        orvo::msgbox::ResetScriptedAnswers();
        WriteSaneConfig("\"Default\"");
    }
    // Unsets the variables that SetUp and WriteSaneConfig set, so a test run outside this fixture
    // sees no SANE folder and no box log.
    void TearDown() override {
        unsetenv("SANE_CONFIG_DIR");
        unsetenv("ORVO_MSGBOX_LOG");
        unsetenv("ORVO_MSGBOX_ANSWERS");
        TheApp().Reset();
    }

    // The tests' own SANE folder: only the test backend, a Legal frame allowed.
    void WriteSaneConfig(const std::string& readStatus, bool withBackend = true) {
        // number_of_devices 2 gives the devices test:0 and test:1. readStatus is written as
        // passed, quotes included, into read-status-code, and geometry_quant 0.0 sets no step,
        // unlike the 1.0 of the millimetre test. With withBackend false, dll.conf names no
        // backend, so no scanner is found. The variable is set only after both files are written.
        const std::string& dir = SaneConfigFolder();
        orvo::test::WriteFile(orvo::paths::Join(dir, "dll.conf"), withBackend ? "test\n" : "\n");
        orvo::test::WriteFile(orvo::paths::Join(dir, "test.conf"),
                              "number_of_devices 2\nmode Gray\ndepth 8\nresolution 100\n"
                              "test-picture \"Solid black\"\nread-status-code " + readStatus +
                                  "\ngeometry_min 0.0\ngeometry_max 400.0\ngeometry_quant 0.0\n");
        setenv("SANE_CONFIG_DIR", dir.c_str(), 1);
    }
    // Returns empty when no box has been logged and the log file was never made.
    std::string Boxes() { return orvo::test::FileExists(boxes) ? orvo::test::ReadFile(boxes) : ""; }

    std::string folder, boxes;
};

// PagePropModel(3, "test:1", 2) proposes page 4, one past the three pages, as both the page number
// and the highest allowed. Resolution comes from the application's switch (250) rather than the
// stored 150, while colour and size come from the profile. ResolutionEntry is 250's position in
// the resolution list, 6, not the dpi itself.
TEST_F(ScanFixture, PagePropertiesStartFromSwitchesElseProfile) {
    WriteProfileInt("Scan Properties", "Resolution", 150);
    WriteProfileInt("Scan Properties", "Color", 2);
    WriteProfileInt("Scan Properties", "Size", 1);
    TheApp().resolution = 250;
    PagePropModel model(3, "test:1", 2);
    EXPECT_EQ(model.pageNumber, 4);
    EXPECT_EQ(model.highestPageNumber, 4);
    EXPECT_EQ(model.resolution, 250);
    EXPECT_EQ(model.ResolutionEntry(), 6);
    EXPECT_EQ(model.colour, 2);
    EXPECT_EQ(model.pageSize, 1);
    EXPECT_FALSE(model.feeder);
    EXPECT_FALSE(model.onePass);
    EXPECT_TRUE(model.twoPass);

    struct Case { const char* text; bool ok; const char* message; };
    const Case cases[] = {{"0", false, "Please enter a page number from 1 to 4"},
                          {"5", false, "Please enter a page number from 1 to 4"},
                          {"x", false, "Please enter a page number from 1 to 4"},
                          {"2abc", true, ""}};
    // Accept returns "" on success and the range message otherwise. "2abc" is taken as 2 from its
    // leading digits, while "0", "5" and "x" are outside 1 to 4.
    for (const auto& c : cases) EXPECT_EQ(model.Accept(c.text), c.message) << c.text;
    EXPECT_EQ(model.pageNumber, 2);
    EXPECT_EQ(GetProfileInt("Scan Properties", "Resolution", 0), 150);  // the switch's value is not stored
    model.colour = 0;
    model.Accept("1");
    // Accept writes the chosen colour to the profile; 0 is read back with 9 as the default, so a
    // missing entry would show up.
    EXPECT_EQ(GetProfileInt("Scan Properties", "Color", 9), 0);

    PagePropModel big(300, "", 1);
    // With 300 pages the refusal uses the other wording, and 301 is refused.
    EXPECT_EQ(big.Accept("301"), "Please enter an integer between 1 and 300.");
    // SourceEntry gives the name's position in the list, 0 when the name is not there, and -1 for
    // an empty list.
    EXPECT_EQ(PagePropModel::SourceEntry({"test:0", "test:1"}, "test:1"), 1);
    EXPECT_EQ(PagePropModel::SourceEntry({"test:0", "test:1"}, "gone"), 0);
    EXPECT_EQ(PagePropModel::SourceEntry({}, "gone"), -1);
}

// The colour button sets the depth: 0 gives 1 bit, 1 gives 8 bits and 2 gives 24 bits. Sizes
// follow FramePixels; for example, Legal at 125 dpi is 1063 x 1750 and the 5 x 3 in frame at 150
// dpi is 750 x 450. The solid black test picture reads 1 in a 1-bit page and 0 at the other
// depths.
TEST_F(ScanFixture, ScansGivePagesOfTheFrameSize) {
    struct Case { int size, colour, dpi; int w, h, bpp; };
    const Case cases[] = {
        {0, 1, 100, 850, 1100, 8},  {1, 0, 125, 1063, 1750, 1}, {2, 2, 150, 750, 450, 24},
        {3, 1, 300, 1050, 600, 8}, {4, 0, 175, 613, 350, 1},  {0, 2, 225, 1913, 2475, 24},
    };
    for (const auto& c : cases) {
        // A fresh session and document per case, so each scan gives the only page.
        SaneSession session;
        CImbrelDoc doc;
        ScanCommand scan(doc, session);
        bool ok = scan.OnScanPage([&](PagePropModel& m) {
            m.pageSize = c.size;
            m.colour = c.colour;
            m.resolution = c.dpi;
            m.source = "test:0";
            return true;
        });
        ASSERT_TRUE(ok) << Boxes();
        ASSERT_EQ(doc.pages.size(), 1u);
        const CScannedBitmap& page = *doc.pages[0];
        EXPECT_EQ(page.content.Copy().Width(), c.w) << c.size << "/" << c.dpi;
        EXPECT_EQ(page.content.Copy().Height(), c.h) << c.size << "/" << c.dpi;
        EXPECT_EQ(page.content.Copy().BitsPerPixel(), c.bpp);
        EXPECT_EQ(page.sizeIndex, c.size);
        EXPECT_EQ(page.colour, c.colour);
        EXPECT_EQ(page.scannedResolution, c.dpi);
        EXPECT_EQ(page.content.Copy().GetPixel(5, 5), c.bpp == 1 ? 1u : 0u);  // solid black
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(doc.source, "test:0");
        // compressedSize is filled in by a worker in the background, so the test waits for it to
        // go idle and applies its results to the pages before reading them.
        doc.SizeWorkerResults()->WaitIdle();
        doc.ApplySizeResults();
        EXPECT_GT(page.compressedSize, 0);
    }
}

TEST_F(ScanFixture, ADeviceWithMillimetreStepsIsNeverAPixelShort) {
    // Rewrites test.conf with geometry_quant 1.0, one device and gray mode; the next SetUp writes
    // the usual file back.
    orvo::test::WriteFile(orvo::paths::Join(SaneConfigFolder(), "test.conf"),
                          "number_of_devices 1\nmode Gray\ngeometry_min 0.0\ngeometry_max 400.0\ngeometry_quant 1.0\n");
    SaneSession session;
    CImbrelDoc doc;
    ScanCommand scan(doc, session);
    ASSERT_TRUE(scan.OnScanPage([](PagePropModel& m) {
        m.pageSize = 2;  // 5 x 3 inches: 76.2 mm high, between two steps
        m.colour = 1;
        m.resolution = 100;
        return true;
    }));
    ASSERT_EQ(doc.pages.size(), 1u);
    // At 100 dpi one millimetre is about 3.9 pixels. Rounding 76.2 mm up to the next step, 77 mm,
    // gives at most 304 rows, and the frame is never cut below 300.
    EXPECT_GE(doc.pages[0]->content.Copy().Width(), 500);
    EXPECT_GE(doc.pages[0]->content.Copy().Height(), 300);
    EXPECT_LE(doc.pages[0]->content.Copy().Height(), 304);  // within one step
    doc.SizeWorkerResults()->WaitIdle();
}

// Two pages without images are typed 100 and 101 so their positions can be checked. Page number 2
// puts all ten sheets between them, in order, and the current page becomes index 1, the first new
// sheet.
TEST_F(ScanFixture, FeederAddsEverySheetInOrderBeforeThePageAsked) {
    SaneSession session;
    CImbrelDoc doc;
    for (int i = 0; i < 2; ++i) {
        doc.pages.push_back(std::make_unique<CScannedBitmap>(100));
        doc.pages.back()->type = 100 + i;
    }
    ScanCommand scan(doc, session);
    ASSERT_TRUE(scan.OnScanPage([](PagePropModel& m) {
        m.feeder = true;
        m.pageNumber = 2;
        m.resolution = 100;
        m.pageSize = 2;
        m.colour = 1;
        return true;
    }));
    // The test backend's feeder holds ten sheets.
    ASSERT_EQ(doc.pages.size(), 12u);
    EXPECT_EQ(doc.pages[0]->type, 100);
    EXPECT_EQ(doc.pages[11]->type, 101);
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(doc.pages[i]->content.Copy().Width(), 500) << i;
        // Each sheet went to the page file as it came, not held in memory.
        EXPECT_GT(doc.pages[i]->content.StoredLength(), 0u) << i;
    }
    EXPECT_EQ(doc.currentPage, 1);
    doc.SizeWorkerResults()->WaitIdle();
}

// With dll.conf naming no backend, OnScanPage fails before asking for properties: the callback
// never runs and the box says there is no scanner. Once logging is on, the same condition goes
// only to the trace file and no box is shown.
TEST_F(ScanFixture, NoScannerSaysSoUnlessLogging) {
    WriteSaneConfig("\"Default\"", false);
    {
        SaneSession session;
        CImbrelDoc doc;
        ScanCommand scan(doc, session);
        bool asked = false;
        EXPECT_FALSE(scan.OnScanPage([&](PagePropModel&) { return asked = true; }));
        EXPECT_FALSE(asked);
        EXPECT_NE(Boxes().find("No scanner detected"), std::string::npos);
    }
    // The box log is removed so the second half sees only its own boxes.
    std::remove(boxes.c_str());
    TheApp().EnableLogging(orvo::paths::Join(folder, "trace.log"));
    SaneSession session;
    CImbrelDoc doc;
    ScanCommand scan(doc, session);
    scan.OnScanPage([](PagePropModel&) { return true; });
    EXPECT_EQ(Boxes(), "");
    EXPECT_NE(orvo::test::ReadFile(orvo::paths::Join(folder, "trace.log")).find("CImbrelDoc::OnScanPage - No scanner detected"),
              std::string::npos);
}

// Every read fails with an I/O error. Answered retry then cancel, the retry box comes up twice,
// and the scan ends with no page and the document unmodified. With logging on, no box is shown;
// instead the error is traced kAttemptsWithLogging times, along with the property-setting and
// acquire traces.
TEST_F(ScanFixture, ScannerErrorsGiveTheRetryBoxOrTheTraces) {
    const char* retryText = "An error occurred while trying to communicate with your scanner.";
    auto countOf = [](const std::string& text, const std::string& part) {
        size_t n = 0;
        // Overlapping matches are counted as well, because each search restarts one character
        // after the previous match.
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    };
    // Card size in gray; the resolution keeps whatever value the model started with.
    auto card = [](PagePropModel& m) {
        m.pageSize = 3;
        m.colour = 1;
        return true;
    };
    WriteSaneConfig("\"SANE_STATUS_IO_ERROR\"");
    {
        setenv("ORVO_MSGBOX_ANSWERS", "retry,cancel", 1);
        orvo::msgbox::ResetScriptedAnswers();
        SaneSession session;
        CImbrelDoc doc;
        ScanCommand scan(doc, session);
        EXPECT_FALSE(scan.OnScanPage(card));
        EXPECT_EQ(countOf(Boxes(), retryText), 2u) << Boxes();
        EXPECT_TRUE(doc.pages.empty());
        EXPECT_FALSE(doc.IsModified());
    }
    {
        std::remove(boxes.c_str());
        std::string trace = orvo::paths::Join(folder, "trace.log");
        TheApp().EnableLogging(trace);
        SaneSession session;
        CImbrelDoc doc;
        ScanCommand scan(doc, session);
        EXPECT_FALSE(scan.OnScanPage(card));
        EXPECT_EQ(Boxes(), "");
        std::string text = orvo::test::ReadFile(trace);
        EXPECT_EQ(countOf(text, "CImbrelDoc::OnScanPage - An error occured while trying to communicate with the scanner"),
                  size_t(kAttemptsWithLogging));
        EXPECT_NE(text.find("CImbrelDoc::OnScanPage - Setting twain properties"), std::string::npos);
        EXPECT_NE(text.find("CImbrelDoc::OnScanPage - bRet after Acquire: "), std::string::npos);
    }
}

// A cancelled read counts as a successful command that adds nothing and shows no box.
TEST_F(ScanFixture, AScanTheUserCancelsCountsAsDone) {
    WriteSaneConfig("\"SANE_STATUS_CANCELLED\"");
    SaneSession session;
    CImbrelDoc doc;
    ScanCommand scan(doc, session);
    EXPECT_TRUE(scan.OnScanPage([](PagePropModel& m) {
        m.pageSize = 3;
        m.colour = 1;
        return true;
    }));
    EXPECT_EQ(Boxes(), "");
    EXPECT_TRUE(doc.pages.empty());
}

// A scripted session: the position rules without a scanner.
class FakeSession : public ScanSession {
public:
    // The number of images Acquire delivers; 0 gives a scan that brings nothing.
    int images = 2;
    bool IsAvailable() override { return true; }
    bool EnumSources(std::vector<std::string>* names, int* result) override {
        *names = {"fake"};
        *result = 1;
        return true;
    }
    bool SetProperties(const ScanProperties&) override { return true; }
    // Delivers images 10 and 11 pixels wide, so their order in the document can be read from the
    // widths. It stops early when the callback refuses an image and always reports success.
    int Acquire(bool, const std::function<bool(PageImage&&)>& perImage) override {
        for (int i = 0; i < images; ++i) {
            PageImage image = PageImage::Create(10 + i, 10, 8);
            if (!perImage(std::move(image))) break;
        }
        return kAcquireSuccess;
    }
    void CloseSession() override {}
};

// The three pages without images read as width 0. New images go in before the page number asked,
// and the current page becomes the first new one: page 2 gives index 1, page 4 (count + 1) appends
// and gives 3, and page 1 gives 0.
TEST_F(ScanFixture, NewPagesGoBeforeThePageNumberAsked) {
    struct Case { int pageNumber; std::vector<int> widths; int current; };
    const Case cases[] = {
        {2, {0, 10, 11, 0, 0}, 1},   // new1, new2 at 2 and 3; former page 2 is page 4
        {4, {0, 0, 0, 10, 11}, 3},   // count + 1: appended
        {1, {10, 11, 0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        FakeSession session;
        CImbrelDoc doc;
        for (int i = 0; i < 3; ++i) doc.pages.push_back(std::make_unique<CScannedBitmap>(100));
        ScanCommand scan(doc, session);
        ASSERT_TRUE(scan.OnScanPage([&](PagePropModel& m) {
            m.pageNumber = c.pageNumber;
            return true;
        }));
        std::vector<int> widths;
        for (const auto& p : doc.pages) widths.push_back(p->content.Copy().Width());
        EXPECT_EQ(widths, c.widths) << c.pageNumber;
        EXPECT_EQ(doc.currentPage, c.current);
        doc.SizeWorkerResults()->WaitIdle();
    }
    // No image delivered: only the current page moves.
    FakeSession empty;
    empty.images = 0;
    CImbrelDoc doc;
    ScanCommand scan(doc, empty);
    ASSERT_TRUE(scan.OnScanPage([](PagePropModel&) { return true; }));
    EXPECT_TRUE(doc.pages.empty());
    EXPECT_EQ(doc.currentPage, 0);
    // Cancel in the dialog does nothing.
    EXPECT_FALSE(scan.OnScanPage([](PagePropModel&) { return false; }));
}

}  // namespace
}  // namespace imbrel
