// The validity marks drawn as the viewer draws them: every mark stays
// inside the bounding box it is answered with.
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

// Inked area of the mark on a gray ground with a margin around its box,
// in the box's units; rendered so that the box is about 1000 pixels high.
TEST(ValidityMarks, StayInsideTheirBoxes) {
    const MarkCase cases[] = {
        {"valid", penvoss::kValidMark, penvoss::kValidBox},
        {"unknown", penvoss::kUnknownMark, penvoss::kSquareBox},
        {"invalid", penvoss::kInvalidMark, penvoss::kSquareBox},
        {"logo", penvoss::kLogoMark, penvoss::kSquareBox},
    };
    for (const MarkCase& c : cases) {
        const double width = orvo::pdfviewer::FixedToDouble(c.box.right);
        const double height = orvo::pdfviewer::FixedToDouble(c.box.bottom);
        const double margin = height / 10;
        const int dpi = static_cast<int>(72 * 1000 / height);
        const double pixel = 72.0 / dpi;  // box units per pixel
        std::ostringstream page;
        page.precision(12);
        page << "0.5 g " << -margin << " " << -margin << " " << width + 2 * margin << " " << height + 2 * margin
             << " re f\n"
             << c.stream << "\n";
        std::ostringstream media;
        media.precision(12);
        media << "[" << -margin << " " << -margin << " " << width + margin << " " << height + margin << "]";
        const std::string content = page.str();
        const std::string path = orvo::test::MakeTempFolder("mark") + "/mark.pdf";
        orvo::test::WriteFile(path, pdfhost::AssemblePdf({
                                        "<< /Type /Catalog /Pages 2 0 R >>",
                                        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                        "<< /Type /Page /Parent 2 0 R /MediaBox " + media.str() + " /Contents 4 0 R >>",
                                        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                                            "\nendstream",
                                    }));
        const orvo::test::GrayPixels image = orvo::test::RenderPdfPage(path, 1, dpi);
        ASSERT_GT(image.width, 0) << c.name;
        const int ground = image.At(image.width / 2, 1);
        double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                if (std::abs(image.At(x, y) - ground) < 24) continue;
                const double ux = -margin + (x + 0.5) * pixel;
                const double uy = height + margin - (y + 0.5) * pixel;
                left = std::min(left, ux);
                right = std::max(right, ux);
                bottom = std::min(bottom, uy);
                top = std::max(top, uy);
            }
        }
        ASSERT_LT(left, right) << c.name << ": nothing drawn";
        // Smoothing may colour the pixel that holds the edge.
        const double slack = 1.5 * pixel;
        EXPECT_GE(left, -slack) << c.name;
        EXPECT_LE(right, width + slack) << c.name;
        EXPECT_GE(bottom, -slack) << c.name;
        EXPECT_LE(top, height + slack) << c.name;
    }
}

}  // namespace
