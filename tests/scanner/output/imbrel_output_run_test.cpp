// The built imbrel program's unattended output and its Print command, with
// a print scheduler of the test's own, under the display ctest runs on.
#include <gtest/gtest.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "../imbrel_program_fixture.h"
#include "scanner/ui/toolbar_icons.h"
#include "support/pdf_tools.h"
#include "support/print_scheduler.h"
#include "support/screen_wait.h"
#include "support/wx_toolkit.h"

namespace {

const std::string kIbdTool = std::string(ORVO_BIN_DIR) + "/ibdtool";

// The toolkit in the test process, to draw the program's own tool icons.
[[maybe_unused]] ::testing::Environment* const g_environment = orvo::test::StartWxToolkit("imbrel_output_run_tests");

// The top left corner of the first place where `icon` stands pixel for
// pixel in `shot`; -1, -1 when it stands nowhere.
std::pair<int, int> FindIcon(const imbrel::PageImage& shot, const wxImage& icon) {
    for (int y = 0; y + icon.GetHeight() <= shot.Height(); ++y) {
        for (int x = 0; x + icon.GetWidth() <= shot.Width(); ++x) {
            bool same = true;
            for (int iy = 0; same && iy < icon.GetHeight(); ++iy) {
                for (int ix = 0; same && ix < icon.GetWidth(); ++ix) {
                    const uint32_t rgb = (uint32_t{icon.GetRed(ix, iy)} << 16) |
                                         (uint32_t{icon.GetGreen(ix, iy)} << 8) | icon.GetBlue(ix, iy);
                    same = shot.GetPixel(x + ix, y + iy) == rgb;
                }
            }
            if (same) return {x, y};
        }
    }
    return {-1, -1};
}

// Where a page's dark image stands on its paper: its corner and size in
// fractions of the paper's width (a preview may show less than the
// paper's height).
struct Placement {
    double left = -1, top = -1, width = -1, height = -1;
};

std::string Text(const Placement& p) {
    char text[96];
    std::snprintf(text, sizeof text, "at %.3f, %.3f, %.3f x %.3f", p.left, p.top, p.width, p.height);
    return text;
}

// On the printed paper: the box of the dark pixels of the PDF's first page.
Placement PrintedPlacement(const std::string& pdf) {
    const orvo::test::GrayPixels paper = orvo::test::RenderPdfPage(pdf, 1, 72);
    int left = paper.width, top = paper.height, right = -1, bottom = -1;
    for (int y = 0; y < paper.height; ++y) {
        for (int x = 0; x < paper.width; ++x) {
            if (paper.At(x, y) >= 100) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {};
    const double w = paper.width;
    return {left / w, top / w, (right - left + 1) / w, (bottom - top + 1) / w};
}

// In a screenshot of the preview: the page's dark gray image is the box of
// the rows with a long run of it (text has no such runs); the paper is
// white up to its black border, walked out from the image.
Placement PreviewPlacement(const imbrel::PageImage& shot) {
    const auto gray = [&](int x, int y) { return static_cast<int>((shot.GetPixel(x, y) >> 16) & 0xff); };
    const auto dark = [&](int x, int y) { return gray(x, y) >= 16 && gray(x, y) <= 64; };
    int left = shot.Width(), right = -1, top = -1, bottom = -1;
    for (int y = 0; y < shot.Height(); ++y) {
        for (int x = 0; x < shot.Width();) {
            int end = x;
            while (end < shot.Width() && dark(end, y)) ++end;
            if (end - x >= 100) {
                left = std::min(left, x);
                right = std::max(right, end - 1);
                if (top < 0) top = y;
                bottom = y;
            }
            x = std::max(end, x + 1);
        }
    }
    if (right < 0) return {};
    const int midY = (top + bottom) / 2;
    const int midX = (left + right) / 2;
    const auto white = [&](int x, int y) { return gray(x, y) >= 250; };
    int paperLeft = left, paperRight = right, paperTop = top;
    while (paperLeft > 0 && white(paperLeft - 1, midY)) --paperLeft;
    while (paperRight + 1 < shot.Width() && white(paperRight + 1, midY)) ++paperRight;
    while (paperTop > 0 && white(midX, paperTop - 1)) --paperTop;
    const double w = paperRight - paperLeft + 1;
    return {(left - paperLeft) / w, (top - paperTop) / w, (right - left + 1) / w, (bottom - top + 1) / w};
}

class ImbrelOutputRun : public imbrel_test::ImbrelProgram {
protected:
    void SetUp() override {
        ImbrelProgram::SetUp();
        ASSERT_TRUE(scheduler.Start());
        ASSERT_TRUE(scheduler.AddFileQueue("office"));
        ASSERT_TRUE(scheduler.SetDefault("office"));
        docs = orvo::test::MakeTempFolder("docs");
        out = orvo::test::MakeTempFolder("out");
    }

    // A document of three pages: a dark gray full page, a white card and a
    // white 1-bit page.
    std::string MakeDocument(const std::string& name) {
        std::string dark = orvo::paths::Join(docs, "dark.pnm");
        orvo::test::WriteFile(dark, "P5\n850 1100\n255\n" + std::string(850 * 1100, '\x20'));
        std::string path = orvo::paths::Join(docs, name);
        EXPECT_EQ(orvo::test::RunProgram({kIbdTool, "make", path, "--title", "Ward 7", "@" + dark, "350x200:24",
                                          "400x300:1"}),
                  0);
        return path;
    }
    // Runs imbrel to its end; its exit code, -1 when it did not end in time.
    int Run(const std::vector<std::string>& args) {
        if (!Start(args)) return -1;
        auto result = orvo::process::Wait(pid, 60000);
        if (result.status != orvo::process::WaitStatus::Exited) return -1;
        pid = -1;
        return result.exitCode;
    }
    std::string Boxes() { return orvo::test::FileExists(boxes) ? orvo::test::ReadFile(boxes) : ""; }
    void LogTrace() { WriteConfig("logging=true\n"); }
    static void Key(const std::string& window, const std::string& key) { Keys(window, {key}); }
    // The File menu's item with that mnemonic.
    static void MenuItem(const std::string& window, const std::string& mnemonic) {
        Key(window, "alt+f");
        Pause("0.5");
        Xdotool({"key", "--clearmodifiers", mnemonic});
    }

    orvo::test::PrintScheduler scheduler;
    std::string docs, out;
};

TEST_F(ImbrelOutputRun, AnOutputFileRunEndsByItselfWithItsOutputAndWithoutTheDocument) {
    orvo::test::FileQueueOptions postscript;
    postscript.pdf = false;
    ASSERT_TRUE(scheduler.AddFileQueue("laser", postscript));
    struct Case {
        const char* name;
        const char* printer;
        bool pdf;
        const char* starts;  // the output file's first bytes
    };
    const Case cases[] = {
        {"prt2pdf", "office", true, "%PDF"},
        {"printed into the file", "office", false, "%PDF"},
        {"printed by a PostScript printer", "laser", false, "%!PS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string doc = MakeDocument("copy.ibd");
        const std::string output = orvo::paths::Join(out, std::string(c.name) + ".out");
        std::vector<std::string> args = {"-pf=" + output, "-pp=" + std::string(c.printer)};
        if (c.pdf) args.push_back("-prt2pdf");
        args.push_back(doc);
        ASSERT_EQ(Run(args), 0);
        EXPECT_FALSE(orvo::test::FileExists(doc));
        EXPECT_EQ(Boxes(), "");
        ASSERT_TRUE(orvo::test::FileExists(output));
        const std::string bytes = orvo::test::ReadFile(output);
        EXPECT_EQ(bytes.substr(0, 4), c.starts);
        if (bytes.substr(0, 4) == "%PDF") {
            EXPECT_TRUE(orvo::test::PdfIsValid(output));
            EXPECT_EQ(orvo::test::PdfPageCount(output), 3);
        } else {
            EXPECT_NE(bytes.find("%%Pages: 3"), std::string::npos);
        }
        if (c.pdf) {
            // Each page's image at its stored size, the 1-bit page as gray.
            std::vector<orvo::test::PdfImage> images = orvo::test::PdfImages(output);
            ASSERT_EQ(images.size(), 3u);
            const int sizes[3][2] = {{850, 1100}, {350, 200}, {400, 300}};
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(images[i].page, i + 1);
                EXPECT_EQ(images[i].width, sizes[i][0]);
                EXPECT_EQ(images[i].height, sizes[i][1]);
            }
        }
    }
    EXPECT_EQ(scheduler.CompletedJobs(), 0);  // nothing went to a queue
}

TEST_F(ImbrelOutputRun, TheShellsPrintVerbsPrintAndEndWithoutADisplay) {
    ASSERT_TRUE(scheduler.AddFileQueue("lab"));
    environment.push_back({"DISPLAY", ""});
    struct Case {
        const char* name;
        std::vector<std::string> verb;  // before the document; the printer after it
        const char* printer;            // the queue that gets the job, nullptr for none
        int exitCode;
        const char* box;                // in the message box, "" for none
    };
    const Case cases[] = {
        {"-p: the default printer", {"-p"}, "office", 0, ""},
        {"-pt: the named printer", {"-pt"}, "lab", 0, ""},
        {"-pt: a printer that does not exist", {"-pt"}, nullptr, 1, "There is no printer named nowhere."},
    };
    int jobs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string doc = MakeDocument("chart.ibd");
        std::vector<std::string> args = c.verb;
        args.push_back(doc);
        if (c.verb[0] == "-pt") args.push_back(c.printer ? c.printer : "nowhere");
        orvo::test::WriteFile(boxes, "");
        ASSERT_EQ(Run(args), c.exitCode);
        if (*c.box) {
            EXPECT_NE(Boxes().find(c.box), std::string::npos) << Boxes();
        } else {
            EXPECT_EQ(Boxes(), "");
        }
        EXPECT_TRUE(orvo::test::FileExists(doc));  // printing keeps the document
        if (!c.printer) continue;
        ++jobs;
        ASSERT_TRUE(scheduler.WaitForJobs());
        EXPECT_EQ(scheduler.CompletedJobs(), jobs);
        const std::string printed = scheduler.OutputPath(c.printer);
        EXPECT_TRUE(orvo::test::PdfIsValid(printed));
        EXPECT_EQ(orvo::test::PdfPageCount(printed), 3);
        EXPECT_LT(orvo::test::RenderPdfPage(printed, 1, 36).At(20, 30), 60);  // the dark first page
    }
    EXPECT_EQ(scheduler.CompletedJobs(), 2);
}

TEST_F(ImbrelOutputRun, AnOutputFileRunNeedsNoDisplay) {
    environment.push_back({"DISPLAY", ""});
    const std::string doc = MakeDocument("copy.ibd");
    const std::string output = orvo::paths::Join(out, "copy.pdf");
    ASSERT_EQ(Run({"-pf=" + output, "-pp=office", "-prt2pdf", doc}), 0);
    EXPECT_TRUE(orvo::test::PdfIsValid(output));
    EXPECT_EQ(orvo::test::PdfPageCount(output), 3);
    EXPECT_EQ(Boxes(), "");
}

TEST_F(ImbrelOutputRun, AnUnknownPrinterLeavesItsMessageInTheOutputFile) {
    const std::string doc = MakeDocument("copy.ibd");
    const std::string output = orvo::paths::Join(out, "chart.pdf");
    ASSERT_EQ(Run({"-pf=" + output, "-prt2pdf", "-pp=nowhere", doc}), 0);
    const std::string message = "imbrel.exe:GetPrinterDevice called failed to find printer nowhere!";
    EXPECT_EQ(orvo::test::ReadFile(output), message);
    EXPECT_NE(Boxes().find(message), std::string::npos);  // shown through the seam, answered by nobody
    EXPECT_TRUE(orvo::test::FileExists(doc));  // no output: the document stays
}

TEST_F(ImbrelOutputRun, AnOutputFileRunKeepsItsDocumentAfterAnyFailureAndTracesWhy) {
    LogTrace();
    auto int32 = [](int32_t v) {
        std::string bytes;
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
        return bytes;
    };
    std::string random(2048, '\0');
    uint32_t seed = 99;
    for (char& c : random) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    // A page whose header promises 8192 x 8192 pixels, beside an ordinary one.
    const std::string huge = "P5\n8192 8192\n255\n" + std::string(64, '\x20');
    const std::string small("P5\n2 2\n255\n\x10\x10\x10\x10", 15);
    std::string big = "Big\n2\n";
    for (const std::string& image : {huge, small})
        big += int32(0) + int32(0) + int32(1) + int32(100) + int32(100) + int32(int32_t(image.size())) + image;
    struct Case {
        const char* name;
        std::string bytes;  // the document; "" = a good one
        const char* printer;
        const char* outputFolder;
        std::string why;  // traced
    };
    const Case cases[] = {
        {"random bytes", random, "office", "out", " is not an Imbrel document."},
        {"a printer that does not exist", "", "nowhere", "out", "the printer nowhere was not found"},
        {"a PDF that cannot be saved", "", "office", "missing", "the PDF could not be saved as "},
        {"a page beyond the pixel cap", big, "office", "out", "1 page was left out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string doc = orvo::paths::Join(docs, "only.ibd");
        if (c.bytes.empty())
            doc = MakeDocument("only.ibd");
        else
            orvo::test::WriteFile(doc, c.bytes);
        const std::string before = orvo::test::ReadFile(doc);
        const std::string output = orvo::paths::Join(root, std::string(c.outputFolder) + "/only.pdf");
        orvo::paths::MakeFolders(orvo::paths::Join(root, "out"));
        ASSERT_EQ(Run({"-pf=" + output, "-prt2pdf", "-pp=" + std::string(c.printer), doc}), 0);
        ASSERT_TRUE(orvo::test::FileExists(doc));
        EXPECT_EQ(orvo::test::ReadFile(doc), before);
        const std::string trace = Trace();
        EXPECT_NE(trace.find("CImbrelApp::ExitInstance - Keeping " + doc + ": "), std::string::npos) << trace;
        EXPECT_NE(trace.find(c.why), std::string::npos) << trace;
    }
}

TEST_F(ImbrelOutputRun, PrintSendsThePagesOrTheirSelectionsToThePrinter) {
    LogTrace();
    const std::string doc = MakeDocument("chart.ibd");
    ASSERT_TRUE(Start({doc}));
    // An opened document shows its stored title, not its file's name.
    std::string main = FindWindow("^Ward 7 - Page 1 of 3 - Imbrel$");
    ASSERT_FALSE(main.empty()) << Trace();
    struct Case {
        const char* name;
        const char* key;  // pressed in the Print dialog before Return
        bool firstPageDark;
        uint32_t printSelection;  // the profile value afterwards
    };
    // The document's pages have no selection: printing selections only
    // leaves them blank.
    const Case cases[] = {
        {"every page", nullptr, true, 0},
        {"selections only", "alt+s", false, 1},
    };
    int jobs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Key(main, "ctrl+p");
        std::string dialog = FindWindow("^Print$");
        ASSERT_FALSE(dialog.empty()) << Trace();
        if (c.key) Key(dialog, c.key);
        Key(dialog, "Return");
        ++jobs;
        for (int i = 0; i < 300 && scheduler.CompletedJobs() < jobs; ++i) orvo::test::RunProgram({"/bin/sleep", "0.1"});
        ASSERT_TRUE(scheduler.WaitForJobs());
        EXPECT_EQ(scheduler.CompletedJobs(), jobs);
        const std::string printed = scheduler.OutputPath("office");
        EXPECT_TRUE(orvo::test::PdfIsValid(printed));
        EXPECT_EQ(orvo::test::PdfPageCount(printed), 3);
        const int gray = orvo::test::RenderPdfPage(printed, 1, 36).At(20, 30);  // near the printable corner
        EXPECT_EQ(gray < 60, c.firstPageDark) << gray;
        EXPECT_EQ(orvo::reg::GetDWord(orvo::reg::Hive::CurrentUser,
                                      "Software\\Local AppWizard-Generated Applications\\Imbrel\\View",
                                      "Print Selection"),
                  c.printSelection);
    }
    std::string trace = Trace();
    auto count = [&trace](const std::string& line) {
        int n = 0;
        for (size_t at = trace.find(line + "\n"); at != std::string::npos; at = trace.find(line + "\n", at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("imbrelview -- OnPrint"), 6);
    // Each drawn page's image; the blank pages of the selections draw none.
    EXPECT_EQ(count("CImbrelView::OnDraw - creating LBitmap -- leadtools bitmap object"), 3);
    EXPECT_TRUE(orvo::test::FileExists(doc));  // kept without an output file
}

TEST_F(ImbrelOutputRun, PrintSetupChoosesThePrinterAndPreviewDrawsThePages) {
    ASSERT_TRUE(scheduler.AddFileQueue("lab"));
    LogTrace();
    const std::string doc = MakeDocument("chart.ibd");
    ASSERT_TRUE(Start({doc}));
    std::string main = FindWindow("Page 1 of 3");
    ASSERT_FALSE(main.empty()) << Trace();

    MenuItem(main, "r");
    std::string setup = FindWindow("^Print Setup$");
    ASSERT_FALSE(setup.empty()) << Trace();
    Key(setup, "Up");  // "lab", above the default "office"
    Key(setup, "Return");
    for (int i = 0; i < 100 && !FindWindow("^Print Setup$", 100).empty(); ++i) {}

    Key(main, "ctrl+p");
    std::string dialog = FindWindow("^Print$");
    ASSERT_FALSE(dialog.empty()) << Trace();
    Key(dialog, "Return");
    for (int i = 0; i < 300 && scheduler.CompletedJobs() < 1; ++i) orvo::test::RunProgram({"/bin/sleep", "0.1"});
    ASSERT_TRUE(scheduler.WaitForJobs());
    EXPECT_EQ(orvo::test::PdfPageCount(scheduler.OutputPath("lab")), 3);
    EXPECT_FALSE(orvo::test::FileExists(scheduler.OutputPath("office")));

    MenuItem(main, "v");
    std::string preview = FindWindow("^Print Preview$");
    ASSERT_FALSE(preview.empty()) << Trace();
    int drawn = 0;
    for (int i = 0; i < 100 && drawn < 4; ++i) {
        std::string trace = Trace();
        drawn = 0;
        for (size_t at = trace.find("imbrelview -- OnPrint\n"); at != std::string::npos;
             at = trace.find("imbrelview -- OnPrint\n", at + 1))
            ++drawn;
        if (drawn < 4) orvo::test::RunProgram({"/bin/sleep", "0.1"});
    }
    EXPECT_GE(drawn, 4);  // three printed pages, then the preview's first

    // The preview shows the first page where the print put it on the paper,
    // at the same size.
    const Placement printed = PrintedPlacement(scheduler.OutputPath("lab"));
    ASSERT_GT(printed.left, 0.02) << Text(printed);  // the printable area's corner, not the paper's
    EXPECT_TRUE(orvo::test::SeenWithin([&] {
        const Placement shown = PreviewPlacement(Screenshot(preview));
        const double tolerance = 0.008;  // about 5 pixels of the preview's paper
        if (std::abs(shown.left - printed.left) <= tolerance && std::abs(shown.top - printed.top) <= tolerance &&
            std::abs(shown.width - printed.width) <= tolerance && std::abs(shown.height - printed.height) <= tolerance)
            return std::string();
        return "preview " + Text(shown) + ", printed " + Text(printed);
    }));
}

TEST_F(ImbrelOutputRun, ThePdfButtonLeavesThePdfBesideItsTmpFileAndOpensIt) {
    const std::string opened = orvo::paths::Join(out, "opened.txt");
    const std::string opener = orvo::paths::Join(out, "opener.sh");
    orvo::test::WriteFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + opened + "'\n");
    ASSERT_EQ(orvo::test::RunProgram({"/bin/chmod", "755", opener}), 0);
    environment.push_back({"ORVO_OPEN_PROGRAM", opener});
    const std::string doc = MakeDocument("chart.ibd");
    ASSERT_TRUE(Start({doc}));
    std::string main = FindWindow("Page 1 of 3");
    ASSERT_FALSE(main.empty());
    // The toolbar's PDF button, found by its icon wherever the theme puts it.
    Xdotool({"windowraise", main});
    Xdotool({"windowfocus", "--sync", main});
    const wxImage icon = imbrel::MakeToolIcon(imbrel::ToolIcon::Pdf).ConvertToImage();
    std::pair<int, int> at{-1, -1};
    for (int i = 0; i < 50 && at.first < 0; ++i) {
        at = FindIcon(Screenshot(main), icon);
        if (at.first < 0) Pause("0.1");
    }
    ASSERT_GE(at.first, 0) << "no PDF button on the window";
    Xdotool({"mousemove", "--window", main, std::to_string(at.first + icon.GetWidth() / 2),
             std::to_string(at.second + icon.GetHeight() / 2), "click", "1"});
    for (int i = 0; i < 300 && !orvo::test::FileExists(opened); ++i) orvo::test::RunProgram({"/bin/sleep", "0.1"});
    ASSERT_TRUE(orvo::test::FileExists(opened));
    orvo::test::RunProgram({"/bin/sleep", "0.5"});
    std::string pdf = orvo::test::ReadFile(opened);
    ASSERT_FALSE(pdf.empty());
    ASSERT_EQ(pdf.find('\n'), pdf.size() - 1) << pdf;  // started once, with one argument
    pdf.pop_back();
    EXPECT_EQ(pdf.substr(0, docs.size() + 5), docs + "/XTD/");
    EXPECT_EQ(pdf.substr(pdf.size() - 4), ".pdf");
    EXPECT_TRUE(orvo::test::PdfIsValid(pdf));
    EXPECT_EQ(orvo::test::PdfPageCount(pdf), 3);
    const std::string tmp = pdf.substr(0, pdf.size() - 4) + ".tmp";
    ASSERT_TRUE(orvo::test::FileExists(tmp));
    EXPECT_EQ(orvo::test::ReadFile(tmp), "");
}

}  // namespace
