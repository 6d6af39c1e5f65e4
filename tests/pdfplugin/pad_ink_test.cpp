// The pad stand-in's signature texts and pictures.
#include <gtest/gtest.h>

#include "tools/padcontrol/pad_ink.h"

namespace padcontrol {
namespace {

// Two strokes, of three and two points, used by every test in this file.
const Strokes kInk = {{{100, 100}, {300, 400}, {500, 100}}, {{900, 300}, {1500, 100}}};

// Sealing the same ink under two keys gives texts of equal length but different content. A sealed
// text is 8 characters longer than the clear text, and it opens only under its own key and only
// when whole.
TEST(PadText, SealedOpensOnlyUnderItsKeyAndKeepsItsLength) {
    const std::string underA = SealedText(kInk, "KEY-A");
    const std::string underB = SealedText(kInk, "KEY-B");
    EXPECT_EQ(underA.size(), underB.size());
    EXPECT_NE(underA, underB);
    EXPECT_EQ(underA.size(), ClearText(kInk).size() + 8);
    ASSERT_TRUE(OpenSealed(underA, "KEY-A"));
    // The opened ink has the two strokes of kInk.
    EXPECT_EQ(OpenSealed(underA, "KEY-A")->size(), 2u);
    EXPECT_FALSE(OpenSealed(underA, "KEY-B"));
    // Dropping the last two characters makes even the right key fail to open it.
    EXPECT_FALSE(OpenSealed(underA.substr(0, underA.size() - 2), "KEY-A"));
}

struct TextCase {
    const char* name;
    std::string text;
    // Whether the text should decode and parse as stroke bytes.
    bool parses;
};

class ClearTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(ClearTexts, ParseOrRefuse) {
    // The && lets ParseStrokeBytes run only on text that Unhex decoded, so a text refused by
    // either step expects false.
    const auto bytes = Unhex(GetParam().text);
    EXPECT_EQ(bytes && ParseStrokeBytes(*bytes), GetParam().parses);
}

// Cases mix texts made by ClearText, which must parse, with texts altered or written by hand.
INSTANTIATE_TEST_SUITE_P(
    Texts, ClearTexts,
    ::testing::Values(TextCase{"upper", ClearText(kInk), true}, TextCase{"empty_ink", ClearText({}), true},
                      TextCase{"odd_length", ClearText(kInk) + "0", false},
                      TextCase{"bad_digit", "5153010G00", false}, TextCase{"lower_case", "5153010000", true},
                      TextCase{"point_count_past_the_end", "51530101000900", false},
                      TextCase{"trailing_bytes", ClearText({}) + "00", false},
                      TextCase{"wrong_magic", "5254010000", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct DrawCase {
    int rotation;
    int width;
    // Expected raster size: 90 and 270 degrees swap the layout's 200 by 60.
    int height;
};

class Pictures : public ::testing::TestWithParam<DrawCase> {};

TEST_P(Pictures, RotationTurnsThePicture) {
    Layout layout;
    layout.width = 200;
    layout.height = 60;
    layout.penWidth = 3;
    // justifyMode is passed as it stands; only rotation varies between cases.
    layout.justifyMode = 5;
    layout.rotation = GetParam().rotation;
    const Raster raster = Draw(kInk, layout);
    EXPECT_EQ(raster.width, GetParam().width);
    EXPECT_EQ(raster.height, GetParam().height);
    size_t ink = 0;
    // Only pure black pixels, value 0, count as ink; more than 50 are required.
    for (uint8_t pixel : raster.gray) ink += pixel == 0;
    EXPECT_GT(ink, 50u);
    const std::string pgm = Pgm(raster);
    // The binary PGM header: magic, size, and maximum gray 255, followed by one byte per pixel.
    const std::string header = "P5\n" + std::to_string(raster.width) + " " + std::to_string(raster.height) + "\n255\n";
    EXPECT_EQ(pgm.substr(0, header.size()), header);
    EXPECT_EQ(pgm.size(), header.size() + raster.gray.size());
    const std::string bmp = Bmp(raster);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    // Byte 28 of a BMP file is the bits-per-pixel field of its info header.
    EXPECT_EQ(static_cast<uint8_t>(bmp[28]), 24);  // bits per pixel
    // 54 header bytes plus rows padded to a multiple of 4 bytes: width 60 gives (180 + 3) & ~3 =
    // 180 bytes per row, so 54 + 180 * 200 = 36054.
    EXPECT_EQ(bmp.size(), 54u + static_cast<size_t>((raster.width * 3 + 3) & ~3) * raster.height);
}

INSTANTIATE_TEST_SUITE_P(Rotations, Pictures,
                         ::testing::Values(DrawCase{0, 200, 60}, DrawCase{90, 60, 200}, DrawCase{180, 200, 60},
                                           DrawCase{270, 60, 200}));

TEST(StrokeLists, ReadPointsAndRefuseNonsense) {
    // Points are comma pairs separated by spaces, and strokes are separated by semicolons, giving
    // two strokes here.
    EXPECT_EQ(ParseStrokeList("1,2 3,4; 5,6")->size(), 2u);
    EXPECT_FALSE(ParseStrokeList("1,2 x,4"));
    EXPECT_FALSE(ParseStrokeList("1;2"));
    // A coordinate of 5000 is refused, while kInk's largest, 1500, is accepted.
    EXPECT_FALSE(ParseStrokeList("5000,1"));
}

}  // namespace
}  // namespace padcontrol
