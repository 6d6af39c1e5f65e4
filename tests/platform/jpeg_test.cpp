#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/shared/jpeg/jpeg.h"
#include "support/jpeg_samples.h"
#include "support/test_env.h"

namespace {

using orvo::jpeg::Layout;

// A picture of one colour in any layout, its rows given as they are asked for.
class Plain final : public orvo::jpeg::RowSource {
public:
    Plain(int width, std::vector<uint8_t> pixel) {
        for (int x = 0; x < width; ++x) row_.insert(row_.end(), pixel.begin(), pixel.end());
    }
    const unsigned char* Row(int) override { return row_.data(); }

private:
    std::vector<uint8_t> row_;
};

// The rows of an image decoded in `layout`, or empty with *problem set.
std::vector<uint8_t> Decode(const std::string& jpeg, Layout layout, const orvo::jpeg::ReadOptions& options,
                            orvo::jpeg::Problem* problem) {
    orvo::jpeg::Reader reader(jpeg, options);
    std::vector<uint8_t> pixels;
    if (reader.ReadHeader()) {
        const int bytes = layout == Layout::Gray ? 1 : 4;
        pixels.resize(static_cast<size_t>(reader.header().width) * reader.header().height * bytes);
        if (!reader.Read(layout, pixels.data(), static_cast<std::ptrdiff_t>(reader.header().width) * bytes)) pixels.clear();
    }
    *problem = reader.problem();
    return pixels;
}

size_t Scans(const std::string& jpeg) {
    size_t count = 0;
    for (size_t at = jpeg.find("\xFF\xDA"); at != std::string::npos; at = jpeg.find("\xFF\xDA", at + 2)) ++count;
    return count;
}

// Each layout the writer takes gives, read back in each colour layout, the
// colour it was given (red, slightly lossy), with its bytes where the layout
// puts them.
TEST(Jpeg, LayoutsPutEachByteWhereTheyName) {
    struct Written { Layout layout; std::vector<uint8_t> red; };
    const Written written[] = {{Layout::Bgr, {0, 0, 255}},     {Layout::Rgbx, {255, 0, 0, 0}},
                               {Layout::Bgrx, {0, 0, 255, 0}}, {Layout::Xbgr, {0, 0, 0, 255}}};
    struct Read { Layout layout; int red, green, blue; };
    const Read reads[] = {{Layout::Rgbx, 0, 1, 2}, {Layout::Bgrx, 2, 1, 0}, {Layout::Xbgr, 3, 2, 1}};
    for (const Written& w : written) {
        Plain rows(16, w.red);
        std::string jpeg;
        ASSERT_TRUE(orvo::jpeg::Encode({16, 8, w.layout, &rows}, {.quality = 95}, &jpeg));
        for (const Read& r : reads) {
            orvo::jpeg::Problem problem;
            const std::vector<uint8_t> pixels = Decode(jpeg, r.layout, {.maxPixels = 1000}, &problem);
            ASSERT_EQ(pixels.size(), 16u * 8 * 4);
            EXPECT_GT(pixels[r.red], 240) << static_cast<int>(w.layout) << " read as " << static_cast<int>(r.layout);
            EXPECT_LT(pixels[r.green], 16);
            EXPECT_LT(pixels[r.blue], 16);
        }
    }
    Plain gray(16, {200});
    std::string jpeg;
    ASSERT_TRUE(orvo::jpeg::Encode({16, 8, Layout::Gray, &gray}, {.quality = 95, .comment = "ward 7"}, &jpeg));
    orvo::jpeg::Reader reader(jpeg, {.maxPixels = 1000, .keepComment = true});
    ASSERT_TRUE(reader.ReadHeader());
    EXPECT_EQ(reader.header().colour, orvo::jpeg::Colour::Gray);
    EXPECT_EQ(reader.header().comment, "ward 7");
}

// What a reader refuses, and why: a header above the cap before any pixel
// is decoded, a progressive file past the most scans, and data cut short
// where the reader wants the image whole (elsewhere the rest comes gray).
TEST(Jpeg, ReadersRefuseWhatCostsMoreThanItShows) {
    orvo::test::ResetTestEnvironment();
    const std::string progressive = orvo::test::RepeatedScanJpeg(40, 30, 0);
    ASSERT_FALSE(progressive.empty());
    const size_t made = Scans(progressive);
    ASSERT_LT(made, static_cast<size_t>(orvo::jpeg::kMostScans));
    const std::string atTheLimit = orvo::test::RepeatedScanJpeg(40, 30, orvo::jpeg::kMostScans - static_cast<int>(made));
    const std::string pastTheLimit =
        orvo::test::RepeatedScanJpeg(40, 30, orvo::jpeg::kMostScans - static_cast<int>(made) + 1);
    ASSERT_EQ(Scans(atTheLimit), static_cast<size_t>(orvo::jpeg::kMostScans));
    Plain gray(40, {90});
    std::string baseline;
    ASSERT_TRUE(orvo::jpeg::Encode({40, 30, Layout::Gray, &gray}, {}, &baseline));
    // The scan's header and two bytes of its data.
    const size_t scan = baseline.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);
    const std::string cut = baseline.substr(0, scan + 12);

    using orvo::jpeg::Problem;
    struct Case {
        const char* name;
        std::string jpeg;
        orvo::jpeg::ReadOptions options;
        Problem problem;
    };
    const Case cases[] = {
        {"progressive", progressive, {.maxPixels = 1200}, Problem::None},
        {"at the most scans", atTheLimit, {.maxPixels = 1200}, Problem::None},
        {"past the most scans", pastTheLimit, {.maxPixels = 1200}, Problem::TooManyScans},
        {"a pixel over the cap", progressive, {.maxPixels = 1199}, Problem::TooLarge},
        {"cut short, wanted whole", cut, {.maxPixels = 1200, .wholeOnly = true}, Problem::CutShort},
        {"cut short", cut, {.maxPixels = 1200}, Problem::None},
        {"no JPEG", "GIF89a", {.maxPixels = 1200}, Problem::Malformed},
    };
    for (const Case& c : cases) {
        Problem problem;
        const std::vector<uint8_t> pixels = Decode(c.jpeg, Layout::Gray, c.options, &problem);
        EXPECT_EQ(problem, c.problem) << c.name;
        EXPECT_EQ(pixels.size(), c.problem == Problem::None ? 1200u : 0u) << c.name;
    }
    orvo::jpeg::Reader reader(progressive, {.maxPixels = 1199});
    EXPECT_FALSE(reader.ReadHeader());
    EXPECT_EQ(reader.header().width, 40);  // for the caller's message
    EXPECT_EQ(reader.Error(), "image too large");
}

// A file that cannot take the bytes is told apart from an encoding failure.
TEST(Jpeg, AWriteThatFailsIsAFileError) {
    Plain rows(64, {1, 2, 3, 0});
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    EXPECT_EQ(orvo::jpeg::EncodeToFile({64, 64, Layout::Bgrx, &rows}, {}, full), orvo::jpeg::Written::FileError);
    close(full);
    EXPECT_EQ(orvo::jpeg::EncodeToFile({0, 64, Layout::Bgrx, &rows}, {}, -1), orvo::jpeg::Written::Failed);
}

}  // namespace
