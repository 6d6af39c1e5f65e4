// The handler's hexadecimal rules and its keys.
#include <gtest/gtest.h>

#include "pdfplugin/sources/DSHandler/pad_key.h"
#include "platform/winapi/registry.h"

namespace penvoss {
namespace {

struct DecodeCase {
    const char* name;
    const char* text;
    // Bytes expected before decoding stops.
    std::vector<uint8_t> bytes;
};

class HexDecoding : public ::testing::TestWithParam<DecodeCase> {};

// HexDecode accepts both letter cases and stops at the first pair that is not hex, at an odd last
// character, or when the buffer is full; it returns the count written.
TEST_P(HexDecoding, PairsUntilTheFirstBadOne) {
    // The 8-byte buffer makes the nine-pair capacity case stop after byte 7.
    uint8_t out[8] = {};
    const size_t written = HexDecode(GetParam().text, out, sizeof out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + written), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, HexDecoding,
    ::testing::Values(DecodeCase{"upper", "0AFF10", {0x0A, 0xFF, 0x10}},
                      DecodeCase{"lower", "0aff10", {0x0A, 0xFF, 0x10}},
                      DecodeCase{"stops_at_bad_pair", "0A1G22", {0x0A}},
                      DecodeCase{"odd_tail_ignored", "0A1", {0x0A}},
                      DecodeCase{"capacity", "000102030405060708", {0, 1, 2, 3, 4, 5, 6, 7}},
                      DecodeCase{"empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DocumentKey, FortyUppercaseCharacters) {
    uint8_t digest[20];
    // The values i * 13 reach 247 at most, so each fits in a byte; byte 1 is 13, printed as "0D".
    for (int i = 0; i < 20; ++i) digest[i] = static_cast<uint8_t>(i * 13);
    EXPECT_EQ(DocumentKey(digest), "000D1A2734414E5B6875828F9CA9B6C3D0DDEAF7");
}

// A registry value that is not 16 characters is ignored, and the built-in key stays; a
// 16-character hex value replaces it.
TEST(DefaultKey, BuiltInUnlessASettingOfTheRightFormReplacesIt) {
    const std::string builtIn = PadDefaultKey();
    EXPECT_EQ(builtIn, std::string("5B1E7C93") + "A4D2F86E");
    orvo::reg::SetString(orvo::reg::Hive::LocalMachine, "Software\\Orvo\\Security", "PadDefaultKey", "short");
    EXPECT_EQ(PadDefaultKey(), builtIn);
    orvo::reg::SetString(orvo::reg::Hive::LocalMachine, "Software\\Orvo\\Security", "PadDefaultKey",
                         "0123456789ABCDEF");
    EXPECT_EQ(PadDefaultKey(), "0123456789ABCDEF");
}

}  // namespace
}  // namespace penvoss
