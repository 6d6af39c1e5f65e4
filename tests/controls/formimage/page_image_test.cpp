/*
 * Tests the page image pipeline: the bottom-up DIB layout, JPEG encoding and saving, packed page
 * copies and reading image bytes and files. Quarters draws a picture whose colours sit differently
 * in each corner. Saved JPEGs are decoded by the external djpeg tool into a P6 image and compared
 * per channel within a tolerance, since JPEG is lossy. The saving tests also check the file
 * system: mapped Windows paths, an old file kept intact on failure, mode and times kept on
 * replace, and the umask used for new files.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <sstream>

#include "controls/formimage/logic/dib_section.h"
#include "controls/formimage/logic/jpeg_writer.h"
#include "controls/formimage/logic/picture_io.h"
#include "platform/helpers/paths.h"
#include "support/test_env.h"

namespace plenvo {
namespace {

using orvo::test::FileExists;
using orvo::test::MakeTempFolder;
using orvo::test::ReadFile;
using orvo::test::RunProgram;
using orvo::test::WriteFile;

// A picture with a red top-left quarter, a blue bottom-right quarter and
// white elsewhere: upside-down or mirrored output is told apart at once.
Picture Quarters(int width, int height) {
    Picture picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // With odd sizes the halves are uneven: at 101 x 61, red covers x 0..49 and y 0..29,
            // while blue starts at x 50 and y 30.
            if (x < width / 2 && y < height / 2) picture.SetPixel(x, y, 0xFF0000);
            if (x >= width / 2 && y >= height / 2) picture.SetPixel(x, y, 0x0000FF);
        }
    }
    return picture;
}

// A decoded P6 image: `pixels` holds red, green, blue bytes row after row, top row first.
struct Ppm {
    int width = 0;
    int height = 0;
    std::string pixels;
    uint32_t At(int x, int y) const {
        // For width 4, At(2, 1) reads from byte (1 * 4 + 2) * 3 = 18.
        size_t i = (static_cast<size_t>(y) * width + x) * 3;
        // Packs the bytes as 0xRRGGBB like the values given to SetPixel; the uint8_t casts stop a
        // signed char from spreading sign bits.
        return (uint32_t(uint8_t(pixels[i])) << 16) | (uint32_t(uint8_t(pixels[i + 1])) << 8) | uint8_t(pixels[i + 2]);
    }
};

Ppm DecodeWithDjpeg(const std::string& file) {
    std::string out;
    EXPECT_EQ(RunProgram({"djpeg", "-pnm", file}, &out), 0);
    std::istringstream in(out);
    std::string magic;
    int maxval = 0;
    Ppm ppm;
    in >> magic >> ppm.width >> ppm.height >> maxval;
    // Skips the one whitespace byte after maxval; without this, every pixel would be read one byte
    // off.
    in.get();
    ppm.pixels.assign(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(magic, "P6");
    return ppm;
}

bool Near(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16}) {
        // Allows 24 per channel for JPEG loss: 0xF00A0A against 0xFF0000 differs by 15, 10 and 10,
        // so it counts as near.
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 24) return false;
    }
    return true;
}

TEST(DibSection, ScanLinesArePaddedToFourBytes) {
    // Bytes per row are 3 * width rounded up to a multiple of four: width 5 gives 15, then 16;
    // width 4 gives exactly 12.
    const std::pair<int, int> cases[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}, {8, 24}, {100, 300}};
    for (auto [width, bytes] : cases) {
        DibSection dib;
        ASSERT_TRUE(dib.Create(width, 2));
        EXPECT_EQ(dib.BytesPerScanLine(), bytes) << width;
    }
}

TEST(DibSection, RefusesSizesItCannotHold) {
    DibSection dib;
    EXPECT_FALSE(dib.Create(0, 5));
    EXPECT_FALSE(dib.Create(5, -1));
    EXPECT_FALSE(dib.Create(Picture::kMaxSide + 1, 1));
    // Failed Create calls must leave the object empty.
    EXPECT_TRUE(dib.IsEmpty());
}

TEST(DibSection, StoresRowsBottomUpInBlueGreenRed) {
    DibSection dib;
    // In the 4 x 2 Quarters picture, row 0 is red then white and row 1 is white then blue; pixel 2
    // of a row starts at byte 6 of the stored row.
    dib.CreateFromPicture(Quarters(4, 2));
    const uint8_t* bottom = dib.DIBSectionBitsPtr();  // first stored row = the picture's last
    EXPECT_EQ(bottom[2 * 3], 0xFF);                   // blue byte of the blue quarter
    EXPECT_EQ(bottom[0 * 3 + 2], 0xFF);               // white: red byte too
    const uint8_t* top = dib.TopDownRow(0);
    EXPECT_EQ(top[2], 0xFF);  // red
    EXPECT_EQ(top[0], 0x00);
}

TEST(JpegWriter, WritesAnUprightImageOfTheSize) {
    const std::string file = MakeTempFolder() + "/page.jpg";
    DibSection dib;
    dib.CreateFromPicture(Quarters(101, 61));
    ControlError error;
    ASSERT_TRUE(SaveJpegFile(dib, file, 90, &error)) << error.description;
    Ppm ppm = DecodeWithDjpeg(file);
    EXPECT_EQ(ppm.width, 101);
    EXPECT_EQ(ppm.height, 61);
    // (10,10) lies in the red quarter, (90,50) in the blue one and (90,10) in the white top-right.
    EXPECT_TRUE(Near(ppm.At(10, 10), 0xFF0000));
    EXPECT_TRUE(Near(ppm.At(90, 50), 0x0000FF));
    EXPECT_TRUE(Near(ppm.At(90, 10), 0xFFFFFF));
}

TEST(JpegWriter, QualityScaleChangesTheSize) {
    Picture noisy(64, 64);
    // A fixed seed makes the noise the same on every run; noise compresses badly, so the quality
    // setting shows up in the size.
    uint32_t seed = 7;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            seed = seed * 1103515245 + 12345;
            // seed >> 8 leaves 24 bits, one full 0xRRGGBB value per pixel.
            noisy.SetPixel(x, y, seed >> 8);
        }
    }
    DibSection dib;
    dib.CreateFromPicture(noisy);
    std::string low, high;
    ASSERT_EQ(EncodeJpeg(dib, 10, &low), kJpegOk);
    ASSERT_EQ(EncodeJpeg(dib, 90, &high), kJpegOk);
    EXPECT_LT(low.size() * 2, high.size());
}

TEST(JpegWriter, WindowsPathsGoToTheMappedDrive) {
    DibSection dib;
    dib.CreateFromPicture(Quarters(8, 8));
    ASSERT_TRUE(orvo::paths::MakeFolders(orvo::paths::MapWindowsPath("C:\\Temp")));
    ASSERT_TRUE(SaveJpegFile(dib, "C:\\Temp\\Page.JPG", 90, nullptr));
    // The save used "Page.JPG" under "Temp", and the test expects the lower-case mapped name to
    // exist.
    EXPECT_TRUE(FileExists(orvo::paths::MapWindowsPath("C:\\temp\\page.jpg")));
}

TEST(JpegWriter, FailuresRaiseTheControlErrorAndKeepTheOldFile) {
    const std::string folder = MakeTempFolder();
    const std::string file = folder + "/old.jpg";
    WriteFile(file, "old bytes");
    DibSection empty;
    ControlError error;
    EXPECT_FALSE(SaveJpegFile(empty, file, 90, &error));
    EXPECT_EQ(error.number, 26001);
    EXPECT_EQ(error.source, "Plenvo.mIntelJPEGLibrary");
    EXPECT_EQ(error.description, "Failed to save to JPG -8");
    EXPECT_EQ(ReadFile(file), "old bytes");

    DibSection dib;
    dib.CreateFromPicture(Quarters(8, 8));
    EXPECT_FALSE(SaveJpegFile(dib, folder + "/missing/x.jpg", 90, &error));
    EXPECT_EQ(error.description, "Failed to save to JPG -10");
    // An empty path must fail too; its error text is not checked.
    EXPECT_FALSE(SaveJpegFile(dib, "", 90, &error));
    // Nothing but the old file is left in the folder (no temporary names).
    std::string listing;
    // -A lists dot files as well, so a hidden temporary file would show up here.
    RunProgram({"ls", "-A", folder}, &listing);
    EXPECT_EQ(listing, "old.jpg\n");
}

TEST(JpegWriter, SavingOverAFileKeepsItsTimesAndMode) {
    const std::string file = MakeTempFolder() + "/kept.jpg";
    WriteFile(file, "x");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    // For utimensat, entry 0 is the access time and entry 1 the modification time.
    const timespec old[2] = {{1000000, 0}, {2000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old, 0), 0);
    DibSection dib;
    dib.CreateFromPicture(Quarters(8, 8));
    ASSERT_TRUE(SaveJpegFile(dib, file, 90, nullptr));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(info.st_mtim.tv_sec, 2000000);
    EXPECT_EQ(info.st_atim.tv_sec, 1000000);
    // Over 100 bytes shows that a JPEG replaced the one-byte "x".
    EXPECT_GT(info.st_size, 100);
}

// A new JPEG gets the mode the umask leaves (the old writer made every new
// file 0644); a replaced one keeps its own, above.
TEST(JpegWriter, ANewFileFollowsTheUmask) {
    const std::string folder = MakeTempFolder();
    for (mode_t mask : {022, 027, 077}) {
        const std::string file = folder + "/new" + std::to_string(mask) + ".jpg";
        const mode_t before = ::umask(mask);
        const bool saved = SaveJpegFile(Quarters(8, 8), file, 90, nullptr);
        ::umask(before);
        ASSERT_TRUE(saved) << mask;
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        // 0666 & ~027 is 0640, and 0666 & ~077 is 0600.
        EXPECT_EQ(info.st_mode & 0777, 0666u & ~mask) << mask;
    }
}

// The clean copy of a page is kept at three bytes a pixel: every width
// (whole groups of four pixels and the rest) comes back exactly, into the
// picture itself or into a new one where the old is shared or of another
// size.
TEST(PackedPicture, GivesEveryPixelBack) {
    uint32_t seed = 11;
    // Widths 1 to 9 leave every remainder 0 to 3 after groups of four; 9 is two groups and one
    // pixel.
    for (int width = 1; width <= 9; ++width) {
        Picture picture(width, 3);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < width; ++x) {
                seed = seed * 1103515245 + 12345;
                picture.SetPixel(x, y, seed >> 8);
            }
        }
        const PackedPicture packed(picture);
        Picture same(width, 3, 0), shared(width, 3, 0), other(2, 2, 0);
        // A copy that shares its pixels with `shared`, so unpacking into `shared` must not write
        // through to it.
        const Picture holder = shared;
        for (Picture* target : {&same, &shared, &other}) {
            // `other` is 2 x 2, so unpacking has to resize it to width x 3.
            packed.UnpackInto(target);
            ASSERT_EQ(target->Width(), width);
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < width; ++x) EXPECT_EQ(target->Pixel(x, y), picture.Pixel(x, y)) << width;
            }
        }
        EXPECT_EQ(holder.Pixel(0, 0), 0u);  // the picture sharing the old pixels kept them
    }
}

TEST(PictureIo, BytesOfImageFilesBecomePictures) {
    DibSection dib;
    dib.CreateFromPicture(Quarters(20, 10));
    std::string jpeg;
    ASSERT_EQ(EncodeJpeg(dib, 95, &jpeg), kJpegOk);
    auto picture = PictureFromBytes(jpeg);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Width(), 20);
    EXPECT_EQ(picture->Height(), 10);
    // (2,2) lies in the red quarter of a 20 x 10 picture, since 2 < 10 and 2 < 5.
    EXPECT_TRUE(Near(picture->Pixel(2, 2), 0xFF0000));
    EXPECT_FALSE(PictureFromBytes(""));
    EXPECT_FALSE(PictureFromBytes("not an image at all"));
    // Only the first 40 bytes of a valid JPEG must not make a picture.
    EXPECT_FALSE(PictureFromBytes(jpeg.substr(0, 40)));
}

TEST(PictureIo, LoadsFilesAndReportsMissingOnes) {
    const std::string folder = MakeTempFolder();
    ASSERT_EQ(RunProgram({"convert", "-size", "30x20", "xc:#00ff00", folder + "/g.png"}), 0);
    auto picture = LoadPictureFile(folder + "/g.png");
    ASSERT_TRUE(picture);
    // PNG is lossless, so the green from convert must come back exactly.
    EXPECT_EQ(picture->Pixel(5, 5), 0x00FF00u);
    std::string reason;
    EXPECT_FALSE(LoadPictureFile(folder + "/none.png", &reason));
    EXPECT_EQ(reason, "File not found: " + folder + "/none.png");
}

TEST(PictureIo, BytesToTextStopsAtTheFirstNul) {
    // The length argument keeps the embedded NUL, which a plain literal would end at.
    EXPECT_EQ(BytesToText(std::string("abc\0def", 7)), "abc");
    EXPECT_EQ(BytesToText("plain"), "plain");
    EXPECT_EQ(BytesToText(""), "");
}

}  // namespace
}  // namespace plenvo
