// The validity marks drawn as the viewer draws them: every mark stays
// inside the bounding box it is answered with, and the logo is a plain shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "pdfplugin/sources/DSHandler/appearance_marks.h"
#include "support/pdf_tools.h"
#include "support/test_env.h"
#include "tools/pdfhost/sample_pdf.h"

namespace {

struct MarkCase {
    const char* name;
    const char* stream;
    PvFixedRect box;
};

// A mark rendered on a gray ground with a margin around its box, so that
// the box is about 1000 pixels high.
struct DrawnMark {
    orvo::test::GrayPixels image;
    int ground = 0;
    double margin = 0;
    double height = 0;
    double pixel = 0;  // box units per pixel

    bool Inked(int x, int y) const { return std::abs(image.At(x, y) - ground) >= 24; }
    double X(int x) const { return -margin + (x + 0.5) * pixel; }
    double Y(int y) const { return height + margin - (y + 0.5) * pixel; }
};

DrawnMark Draw(const MarkCase& c) {
    DrawnMark drawn;
    const double width = orvo::pdfviewer::FixedToDouble(c.box.right);
    drawn.height = orvo::pdfviewer::FixedToDouble(c.box.bottom);
    drawn.margin = drawn.height / 10;
    const int dpi = static_cast<int>(72 * 1000 / drawn.height);
    drawn.pixel = 72.0 / dpi;
    std::ostringstream page;
    page.precision(12);
    page << "0.5 g " << -drawn.margin << " " << -drawn.margin << " " << width + 2 * drawn.margin << " "
         << drawn.height + 2 * drawn.margin << " re f\n"
         << c.stream << "\n";
    std::ostringstream media;
    media.precision(12);
    media << "[" << -drawn.margin << " " << -drawn.margin << " " << width + drawn.margin << " "
          << drawn.height + drawn.margin << "]";
    const std::string content = page.str();
    const std::string path = orvo::test::MakeTempFolder("mark") + "/mark.pdf";
    orvo::test::WriteFile(path, pdfhost::AssemblePdf({
                                    "<< /Type /Catalog /Pages 2 0 R >>",
                                    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox " + media.str() + " /Contents 4 0 R >>",
                                    "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                                        "\nendstream",
                                }));
    drawn.image = orvo::test::RenderPdfPage(path, 1, dpi);
    if (drawn.image.width > 0) drawn.ground = drawn.image.At(drawn.image.width / 2, 1);
    return drawn;
}

TEST(ValidityMarks, StayInsideTheirBoxes) {
    const MarkCase cases[] = {
        {"valid", penvoss::kValidMark, penvoss::kValidBox},
        {"unknown", penvoss::kUnknownMark, penvoss::kSquareBox},
        {"invalid", penvoss::kInvalidMark, penvoss::kSquareBox},
        {"logo", penvoss::kLogoMark, penvoss::kSquareBox},
    };
    for (const MarkCase& c : cases) {
        const DrawnMark drawn = Draw(c);
        ASSERT_GT(drawn.image.width, 0) << c.name;
        double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
        for (int y = 0; y < drawn.image.height; ++y) {
            for (int x = 0; x < drawn.image.width; ++x) {
                if (!drawn.Inked(x, y)) continue;
                left = std::min(left, drawn.X(x));
                right = std::max(right, drawn.X(x));
                bottom = std::min(bottom, drawn.Y(y));
                top = std::max(top, drawn.Y(y));
            }
        }
        ASSERT_LT(left, right) << c.name << ": nothing drawn";
        // Smoothing may colour the pixel that holds the edge.
        const double slack = 1.5 * drawn.pixel;
        EXPECT_GE(left, -slack) << c.name;
        EXPECT_LE(right, orvo::pdfviewer::FixedToDouble(c.box.right) + slack) << c.name;
        EXPECT_GE(bottom, -slack) << c.name;
        EXPECT_LE(top, drawn.height + slack) << c.name;
    }
}

// The logo is a plain mark of its own, no letter: one solid shape, so every
// row and every column of its ink is a single run, and it fills a good part
// of its box.
TEST(ValidityMarks, LogoIsOneSolidShape) {
    const DrawnMark drawn = Draw({"logo", penvoss::kLogoMark, penvoss::kSquareBox});
    ASSERT_GT(drawn.image.width, 0);
    const int width = drawn.image.width;
    const int height = drawn.image.height;
    long inked = 0;
    int splitRows = 0, splitColumns = 0;
    // Runs of ink along a line of `count` pixels.
    auto runs = [&](int count, auto&& inkedAt) {
        int found = 0;
        bool inside = false;
        for (int i = 0; i < count; ++i) {
            const bool ink = inkedAt(i);
            if (ink && !inside) ++found;
            inside = ink;
        }
        return found;
    };
    for (int y = 0; y < height; ++y) {
        splitRows += runs(width, [&](int x) { return drawn.Inked(x, y); }) > 1;
        for (int x = 0; x < width; ++x) inked += drawn.Inked(x, y);
    }
    for (int x = 0; x < width; ++x) splitColumns += runs(height, [&](int y) { return drawn.Inked(x, y); }) > 1;
    EXPECT_EQ(splitRows, 0);
    EXPECT_EQ(splitColumns, 0);
    const double boxPixels = (99 / drawn.pixel) * (99 / drawn.pixel);
    EXPECT_GT(static_cast<double>(inked) / boxPixels, 0.4);
}

}  // namespace
