/*
 * Checks the config cipher as Blowfish-CBC with whole-block padding under the suite's key and IV,
 * against fixed lengths, a published vector and the openssl tool. Decryption gives empty text on
 * any failure and cuts plaintext at its first nul. Base64 stays on one line, and a stored password
 * is the base64 of its ciphertext. The last test runs cipher_probe once per settings mode and
 * compares its hex ciphertext of one text with this process's, to see which pair is in force.
 */
#include "platform/shared/cipher.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "foundation_support.h"
#include "platform/winapi/registry.h"
#include "support/test_env.h"

using foundation_test::Hex;
using foundation_test::kTestIv;
using foundation_test::kTestKey;
using foundation_test::OpensslBlowfish;
using foundation_test::Unhex;

namespace {

TEST(ConfigCipher, CiphertextIsThePaddedBlocks) {
    struct Case {
        size_t plainLength;
        size_t cipherLength;
    };
    // Every length gains one to eight bytes of padding up to a multiple of eight: 7 gives 8, 8
    // gives a whole extra block of 16, and 100 gives 104.
    for (const Case& c : std::vector<Case>{{0, 8}, {1, 8}, {7, 8}, {8, 16}, {9, 16}, {100, 104}}) {
        std::string cipher;
        ASSERT_TRUE(ConfigEncrypt(std::string(c.plainLength, 'p'), &cipher));
        EXPECT_EQ(cipher.size(), c.cipherLength) << "plaintext of " << c.plainLength;
        EXPECT_EQ(ConfigDecrypt(cipher), std::string(c.plainLength, 'p'));
    }
}

TEST(ConfigCipher, PlaintextComesBackCutAtItsFirstNul) {
    std::string cipher;
    // The nul is encrypted with the rest; decryption drops it and everything after it.
    ASSERT_TRUE(ConfigEncrypt(std::string("abc\0def", 7), &cipher));
    EXPECT_EQ(ConfigDecrypt(cipher), "abc");
}

TEST(ConfigCipher, UndecryptableInputGivesEmptyText) {
    std::string good;
    ASSERT_TRUE(ConfigEncrypt("sixteen bytes!!!", &good));
    // A single block whose plaintext ends in 9 is not valid padding.
    std::string badPadding;
    // Encryption pads this to 16 bytes; the case keeps only the first block, which decrypts on its
    // own under the IV.
    ASSERT_TRUE(BlowfishCbcEncrypt(kTestKey, kTestIv, "1234567\x09", &badPadding));
    std::string otherKey;
    ASSERT_TRUE(BlowfishCbcEncrypt("another-key-1234", kTestIv, "secret text", &otherKey));

    struct Case {
        const char* name;
        std::string cipher;
    };
    for (const Case& c : std::vector<Case>{{"empty", ""},
                                           {"not a multiple of 8", good.substr(0, 7)},
                                           {"one byte over", good + "x"},
                                           {"bad padding", badPadding.substr(0, 8)},
                                           {"other key", otherKey}}) {
        EXPECT_EQ(ConfigDecrypt(c.cipher), "") << c.name;
    }
}

// The published Blowfish-CBC vector (32 bytes, already block aligned): its
// ciphertext is the first four blocks; PKCS padding adds one whole block.
TEST(ConfigCipher, PublishedVector) {
    const std::string key = Unhex("0123456789abcdeff0e1d2c3b4a59687");
    const std::string iv = Unhex("fedcba9876543210");
    const std::string plain = Unhex("37363534333231204e6f77206973207468652074696d6520666f722000000000");
    std::string cipher;
    ASSERT_TRUE(BlowfishCbcEncrypt(key, iv, plain, &cipher));
    ASSERT_EQ(cipher.size(), 40u);
    EXPECT_EQ(Hex(cipher.substr(0, 32)), "6B77B4D63006DEE605B156E27403979358DEB9E7154616D959F1652BD5FF92CC");
    std::string back;
    // BlowfishCbcDecrypt keeps the trailing zero bytes; only ConfigDecrypt cuts at a nul.
    ASSERT_TRUE(BlowfishCbcDecrypt(key, iv, cipher, &back));
    EXPECT_EQ(back, plain);
}

TEST(ConfigCipher, AgreesWithTheOpensslTool) {
    for (const std::string& text : std::vector<std::string>{"", "a", "exactly8", "user\x1cpass\x1e", std::string(70, 'z')}) {
        std::string ours;
        ASSERT_TRUE(ConfigEncrypt(text, &ours));
        std::string theirs;
        // The empty text and exactly8 each get a whole padding block; both directions are checked
        // against the tool.
        ASSERT_TRUE(OpensslBlowfish(kTestKey, kTestIv, {}, text, &theirs));
        EXPECT_EQ(Hex(ours), Hex(theirs)) << "encrypting " << Hex(text);

        std::string decrypted;
        ASSERT_TRUE(OpensslBlowfish(kTestKey, kTestIv, {"-d"}, ours, &decrypted));
        EXPECT_EQ(decrypted, text);
        EXPECT_EQ(ConfigDecrypt(theirs), text);
    }
}

TEST(Base64, EncodesAndDecodesInOneLine) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foobar", "Zm9vYmFy"},
        {std::string("\x00\xff\xfe", 3), "AP/+"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Base64Encode(c.bytes), c.text);
        std::string decoded;
        // Zg== holds one byte and Zm8= holds two; the decoded count is returned as an int.
        EXPECT_EQ(Base64Decode(c.text, &decoded), static_cast<int>(c.bytes.size())) << c.text;
        EXPECT_EQ(decoded, c.bytes);
    }
}

TEST(Base64, LongInputHasNoLineBreak) {
    std::string bytes;
    for (int i = 0; i < 100; ++i) bytes += static_cast<char>(i * 7);
    const std::string text = Base64Encode(bytes);
    // 100 bytes make 34 groups of three, the last one partial, giving 136 characters; 3000 bytes
    // give 4000.
    EXPECT_EQ(text.size(), 136u);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    std::string decoded;
    EXPECT_EQ(Base64Decode(text, &decoded), 100);
    EXPECT_EQ(decoded, bytes);

    std::string big(3000, 'q');
    std::string back;
    EXPECT_EQ(Base64Decode(Base64Encode(big), &back), 3000);
    EXPECT_EQ(back, big);
}

TEST(Base64, TextThatIsNotBase64DecodesToNothing) {
    for (const char* text : {"!!!!", "@@@@@@@@", "*"}) {
        std::string decoded;
        // Rejected text returns zero or less and leaves nothing decoded.
        EXPECT_LE(Base64Decode(text, &decoded), 0) << text;
        EXPECT_EQ(decoded, "");
    }
}

TEST(StoredPassword, RoundTripAndFailures) {
    const std::string stored = EncryptStoredPassword("s3cret pass");
    EXPECT_EQ(stored.find('\n'), std::string::npos);
    std::string cipher;
    ASSERT_TRUE(OpensslBlowfish(kTestKey, kTestIv, {}, "s3cret pass", &cipher));
    // A stored password is the base64 of the ciphertext under the suite's key, on one line.
    EXPECT_EQ(stored, Base64Encode(cipher));
    EXPECT_EQ(DecryptStoredPassword(stored), "s3cret pass");

    // Each of these must give empty text: nothing, text that is not base64, and base64 of seven or
    // of eight arbitrary bytes.
    for (const std::string& bad : {std::string(""), std::string("!!!!"), Base64Encode("1234567"),
                                   Base64Encode("12345678")}) {
        EXPECT_EQ(DecryptStoredPassword(bad), "") << bad;
    }
}

// --- The pair in force, checked in runs of a helper program that starts
// without the suite's pair (see cipher_probe.cpp).

constexpr char kProbeText[] = "probe text";

std::string RunProbe(const std::string& mode) {
    std::string out;
    const int status = orvo::test::RunProgram({std::string(ORVO_BIN_DIR) + "/cipher_probe", mode}, &out);
    const size_t at = out.find("PROBE:");
    if (status != 0 || at == std::string::npos) return "probe failed (" + std::to_string(status) + "): " + out;
    // Takes the hex from after "PROBE:" to the end of the line: "PROBE:AB12\n" found at 0 gives
    // substr(6, 4), which is "AB12". Failures return text starting with "probe failed", which the
    // test checks for.
    return out.substr(at + 6, out.find('\n', at) - at - 6);
}

TEST(ConfigCipherPair, BuiltInUnlessASettingOfTheRightFormReplacesIt) {
    std::string suitePair;
    ASSERT_TRUE(ConfigEncrypt(kProbeText, &suitePair));

    const std::string builtIn = RunProbe("none");
    ASSERT_EQ(builtIn.find("probe failed"), std::string::npos) << builtIn;
    // The built-in pair must differ from the suite's, or the runs below could not tell the two
    // apart.
    EXPECT_NE(builtIn, Hex(suitePair));
    EXPECT_EQ(RunProbe("test"), Hex(suitePair));
    // A key or IV of the wrong length, or one with unprintable bytes, leaves the built-in pair in
    // force.
    EXPECT_EQ(RunProbe("wrong-length"), builtIn);
    EXPECT_EQ(RunProbe("not-printable"), builtIn);
}

}  // namespace
