/*
 * Checks the page image type, the codec and the image operations against fixed expected values
 * and, for JPEG, against Leptonica's own reader and writer. Pattern builds repeatable pages at
 * each supported depth, and GiantJpeg patches a real encoder output into a case the decoder must
 * refuse. Each TEST drives PageImage, DecodeImage, EncodeJpeg, EncodeStored or one of the
 * operations on small pages. Some tests call external programs through the test support helpers
 * and reset the test environment first. The last test runs the stamp from eight threads at once.
 */
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "scanner/image/image_codec.h"
#include "scanner/image/image_ops.h"
#include "scanner/image/page_image.h"
#include "support/jpeg_samples.h"
#include "support/test_env.h"

namespace imbrel {
namespace {

// A page with a recognisable pattern: value depends on x and y.
PageImage Pattern(int w, int h, int bpp) {
    // Create gives a white page, but every pixel is then overwritten, so the white never shows.
    PageImage image = PageImage::Create(w, h, bpp);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Values per depth, e.g. at (2,3): 1 bit gives 0 since 5 % 3 is not 0; 8 bits give (14
            // + 39) % 256 = 53; 24 bits give red 10, green 9 and blue 5, that is 0x0A0905.
            uint32_t v = bpp == 1 ? uint32_t((x + y) % 3 == 0)
                       : bpp == 8 ? uint32_t((x * 7 + y * 13) % 256)
                                  : uint32_t(((x * 5) % 256) << 16 | ((y * 3) % 256) << 8 | ((x + y) % 256));
            image.SetPixel(x, y, v);
        }
    return image;
}

// A small JPEG whose frame header promises 40000 x 40000 pixels.
std::string GiantJpeg() {
    std::string bytes;
    // A real 16x16 gray page at quality 80 keeps the rest of the stream valid, so only the frame
    // size is false.
    EncodeJpeg(Pattern(16, 16, 8), 80, &bytes);
    // Finds the first frame header marker; the offsets below count from its first byte.
    const size_t frame = bytes.find("\xFF\xC0");
    // Without that marker the bytes come back unchanged, and the giant-JPEG case would then decode
    // instead of being refused.
    if (frame == std::string::npos) return bytes;
    // FF C0, length (2), precision (1), height (2), width (2).
    bytes[frame + 5] = bytes[frame + 7] = static_cast<char>(40000 >> 8);
    bytes[frame + 6] = bytes[frame + 8] = static_cast<char>(40000 & 0xFF);
    return bytes;
}

// White depends on depth: at 1 bit a set bit is black, so white is 0, while 8 bits use 255 and 24
// bits 0xFFFFFF. A depth other than 1, 8 or 24, or a zero size, gives an empty image.
TEST(PageImage, CreatesWhitePagesOfEachDepthAndRefusesOthers) {
    struct Case { int bpp; uint32_t white; };
    for (Case c : {Case{1, 0u}, Case{8, 255u}, Case{24, 0xFFFFFFu}}) {
        PageImage image = PageImage::Create(5, 4, c.bpp);
        ASSERT_FALSE(image.IsEmpty()) << c.bpp;
        EXPECT_EQ(image.Width(), 5);
        EXPECT_EQ(image.Height(), 4);
        EXPECT_EQ(image.BitsPerPixel(), c.bpp);
        // (4,3) is the last pixel, so the page must be white down to its bottom-right corner.
        EXPECT_EQ(image.GetPixel(4, 3), c.white) << c.bpp;
    }
    EXPECT_TRUE(PageImage::Create(5, 4, 16).IsEmpty());
    EXPECT_TRUE(PageImage::Create(0, 4, 8).IsEmpty());
}

TEST(PageImage, PixelsAndPackedRows) {
    PageImage colour = PageImage::Create(2, 1, 24);
    colour.SetPixel(1, 0, 0x102030);
    EXPECT_EQ(colour.GetPixel(1, 0), 0x102030u);
    // PackedRow writes 24-bit pixels as three bytes each, red first, with no padding: pixel 0 is
    // still white and pixel 1 gives 0x10, 0x20, 0x30.
    EXPECT_EQ(colour.PackedRow(0), (std::vector<uint8_t>{255, 255, 255, 0x10, 0x20, 0x30}));

    PageImage bw = PageImage::Create(10, 1, 1);
    bw.SetPixel(0, 0, 1);
    bw.SetPixel(9, 0, 1);
    // At 1 bit, pixel 0 is the top bit of byte 0 (0x80) and pixel 9 is the second bit of byte 1
    // (0x40), so 10 pixels take two bytes.
    EXPECT_EQ(bw.PackedRow(0), (std::vector<uint8_t>{0x80, 0x40}));

    PageImage copy = bw;  // copies share nothing
    copy.SetPixel(0, 0, 0);
    EXPECT_EQ(bw.GetPixel(0, 0), 1u);
    EXPECT_EQ(bw.GetPixel(50, 0), 0u);  // outside reads 0
}

// The format is chosen from the leading signature bytes alone, without a full parse: "P4\n1 1\n"
// counts as PNM although it holds no pixels.
TEST(ImageCodec, TellsFormatsByTheirFirstBytes) {
    struct Case { std::string bytes; ImageFormat format; };
    const Case cases[] = {
        {"\xFF\xD8\xFF\xE0rest", ImageFormat::Jpeg},
        {std::string("\x89PNG\r\n\x1A\n", 8), ImageFormat::Png},
        {"P4\n1 1\n", ImageFormat::Pnm},
        {"P5\n1 1\n255\n", ImageFormat::Pnm},
        {"P6\n1 1\n255\n", ImageFormat::Pnm},
        {"P2\n1 1\n255\n0", ImageFormat::Unknown},  // text PNM is not read
        {"BM", ImageFormat::Unknown},
        {"", ImageFormat::Unknown},
    };
    // Streaming c.bytes names the failing case in the message.
    for (const auto& c : cases) EXPECT_EQ(DetectImageFormat(c.bytes), c.format) << c.bytes;
}

// EncodeStored picks the stored format by depth (PNG for 1 bit, JPEG for 8 and 24), and decoding
// must give back the same size and depth. At 1 bit, 37 columns fill 5 bytes with 3 spare bits.
TEST(ImageCodec, StoredEncodingKeepsSizeAndDepth) {
    for (int bpp : {1, 8, 24}) {
        PageImage image = Pattern(37, 23, bpp);
        std::string bytes;
        ASSERT_TRUE(EncodeStored(image, &bytes)) << bpp;
        EXPECT_EQ(DetectImageFormat(bytes), bpp == 1 ? ImageFormat::Png : ImageFormat::Jpeg);
        PageImage back;
        ASSERT_TRUE(DecodeImage(bytes, &back)) << bpp;
        EXPECT_EQ(back.Width(), 37);
        EXPECT_EQ(back.Height(), 23);
        EXPECT_EQ(back.BitsPerPixel(), bpp);
        // Pixels are compared only at 1 bit, because the JPEG pages come back altered.
        if (bpp == 1) {  // lossless
            for (int y = 0; y < 23; ++y)
                for (int x = 0; x < 37; ++x) ASSERT_EQ(back.GetPixel(x, y), image.GetPixel(x, y));
        }
    }
}

// The page codec reads and writes JPEG itself; its bytes and pixels must
// be those of Leptonica's own reader and writer, which made every stored page so far.
TEST(ImageCodec, JpegIsLeptonicasJpeg) {
    struct Case {
        int bpp, quality, resolution;
        const char* text;
    };
    const Case cases[] = {{24, 80, 0, nullptr}, {24, 95, 200, nullptr}, {8, 80, 300, "a comment"}, {8, 95, 0, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpp << " bits, quality " << c.quality);
        // 61 columns take 183 bytes per row at 24 bits and 61 bytes at 8 bits.
        PageImage image = Pattern(61, 45, c.bpp);  // rows that are no whole number of words
        // Raw exposes the Pix, so Leptonica's setters add the resolution and text that EncodeJpeg
        // must carry into the stream.
        pixSetResolution(image.Raw(), c.resolution, c.resolution);
        if (c.text) pixSetText(image.Raw(), c.text);
        std::string ours;
        ASSERT_TRUE(EncodeJpeg(image, c.quality, &ours));
        l_uint8* data = nullptr;
        size_t size = 0;
        // The last argument 0 asks Leptonica for a non-progressive JPEG; a return of 0 means
        // success.
        ASSERT_EQ(pixWriteMemJpeg(&data, &size, image.Raw(), c.quality, 0), 0);
        const std::string theirs(reinterpret_cast<char*>(data), size);
        // theirs already holds a copy, so the library buffer is released before any later
        // assertion can leave the loop.
        std::free(data);
        EXPECT_EQ(ours, theirs);

        PageImage decoded;
        ASSERT_TRUE(DecodeImage(ours, &decoded));
        Pix* reference = pixReadMem(reinterpret_cast<const l_uint8*>(theirs.data()), theirs.size());
        ASSERT_NE(reference, nullptr);
        l_int32 same = 0;
        // pixEqual writes 1 into same when the pixels match; its own return value is not checked.
        pixEqual(decoded.Raw(), reference, &same);
        EXPECT_TRUE(same);
        EXPECT_EQ(pixGetXRes(decoded.Raw()), pixGetXRes(reference));
        EXPECT_EQ(pixGetYRes(decoded.Raw()), pixGetYRes(reference));
        // A null text on either side becomes "", so a missing comment compares equal to an empty
        // one.
        EXPECT_STREQ(pixGetText(decoded.Raw()) ? pixGetText(decoded.Raw()) : "",
                     pixGetText(reference) ? pixGetText(reference) : "");
        pixDestroy(&reference);
        // The same stored page written again gives the same bytes.
        std::string again;
        ASSERT_TRUE(EncodeJpeg(decoded, c.quality, &again));
        std::string fromReference;
        // The reference decode is wrapped in a PageImage so that both second encodes go through
        // EncodeJpeg.
        PageImage referenceImage(pixReadMem(reinterpret_cast<const l_uint8*>(theirs.data()), theirs.size()));
        ASSERT_TRUE(EncodeJpeg(referenceImage, c.quality, &fromReference));
        // Equal bytes show that decoding and encoding again through the page codec matches doing
        // the same from Leptonica's decode.
        EXPECT_EQ(again, fromReference);
    }
}

// P4 header "P4\n3 2\n" is 7 bytes. 0xA0 = 10100000 sets pixels 0 and 2 of row 0, 0x40 = 01000000
// sets pixel 1 of row 1, and three zero bytes pad the string to 12.
TEST(ImageCodec, ReadsHandMadeBinaryPnm) {
    PageImage image;
    // P4: 1 = black, rows padded to bytes (Leptonica wants at least 12 bytes).
    ASSERT_TRUE(DecodeImage(std::string("P4\n3 2\n\xA0\x40\0\0\0", 12), &image));
    EXPECT_EQ(image.BitsPerPixel(), 1);
    EXPECT_EQ(image.GetPixel(0, 0), 1u);
    EXPECT_EQ(image.GetPixel(1, 0), 0u);
    EXPECT_EQ(image.GetPixel(2, 0), 1u);
    EXPECT_EQ(image.GetPixel(1, 1), 1u);

    // 11 header bytes plus 2 gray bytes give the length 13.
    ASSERT_TRUE(DecodeImage(std::string("P5\n2 1\n255\n\x10\xF0", 13), &image));
    EXPECT_EQ(image.BitsPerPixel(), 8);
    EXPECT_EQ(image.GetPixel(0, 0), 0x10u);
    EXPECT_EQ(image.GetPixel(1, 0), 0xF0u);

    // 11 header bytes plus one red, green, blue triple (1, 2, 3) give 14 bytes; GetPixel returns
    // it as 0x010203.
    ASSERT_TRUE(DecodeImage(std::string("P6\n1 1\n255\n\x01\x02\x03", 14), &image));
    EXPECT_EQ(image.BitsPerPixel(), 24);
    EXPECT_EQ(image.GetPixel(0, 0), 0x010203u);
}

// Every refusal must return false, leave the output page empty and put a message containing the
// expected text into error. Unknown and empty input share the "not a JPEG" text.
TEST(ImageCodec, RefusesWhatItCannotOrShouldNotDecode) {
    orvo::test::ResetTestEnvironment();
    struct Case { const char* name; std::string bytes; const char* error; };
    const Case cases[] = {
        {"unknown", "GIF89a", "not a JPEG"},
        {"empty", "", "not a JPEG"},
        {"truncated png", std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16), "header"},
        {"giant pnm", "P5\n100000 100000\n255\n\x01", "too large"},
        {"pnm without pixels", "P5\n4 4\n255\n", "header"},
        {"jpeg without a frame", std::string("\xFF\xD8\xFF\xD9", 4), "could not be decoded"},
        {"giant jpeg", GiantJpeg(), "too large"},
        // Each repeat would cost the work of the whole page.
        {"progressive jpeg repeating a scan", orvo::test::RepeatedScanJpeg(64, 48, 150), "more than 100 scans"},
    };
    for (const auto& c : cases) {
        // The page starts non-empty, so IsEmpty after a failure shows that the decoder clears its
        // output.
        PageImage image = PageImage::Create(2, 2, 8);
        std::string error;
        EXPECT_FALSE(DecodeImage(c.bytes, &image, &error)) << c.name;
        EXPECT_TRUE(image.IsEmpty()) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
}

// Colour JPEGs in the file's other colour spaces decode as Leptonica's own
// reader decodes them: progressive, CMYK with the APP14 marker (inks stored
// inverted) and CMYK without it.
TEST(ImageCodec, JpegsOfOtherKindsDecodeAsLeptonicaDecodesThem) {
    // The reset and a fresh temporary folder keep the files of earlier runs out of this one.
    orvo::test::ResetTestEnvironment();
    const std::string folder = orvo::test::MakeTempFolder("jpeg");
    // made runs the external convert program on a generated 29x17 picture with extra options and
    // returns the written file. Each call overwrites made.jpg, so its bytes are read before the
    // next call.
    auto made = [&](const std::vector<std::string>& options) {
        std::vector<std::string> argv = {"convert", "-size", "29x17", "plasma:fractal"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(folder + "/made.jpg");
        EXPECT_EQ(orvo::test::RunProgram(argv), 0);
        return orvo::test::ReadFile(folder + "/made.jpg");
    };
    // The APP14 segment: FF EE, a length that counts itself, "Adobe".
    auto withoutApp14 = [](std::string jpeg) {
        // Only the first FF EE pair is removed. With none, the result is empty and the case stops
        // at its ASSERT_FALSE.
        const size_t at = jpeg.find("\xFF\xEE");
        if (at == std::string::npos) return std::string();
        // The big-endian length at +2 and +3 counts its own two bytes, so marker and segment span
        // 2 + length; e.g. a length of 14 removes 16 bytes. jpeg is a copy, so cmyk stays whole.
        const size_t length = static_cast<uint8_t>(jpeg[at + 2]) << 8 | static_cast<uint8_t>(jpeg[at + 3]);
        return jpeg.erase(at, 2 + length);
    };
    // cmyk is made once and used twice, so the two CMYK cases differ only by the APP14 segment.
    const std::string cmyk = made({"-colorspace", "CMYK"});
    struct Case { const char* name; std::string bytes; };
    const Case cases[] = {
        {"progressive", made({"-interlace", "JPEG"})},
        {"cmyk with APP14", cmyk},
        {"cmyk without APP14", withoutApp14(cmyk)},
        {"gray", made({"-colorspace", "Gray"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        PageImage decoded;
        std::string error;
        ASSERT_TRUE(DecodeImage(c.bytes, &decoded, &error)) << error;
        Pix* reference = pixReadMem(reinterpret_cast<const l_uint8*>(c.bytes.data()), c.bytes.size());
        ASSERT_NE(reference, nullptr);
        l_int32 same = 0;
        pixEqual(decoded.Raw(), reference, &same);
        EXPECT_TRUE(same);
        // Leptonica decodes colour at 32 bits per pixel, which PageImage reports as 24; gray stays
        // at 8.
        EXPECT_EQ(decoded.BitsPerPixel(), pixGetDepth(reference) == 32 ? 24 : pixGetDepth(reference));
        pixDestroy(&reference);
    }
}

// Resize takes any width and height, each axis on its own (100x140 to 60x84 and to 133x201), and
// keeps the depth.
TEST(ImageOps, ResizeTrimRotateGiveExactGeometry) {
    for (int bpp : {1, 8, 24}) {
        PageImage image = Pattern(100, 140, bpp);
        PageImage small = Resize(image, 60, 84);
        EXPECT_EQ(small.Width(), 60);
        EXPECT_EQ(small.Height(), 84);
        EXPECT_EQ(small.BitsPerPixel(), bpp);
        PageImage big = Resize(image, 133, 201);
        EXPECT_EQ(big.Width(), 133);
        EXPECT_EQ(big.Height(), 201);
        EXPECT_EQ(big.BitsPerPixel(), bpp);

        // Trim(image, left, top, width, height): pixel (29,39) of the part maps back to (10 + 29,
        // 20 + 39) = (39,59).
        PageImage part = Trim(image, 10, 20, 30, 40);
        ASSERT_EQ(part.Width(), 30);
        ASSERT_EQ(part.Height(), 40);
        EXPECT_EQ(part.GetPixel(0, 0), image.GetPixel(10, 20));
        EXPECT_EQ(part.GetPixel(29, 39), image.GetPixel(39, 59));

        // Rotate90 swaps width and height. Source pixel (x,y) lands at (139 - y, x) here, so (0,0)
        // goes to (139,0) and (0,139) to (0,0).
        PageImage turned = Rotate90(image);
        ASSERT_EQ(turned.Width(), 140);
        ASSERT_EQ(turned.Height(), 100);
        // Clockwise: the top-left corner goes to the top-right.
        EXPECT_EQ(turned.GetPixel(139, 0), image.GetPixel(0, 0));
        EXPECT_EQ(turned.GetPixel(0, 0), image.GetPixel(0, 139));
        EXPECT_EQ(image.Width(), 100);  // the input stays as it was
    }
}

// ChangeIntensity adds 255 * b / 1000 and clamps to 0..255; 100 + 25.5 gives 125, so the fraction
// is dropped. ChangeContrast scales the distance from 128 by 1 + c / 1000 and clamps. A nonzero
// brightness picks ChangeIntensity, otherwise ChangeContrast runs.
TEST(ImageOps, IntensityAndContrastFollowTheirFormulas) {
    struct Case { int brightness, contrast, in, out; };
    const Case cases[] = {
        {100, 0, 100, 125},    // 100 + 255 * 100 / 1000
        {-1000, 0, 200, 0},    // clamped
        {1000, 0, 1, 255},
        {0, 500, 200, 236},    // 128 + 72 * 1.5
        {0, -1000, 10, 128},   // flat gray
        {0, 1000, 20, 0},      // 128 - 216, clamped
    };
    for (const auto& c : cases) {
        PageImage gray = PageImage::Create(1, 1, 8);
        gray.SetPixel(0, 0, uint32_t(c.in));
        PageImage out = c.brightness ? ChangeIntensity(gray, c.brightness) : ChangeContrast(gray, c.contrast);
        EXPECT_EQ(out.GetPixel(0, 0), uint32_t(c.out)) << c.brightness << " " << c.contrast << " " << c.in;

        PageImage colour = PageImage::Create(1, 1, 24);
        // The colour pixel has red and blue set to in and green at 0; only red and blue are
        // compared.
        colour.SetPixel(0, 0, uint32_t(c.in) << 16 | uint32_t(c.in));
        out = c.brightness ? ChangeIntensity(colour, c.brightness) : ChangeContrast(colour, c.contrast);
        EXPECT_EQ(out.GetPixel(0, 0) >> 16, uint32_t(c.out));
        EXPECT_EQ(out.GetPixel(0, 0) & 0xFF, uint32_t(c.out));
    }
    // At 1 bit, ChangeIntensity leaves pixels as they were: pixel (0,0), black in Pattern, stays
    // black at brightness 500.
    PageImage bw = Pattern(8, 8, 1);
    PageImage same = ChangeIntensity(bw, 500);
    EXPECT_EQ(same.GetPixel(0, 0), bw.GetPixel(0, 0));
}

TEST(ImageOps, SharpenRaisesEdgesAndSofteningLowersThem) {
    // Step edge between columns 2 and 3: the left side is set to 100 and the right keeps the 255
    // that Create gave it.
    PageImage step = PageImage::Create(6, 3, 8);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) step.SetPixel(x, y, 100);  // left half 100, right 255
    // A positive amount pushes the dark side of the edge down, a negative amount moves both sides
    // toward each other, and zero leaves the pixels unchanged.
    PageImage sharp = Sharpen(step, 1000);
    EXPECT_LT(sharp.GetPixel(2, 1), 100u);  // dark side of the edge darker
    EXPECT_EQ(sharp.GetPixel(0, 1), 100u);  // flat area untouched
    PageImage soft = Sharpen(step, -1000);
    EXPECT_GT(soft.GetPixel(2, 1), 100u);
    EXPECT_LT(soft.GetPixel(3, 1), 255u);
    EXPECT_EQ(Sharpen(step, 0).GetPixel(2, 1), 100u);
}

// Both stamp modes must change nothing above the bottom StampLineHeight rows, must draw more than
// 50 gray (128) pixels, and may paint white (255) only when not transparent. The 200 background is
// neither value, so no count can come from it.
TEST(ImageOps, StampSitsAtTheBottomLeftInGray) {
    for (bool transparent : {true, false}) {
        PageImage page = PageImage::Create(400, 100, 8);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 400; ++x) page.SetPixel(x, y, 200);
        PageImage stamped = DrawStampText(page, "12/14/2026 19:40 SCANNED", transparent);
        const int line = StampLineHeight();
        ASSERT_GT(line, 0);
        int gray = 0, white = 0, changedAbove = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 400; ++x) {
                uint32_t v = stamped.GetPixel(x, y);
                if (y < 100 - line && v != 200) ++changedAbove;
                if (v == 128) ++gray;
                if (v == 255) ++white;
            }
        EXPECT_EQ(changedAbove, 0);
        EXPECT_GT(gray, 50);
        EXPECT_EQ(white > 0, !transparent) << transparent;
        // Same pixels every time.
        PageImage again = DrawStampText(page, "12/14/2026 19:40 SCANNED", transparent);
        EXPECT_EQ(again.PackedRow(95), stamped.PackedRow(95));
    }
}

// Pages are stamped by the save's workers at once; the glyphs each draws
// from must not be shared pictures whose counts the others change.
TEST(ImageOps, StampsDrawnAtOnceFromManyThreadsMatchOneDrawnAlone) {
    PageImage page = PageImage::Create(300, 40, 8);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 300; ++x) page.SetPixel(x, y, 200);
    const std::string text = "12/14/2026 19:40 SCANNED";
    // The reference row is drawn on one thread before any worker starts.
    const std::vector<uint8_t> expected = DrawStampText(page, text, true).PackedRow(35);
    std::atomic<int> differing{0};
    std::vector<std::thread> workers;
    // Eight workers draw 400 stamps each (3200 in all) and count every row 35 that differs. The
    // counter is atomic because all threads add to it.
    for (int t = 0; t < 8; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < 400; ++i)
                if (DrawStampText(page, text, true).PackedRow(35) != expected) ++differing;
        });
    // All workers are joined before the count is read.
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(differing.load(), 0);
}

}  // namespace
}  // namespace imbrel
