// Page and signature pictures read without the toolkit: every format read
// here, from files another encoder wrote, and hostile headers that promise
// more pixels than a picture may have, refused before anything is made.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>

#include "controls/formimage/logic/jpeg_writer.h"
#include "controls/formimage/logic/picture_io.h"
#include "support/address_peak.h"
#include "support/test_env.h"

namespace plenvo {
namespace {

using orvo::test::MakeTempFolder;
using orvo::test::ReadFile;
using orvo::test::RunProgram;
using orvo::test::WriteFile;

std::string Le16(uint32_t v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }
std::string Be32(uint32_t v) { return {char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)}; }

// A bitmap file with a 40-byte header; `tables` (masks, palette) follow it.
std::string Bmp(int32_t width, int32_t height, uint16_t bits, uint32_t compression, const std::string& tables,
                const std::string& rows) {
    const uint32_t offset = 14 + 40 + static_cast<uint32_t>(tables.size());
    return "BM" + Le32(offset + static_cast<uint32_t>(rows.size())) + Le32(0) + Le32(offset) + Le32(40) +
           Le32(static_cast<uint32_t>(width)) + Le32(static_cast<uint32_t>(height)) + Le16(1) + Le16(bits) +
           Le32(compression) + Le32(0) + Le32(2835) + Le32(2835) + Le32(0) + Le32(0) + tables + rows;
}

std::string PngChunk(const std::string& type, const std::string& data) {
    const std::string body = type + data;
    return Be32(static_cast<uint32_t>(data.size())) + body +
           Be32(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// A real, whole PNG of 1-bit white rows: small on disk, huge when decoded.
std::string BlankPng(uint32_t width, uint32_t height) {
    std::string raw;
    const std::string row = std::string(1, '\0') + std::string((width + 7) / 8, '\xFF');
    raw.reserve(row.size() * height);
    for (uint32_t y = 0; y < height; ++y) raw += row;
    uLongf size = compressBound(raw.size());
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 9);
    packed.resize(size);
    const std::string header = Be32(width) + Be32(height) + std::string("\x01\x00\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", packed) +
           PngChunk("IEND", "");
}

// A small JPEG of ours whose frame header is made to promise another size.
std::string JpegClaiming(uint16_t width, uint16_t height) {
    std::string jpeg;
    EXPECT_EQ(EncodeJpeg(Picture(16, 16, 0x336699), 90, &jpeg), kJpegOk);
    const size_t frame = jpeg.find("\xFF\xC0");
    EXPECT_NE(frame, std::string::npos);
    jpeg[frame + 5] = char(height >> 8), jpeg[frame + 6] = char(height & 0xFF);
    jpeg[frame + 7] = char(width >> 8), jpeg[frame + 8] = char(width & 0xFF);
    return jpeg;
}

bool Near(uint32_t a, uint32_t b, int slack) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > slack) return false;
    }
    return true;
}

// The four colours of each row of the 4 x 2 source picture.
constexpr uint32_t kColour[2][4] = {{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, {0x000000, 0x808080, 0xFFFF00, 0x00FFFF}};
constexpr uint32_t kGray[2][4] = {{0x000000, 0x404040, 0x808080, 0xFFFFFF}, {0xFFFFFF, 0x808080, 0x404040, 0x000000}};
constexpr uint32_t kBits[2][4] = {{0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF}, {0xFFFFFF, 0xFFFFFF, 0x000000, 0x000000}};

std::string Ppm(const uint32_t (&pixels)[2][4]) {
    std::string ppm = "P6\n4 2\n255\n";
    for (const auto& row : pixels) {
        for (uint32_t p : row) ppm += {char(p >> 16), char((p >> 8) & 0xFF), char(p & 0xFF)};
    }
    return ppm;
}

struct FormatCase {
    const char* name;
    const uint32_t (*source)[4];
    std::vector<std::string> convert;  // options, then the output file ("PNG8:x")
    int slack;                         // 0: exact
};

// Files written by another encoder, each read back to the colours it holds.
TEST(PictureReaders, ReadEveryFormatAnotherEncoderWrites) {
    const std::string folder = MakeTempFolder();
    const FormatCase cases[] = {
        {"Bmp24", kColour, {"BMP3:out"}, 0},
        {"Bmp8Palette", kColour, {"-type", "Palette", "BMP3:out"}, 0},
        {"Bmp1", kBits, {"-type", "Bilevel", "BMP3:out"}, 0},
        // The 12-byte header of the oldest bitmaps.
        {"BmpSmallHeader", kColour, {"BMP2:out"}, 0},
        {"BmpSmallHeaderPalette", kColour, {"-type", "Palette", "BMP2:out"}, 0},
        {"BmpSmallHeaderBits", kBits, {"-type", "Bilevel", "BMP2:out"}, 0},
        {"PngRgb", kColour, {"PNG24:out"}, 0},
        {"PngPalette", kColour, {"PNG8:out"}, 0},
        {"PngGray", kGray, {"-colorspace", "Gray", "-type", "Grayscale", "PNG:out"}, 0},
        {"PngAlpha", kColour, {"-alpha", "set", "PNG32:out"}, 0},
        {"Png16Bit", kColour, {"PNG48:out"}, 0},
        {"PngBits", kBits, {"-type", "Bilevel", "PNG:out"}, 0},
        {"JpegRgb", kColour, {"-quality", "100", "-sampling-factor", "1x1", "JPEG:out"}, 40},
        {"JpegGray", kGray, {"-colorspace", "Gray", "-quality", "100", "JPEG:out"}, 12},
        {"JpegCmyk", kColour, {"-colorspace", "CMYK", "-quality", "100", "-sampling-factor", "1x1", "JPEG:out"}, 40},
        {"JpegProgressive", kColour, {"-interlace", "JPEG", "-quality", "100", "-sampling-factor", "1x1", "JPEG:out"}, 40},
        {"Gif", kColour, {"GIF:out"}, 0},
        {"GifInterlaced", kColour, {"-interlace", "GIF", "GIF:out"}, 0},
        {"GifBits", kBits, {"-type", "Bilevel", "GIF:out"}, 0},
        {"PnmColour", kColour, {"PPM:out"}, 0},
        {"PnmGray", kGray, {"PGM:out"}, 0},
        {"PnmBits", kBits, {"PBM:out"}, 0},
    };
    for (const FormatCase& c : cases) {
        const std::string source = folder + "/" + c.name + ".ppm";
        WriteFile(source, Ppm(*reinterpret_cast<const uint32_t(*)[2][4]>(c.source)));
        std::vector<std::string> argv = {"convert", source};
        for (std::string option : c.convert) {
            if (option.size() > 4 && option.compare(option.size() - 4, 4, ":out") == 0) {
                option.replace(option.size() - 3, 3, folder + "/" + c.name);
            }
            argv.push_back(option);
        }
        ASSERT_EQ(RunProgram(argv), 0) << c.name;
        std::string reason;
        PictureProblem problem = PictureProblem::NotFound;
        auto picture = LoadPictureFile(folder + "/" + c.name, &reason, &problem);
        ASSERT_TRUE(picture) << c.name << ": " << reason;
        EXPECT_EQ(problem, PictureProblem::None) << c.name;
        ASSERT_EQ(picture->Width(), 4) << c.name;
        ASSERT_EQ(picture->Height(), 2) << c.name;
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x) {
                EXPECT_TRUE(Near(picture->Pixel(x, y), c.source[y][x], c.slack))
                    << c.name << " at " << x << "," << y << ": " << std::hex << picture->Pixel(x, y);
            }
        }
    }
}

// A GIF large and varied enough that its codes grow to twelve bits and its
// table fills (then cleared or kept), plain and interlaced.
TEST(PictureReaders, LargeGifsComeBackExactly) {
    const std::string folder = MakeTempFolder();
    constexpr int kW = 331, kH = 217;
    std::string ppm = "P6\n" + std::to_string(kW) + " " + std::to_string(kH) + "\n255\n";
    std::vector<uint32_t> expected;
    uint32_t seed = 5;
    for (int i = 0; i < kW * kH; ++i) {
        seed = seed * 1103515245 + 12345;
        const uint32_t level = (seed >> 16) % 200;  // 200 colours: a GIF holds them all
        const uint32_t rgb = level << 16 | (255 - level) << 8 | (level * 7) % 256;
        expected.push_back(rgb);
        ppm += {char(rgb >> 16), char((rgb >> 8) & 0xFF), char(rgb & 0xFF)};
    }
    WriteFile(folder + "/noise.ppm", ppm);
    for (const char* interlace : {"None", "GIF"}) {
        const std::string gif = folder + "/noise-" + interlace + ".gif";
        ASSERT_EQ(RunProgram({"convert", folder + "/noise.ppm", "-interlace", interlace, gif}), 0);
        auto picture = LoadPictureFile(gif);
        ASSERT_TRUE(picture) << interlace;
        ASSERT_EQ(picture->Width(), kW);
        int wrong = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) wrong += picture->Pixel(x, y) != expected[static_cast<size_t>(y) * kW + x];
        }
        EXPECT_EQ(wrong, 0) << interlace;
        // Cut short anywhere in its data, it is no picture.
        const std::string bytes = ReadFile(gif);
        EXPECT_FALSE(PictureFromBytes(bytes.substr(0, bytes.size() / 2))) << interlace;
    }
}

// Bitmaps no converter here writes: rows stored top-down, and 32-bit
// pixels (blue, green, red, unused); pixels with colour masks are refused.
TEST(PictureReaders, TopDownAnd32BitBitmaps) {
    std::string topDown, wide;
    for (const auto& row : kColour) {
        for (uint32_t p : row) topDown += {char(p & 0xFF), char((p >> 8) & 0xFF), char(p >> 16)};
    }
    // Bottom-up: the stored first row is the picture's last.
    for (int y = 1; y >= 0; --y) {
        for (uint32_t p : kColour[y]) wide += {char(p & 0xFF), char((p >> 8) & 0xFF), char(p >> 16), '\0'};
    }
    for (const std::string& bitmap : {Bmp(4, -2, 24, 0, "", topDown), Bmp(4, 2, 32, 0, "", wide)}) {
        auto picture = PictureFromBytes(bitmap);
        ASSERT_TRUE(picture);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x) EXPECT_EQ(picture->Pixel(x, y), kColour[y][x]) << x << "," << y;
        }
    }

    const std::string masks = Le32(0xF800) + Le32(0x07E0) + Le32(0x001F);
    const std::string rows = Le16(0x001F) + Le16(0x07E0) + Le16(0xF800) + Le16(0xFFFF);
    PictureProblem problem = PictureProblem::None;
    EXPECT_FALSE(PictureFromBytes(Bmp(2, 2, 16, 3, masks, rows), nullptr, &problem));
    EXPECT_EQ(problem, PictureProblem::NotAPicture);
}

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct HostileCase {
    const char* name;
    std::string bytes;
    PictureProblem problem;
    const char* size;  // the size the refusal names ("" when none)
};

// Headers that promise too many pixels are refused from the header, before
// any pixel memory is taken; damaged and unknown files are not pictures.
TEST(PictureReaders, HostileAndDamagedFilesAreRefusedBeforeAnythingIsAllocated) {
    std::string jpeg;
    ASSERT_EQ(EncodeJpeg(Picture(64, 64, 0x336699), 90, &jpeg), kJpegOk);
    const std::string png = BlankPng(64, 64);
    const std::string bmp24 = Bmp(100, 100, 24, 0, "", std::string(300 * 100, '\x7F'));
    const HostileCase cases[] = {
        // 123 bytes that claim 20000 x 15000 pixels of 24 bits (900 MB).
        {"BmpOfNineHundredMegabytes", Bmp(20000, 15000, 24, 0, "", std::string(69, '\0')), PictureProblem::TooLarge,
         "20000 x 15000"},
        {"BmpSmallHeaderOverTheCap",
         "BM" + Le32(26) + Le32(0) + Le32(26) + Le32(12) + Le16(65535) + Le16(65535) + Le16(1) + Le16(24),
         PictureProblem::TooLarge, "65535 x 65535"},
        {"BmpTopDownOverTheCap", Bmp(10000, -10000, 8, 0, "", std::string(64, '\0')), PictureProblem::TooLarge,
         "10000 x 10000"},
        {"PngOfTwelveThousandSquare", BlankPng(12000, 12000), PictureProblem::TooLarge, "12000 x 12000"},
        {"JpegOverTheCap", JpegClaiming(9000, 9000), PictureProblem::TooLarge, "9000 x 9000"},
        {"PnmOverTheCap", "P6\n10000 10000\n255\n" + std::string(64, '\0'), PictureProblem::TooLarge,
         "10000 x 10000"},
        {"SideOverTheCap", "P5\n20001 1\n255\n" + std::string(20001, '\0'), PictureProblem::TooLarge, "20001 x 1"},
        {"BmpWithoutItsRows", bmp24.substr(0, bmp24.size() - 301), PictureProblem::NotAPicture, ""},
        {"BmpRunLength", Bmp(4, 4, 8, 1, std::string(1024, '\0'), std::string(64, '\0')),
         PictureProblem::NotAPicture, ""},
        {"BmpRowsBeyondTheFile", Bmp(4, 4, 8, 0, "", std::string(15, '\0')), PictureProblem::NotAPicture, ""},
        {"JpegCutShort", jpeg.substr(0, jpeg.size() / 2), PictureProblem::NotAPicture, ""},
        {"PngCutShort", png.substr(0, png.size() - 20), PictureProblem::NotAPicture, ""},
        {"PnmWithoutItsRows", "P6\n100 100\n255\n" + std::string(100, '\0'), PictureProblem::NotAPicture, ""},
        {"PnmHugeNumber", "P6\n99999999999999999999 1\n255\n", PictureProblem::NotAPicture, ""},
        {"GifScreenOverTheCap", std::string("GIF89a\x60\xEA\x60\xEA\x00\x00\x00", 13) + ",", PictureProblem::TooLarge,
         "60000 x 60000"},
        {"GifWithoutItsImage", std::string("GIF89a\x10\x00\x10\x00\x00\x00\x00;", 14), PictureProblem::NotAPicture, ""},
        {"UnknownFormat", "II*\x00\x10\x00\x10\x00", PictureProblem::NotAPicture, ""},
        {"Empty", "", PictureProblem::NotAPicture, ""},
    };
    const long before = PeakKilobytes();
    for (const HostileCase& c : cases) {
        std::string reason;
        PictureProblem problem = PictureProblem::None;
        EXPECT_FALSE(PictureFromBytes(c.bytes, &reason, &problem)) << c.name;
        EXPECT_EQ(problem, c.problem) << c.name;
        if (*c.size) {
            EXPECT_NE(reason.find(c.size), std::string::npos) << c.name << ": " << reason;
        }
    }
    // The largest of them would need gigabytes; nothing near that was taken
    // (the one real PNG is 18 MB before it is packed).
    EXPECT_LT(PeakKilobytes() - before, 64 * 1024);
}

struct PromiseCase {
    const char* name;
    std::string bytes;
};

// A small file whose header promises a picture within the cap (7000 x 7000,
// 196 MB as a picture) but holds none of its rows is refused before that
// memory is taken, untouched memory included.
TEST(PictureReaders, AHeaderAloneTakesNoPictureMemory) {
    const std::string gifScreen = "GIF89a" + Le16(7000) + Le16(7000) + std::string("\0\0\0", 3);
    const std::string gifImage = "," + Le16(0) + Le16(0) + Le16(7000) + Le16(7000) + std::string("\0", 1);
    const PromiseCase cases[] = {
        {"Ppm", "P6\n7000 7000\n255\n" + std::string(30, '\0')},
        {"Pgm", "P5\n7000 7000\n255\n" + std::string(30, '\0')},
        {"Pbm", "P4\n7000 7000\n" + std::string(30, '\0')},
        {"Gif", gifScreen + gifImage + std::string("\x02\x0A\x84\x8F\xA9\xCB\xED\x0F\xA3\x9C\xB4\xDA", 12)},
        {"GifInterlaced", gifScreen + gifImage.substr(0, 9) + "\x40" + std::string("\x02\x02\x44\x01", 4)},
    };
    for (const PromiseCase& c : cases) {
        PictureProblem problem = PictureProblem::None;
        EXPECT_FALSE(PictureFromBytes(c.bytes, nullptr, &problem)) << c.name;
        EXPECT_EQ(problem, PictureProblem::NotAPicture) << c.name;
        const long peak = orvo::test::AddressPeakKilobytes([&] { PictureFromBytes(c.bytes); });
        EXPECT_GE(peak, 0) << c.name;
        EXPECT_LT(peak, 32 * 1024) << c.name << " (" << c.bytes.size() << " bytes)";
    }
}

// The work follows what a picture shows: a progressive JPEG whose last
// scan comes again and again is refused, and a GIF image beyond the cap is
// refused whatever the size of its screen.
TEST(PictureReaders, WorkIsBoundedLikeMemory) {
    const std::string folder = MakeTempFolder();
    WriteFile(folder + "/page.ppm", Ppm(kColour));
    ASSERT_EQ(RunProgram({"convert", folder + "/page.ppm", "-interlace", "JPEG", folder + "/page.jpg"}), 0);
    const std::string jpeg = ReadFile(folder + "/page.jpg");
    ASSERT_TRUE(PictureFromBytes(jpeg));
    const size_t lastScan = jpeg.rfind("\xFF\xDA");
    const size_t end = jpeg.rfind("\xFF\xD9");
    ASSERT_LT(lastScan, end);
    std::string repeated = jpeg.substr(0, end);
    for (int i = 0; i < 200; ++i) repeated += jpeg.substr(lastScan, end - lastScan);
    repeated += "\xFF\xD9";
    PictureProblem problem = PictureProblem::None;
    EXPECT_FALSE(PictureFromBytes(repeated, nullptr, &problem));
    EXPECT_EQ(problem, PictureProblem::NotAPicture);

    // One 65535 x 65535 image on a 1 x 1 screen.
    const std::string gif = "GIF89a" + Le16(1) + Le16(1) + std::string("\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF", 9) +
                            "," + Le16(0) + Le16(0) + Le16(65535) + Le16(65535) + std::string("\x00\x02\x02\x4C\x01\x00;", 8);
    std::string reason;
    EXPECT_FALSE(PictureFromBytes(gif, &reason, &problem));
    EXPECT_EQ(problem, PictureProblem::TooLarge);
    EXPECT_NE(reason.find("65535 x 65535"), std::string::npos) << reason;
}

struct FileCase {
    const char* name;
    std::string path;
    PictureProblem problem;
};

// A file a page names is looked at before it is read: what is not a
// regular file (a device, a pipe, a folder) is refused unread, a file whose
// first bytes are no picture is read no further, and one over the limit is
// refused from its size.
TEST(PictureReaders, FilesAreLookedAtBeforeTheyAreRead) {
    const std::string folder = MakeTempFolder();
    const std::string fifo = folder + "/page.jpg";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string jpeg;
    ASSERT_EQ(EncodeJpeg(Picture(8, 8, 0x336699), 90, &jpeg), kJpegOk);
    const std::string hugeJpeg = folder + "/huge.jpg", hugeBlank = folder + "/blank.jpg";
    WriteFile(hugeJpeg, jpeg);
    WriteFile(hugeBlank, "");
    for (const std::string& sparse : {hugeJpeg, hugeBlank}) ASSERT_EQ(truncate(sparse.c_str(), off_t{6} << 30), 0);
    WriteFile(folder + "/small.jpg", jpeg);
    const FileCase cases[] = {
        {"Device", "/dev/zero", PictureProblem::NotAPicture},
        {"Pipe", fifo, PictureProblem::NotAPicture},
        {"Folder", folder, PictureProblem::NotAPicture},
        {"SixGigabytesOfNothing", hugeBlank, PictureProblem::NotAPicture},
        {"SixGigabytesBehindAPicture", hugeJpeg, PictureProblem::TooLarge},
        {"Missing", folder + "/none.jpg", PictureProblem::NotFound},
        {"Picture", folder + "/small.jpg", PictureProblem::None},
    };
    const long before = PeakKilobytes();
    for (const FileCase& c : cases) {
        PictureProblem problem = PictureProblem::None;
        std::string reason;
        EXPECT_EQ(LoadPictureFile(c.path, &reason, &problem).has_value(), c.problem == PictureProblem::None) << c.name;
        EXPECT_EQ(problem, c.problem) << c.name << ": " << reason;
    }
    EXPECT_LT(PeakKilobytes() - before, 64 * 1024);
}

}  // namespace
}  // namespace plenvo
