/*
 * Tests the PDF export. PlaceImage decides where a stored JPEG sits on a letter page, MakePdf asks
 * a PageSource to write each page's JPEG into a temporary folder and adds it to a libharu
 * document, and ViewPdf saves the file and hands it to an opening program. The checks read the
 * saved file back through PDF helper tools, count pages, images and MediaBox entries, and parse
 * the transformation matrices of the content streams.
 */
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>

#include "output_fixtures.h"
#include "scanner/output/pdf_output.h"
#include "scanner/output/temp_files.h"
#include "scanner/output/view_pdf.h"
#include "support/pdf_tools.h"

namespace {

using imbrel::test::FileSource;
using imbrel::test::MakeJpeg;

// Sorted entry names without . and ..; a folder that cannot be opened reads as empty, just like an
// empty one.
std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The numbers before each "cm" operator of the file's content streams.
std::vector<std::vector<double>> Matrices(const std::string& text) {
    std::vector<std::vector<double>> found;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> tokens;
        std::string w;
        while (words >> w) tokens.push_back(w);
        // Starting at 6 guarantees six tokens before a cm; only a matrix written on one line with
        // its operator is found.
        for (size_t i = 6; i < tokens.size(); ++i) {
            if (tokens[i] != "cm") continue;
            std::vector<double> m;
            for (size_t k = i - 6; k < i; ++k) m.push_back(std::atof(tokens[k].c_str()));
            found.push_back(m);
        }
    }
    return found;
}

struct Placement {
    const char* name;
    unsigned iw, ih;
    float scale, y;
};

TEST(PdfPlacement, ImagesShrinkToFitAndSitAtTheTopLeft) {
    const Placement cases[] = {
        {"letter page at 200 dpi", 1700, 2200, 0.36f, 0},
        {"card at its pixel size", 350, 200, 1, 592},
        {"exactly the page", 612, 792, 1, 0},
        {"wide strip", 3060, 792, 0.2f, 3168},
        {"tall strip", 300, 1584, 0.5f, 0},
    };
    for (const Placement& c : cases) {
        SCOPED_TRACE(c.name);
        // Scale is the smallest of 1, 612 / width and 792 / height, and y is in image units under
        // that scale: the wide strip gives 612 / 3060 = 0.2 and 792 / 0.2 - 792 = 3168, the card
        // 792 - 200 = 592, so each image touches the top edge.
        imbrel::ImagePlacement at = imbrel::PlaceImage(612, 792, c.iw, c.ih);
        EXPECT_FLOAT_EQ(at.scale, c.scale);
        EXPECT_NEAR(at.y, c.y, 0.01);
        EXPECT_EQ(at.x, 0);
        EXPECT_EQ(at.width, static_cast<float>(c.iw));
        EXPECT_EQ(at.height, static_cast<float>(c.ih));
    }
}

TEST(PdfOutput, EveryPageBecomesALetterPageWithItsImageAtStoredSize) {
    const std::string fixtures = orvo::test::MakeTempFolder("jpegs");
    const std::string folder = orvo::test::MakeTempFolder("xtd");
    FileSource source;
    const std::string broken = fixtures + "/broken.jpg";
    orvo::test::WriteFile(broken, "\xFF\xD8 this is no JPEG");
    // Two real JPEGs, one file that starts like a JPEG but is none, and one page the source
    // refuses to write; the last two must still yield pages, only without an image.
    source.jpegs = {MakeJpeg(fixtures, 1700, 2200), broken, MakeJpeg(fixtures, 350, 200), ""};

    std::vector<std::string> traces;
    HPDF_Doc pdf = imbrel::NewPdfDocument();
    ASSERT_NE(pdf, nullptr);
    imbrel::MakePdf(pdf, folder, source, [&](const std::string& t) { traces.push_back(t); });
    const std::string out = orvo::test::MakeTempFolder("out") + "/doc.pdf";
    ASSERT_TRUE(imbrel::SavePdf(pdf, out));
    HPDF_Free(pdf);

    EXPECT_TRUE(orvo::test::PdfIsValid(out));
    EXPECT_EQ(orvo::test::PdfPageCount(out), 4);
    std::vector<orvo::test::PdfImage> images = orvo::test::PdfImages(out);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].page, 1);
    EXPECT_EQ(images[0].width, 1700);
    EXPECT_EQ(images[0].height, 2200);
    EXPECT_EQ(images[1].page, 3);
    EXPECT_EQ(images[1].width, 350);
    EXPECT_EQ(images[1].height, 200);

    const std::string text = orvo::test::PdfAsText(out);
    EXPECT_NE(text.find("/PageMode /UseOutlines"), std::string::npos);
    size_t boxes = 0;
    // Letter size in points as the text dump lays it out; all four pages must carry it.
    const std::string letter = "/MediaBox [\n    0\n    0\n    612\n    792\n  ]";
    for (size_t at = text.find(letter); at != std::string::npos; at = text.find(letter, at + 1)) {
        ++boxes;
    }
    EXPECT_EQ(boxes, 4u);
    // Each image page has a scale matrix and then the image's own matrix with PlaceImage's offset;
    // the failed pages add none.
    const std::vector<std::vector<double>> expected = {
        {0.36, 0, 0, 0.36, 0, 0}, {1700, 0, 0, 2200, 0, 0}, {1, 0, 0, 1, 0, 0}, {350, 0, 0, 200, 0, 592}};
    std::vector<std::vector<double>> matrices = Matrices(text);
    ASSERT_EQ(matrices.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        for (size_t k = 0; k < 6; ++k) EXPECT_NEAR(matrices[i][k], expected[i][k], 0.001) << i << "," << k;
    }
    // Compressed as a whole: the saved file carries no plain content stream.
    EXPECT_EQ(orvo::test::ReadFile(out).find(" cm"), std::string::npos);

    // Each JPEG was made in the folder and is gone again.
    ASSERT_EQ(source.written.size(), 4u);
    // rfind at 0 tests a prefix: every JPEG path lies inside the given folder.
    for (const std::string& path : source.written) EXPECT_EQ(path.rfind(folder + "/", 0), 0u) << path;
    EXPECT_TRUE(FolderNames(folder).empty());
    EXPECT_NE(std::find(traces.begin(), traces.end(), "Creating tmp file for jpeg conversion: " + source.written[0]),
              traces.end());
}

TEST(PdfOutput, TemporaryNamesAreNewFilesInTheirFolder) {
    const std::string folder = orvo::test::MakeTempFolder("names");
    const std::string a = imbrel::CreateTemporaryName(folder, ".jpg");
    const std::string b = imbrel::CreateTemporaryName(folder, ".jpg");
    // Each call creates its file, so a second call gets another name; the result is a bare name,
    // and a missing folder gives an empty one.
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    EXPECT_EQ(a.find('/'), std::string::npos);
    EXPECT_TRUE(orvo::test::FileExists(folder + "/" + a));
    EXPECT_TRUE(imbrel::CreateTemporaryName(folder + "/missing", ".jpg").empty());

    // Only the extension changes.
    EXPECT_EQ(imbrel::PdfNameFor(folder + "/orv1A.tmp"), folder + "/orv1A.pdf");
}

TEST(PdfCommand, LeavesItsTwoFilesAndOpensThePdfOnce) {
    const std::string folder = orvo::test::MakeTempFolder("xtd");
    const std::string record = orvo::test::TestRoot() + "/opened.txt";
    const std::string opener = orvo::test::TestRoot() + "/opener.sh";
    // The script appends its argument count and first argument, so the record shows how often and
    // with what the PDF was opened.
    orvo::test::WriteFile(opener, "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> " + record + "\n");
    chmod(opener.c_str(), 0755);
    setenv("ORVO_OPEN_PROGRAM", opener.c_str(), 1);

    FileSource source;
    source.jpegs = {MakeJpeg(orvo::test::MakeTempFolder("jpegs"), 400, 300)};
    std::vector<std::string> traces;
    imbrel::ViewPdfResult result =
        imbrel::ViewPdf(folder, source, false, [&](const std::string& t) { traces.push_back(t); });
    // Cleared right after the call so later tests do not run the script.
    unsetenv("ORVO_OPEN_PROGRAM");
    ASSERT_TRUE(result.created);
    EXPECT_TRUE(result.opened);
    EXPECT_EQ(orvo::test::PdfPageCount(result.pdfPath), 1);
    EXPECT_EQ(orvo::test::ReadFile(result.tmpPath), "");
    const std::string tmpName = result.tmpPath.substr(folder.size() + 1);
    const std::string pdfName = result.pdfPath.substr(folder.size() + 1);
    // Exactly two files remain, the empty .tmp and the PDF, sharing one stem.
    EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{pdfName, tmpName}));
    EXPECT_EQ(pdfName.substr(0, pdfName.size() - 4), tmpName.substr(0, tmpName.size() - 4));
    EXPECT_TRUE(std::regex_match(tmpName, std::regex("orv[0-9A-F]{1,4}\\.tmp"))) << tmpName;
    // Waits up to 5 seconds (500 x 10 ms) for the opener, then 50 ms more so a second opening
    // would also reach the record.
    for (int i = 0; i < 500 && !orvo::test::FileExists(record); ++i) usleep(10000);
    usleep(50000);
    EXPECT_EQ(orvo::test::ReadFile(record), "1|" + result.pdfPath + "\n");
    EXPECT_EQ(traces.front(), "On PDF View");
}

}  // namespace
