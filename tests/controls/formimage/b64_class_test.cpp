/*
 * Exercises ClsB64 with GoogleTest. The tests cover round trips of standard Base64, decoding that
 * drops partial groups or meets characters outside the alphabet, the errors given without Init or
 * on empty input, splitting text into fixed-length lines and joining it back, and file Save and
 * Load with their refusals. B and S copy between strings and Bytes one byte at a time.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "controls/formimage/logic/b64_class.h"
#include "support/test_env.h"

namespace plenvo {
namespace {

Bytes B(const std::string& text) { return Bytes(text.begin(), text.end()); }
std::string S(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

struct Case {
    std::string plain;
    std::string encoded;
};

// The cases cover each padding length: 3 bytes give 4 characters, 2 bytes end in one "=", and 1
// byte ends in two. `out` is reused, so Decode must leave only the decoded bytes in it.
TEST(ClsB64, EncodesAndDecodesBothWays) {
    ClsB64 b64;
    b64.Init();
    const Case cases[] = {{"abc", "YWJj"},       {"ab", "YWI="},         {"a", "YQ=="},
                          {"foobar", "Zm9vYmFy"}, {std::string("\0\xff\xfe", 3), "AP/+"},
                          {"hello world!", "aGVsbG8gd29ybGQh"}};
    for (const Case& c : cases) {
        Bytes out;
        ASSERT_TRUE(b64.Encode(B(c.plain), &out));
        EXPECT_EQ(S(out), c.encoded);
        ASSERT_TRUE(b64.Decode(B(c.encoded), &out));
        EXPECT_EQ(S(out), c.plain);
    }
}

// "YWJjYW" decodes its full first group and drops "YW". The four line-end characters lie outside
// the alphabet and form one group of zeros, giving three zero bytes.
TEST(ClsB64, DecodeDropsAPartialLastGroupAndCountsStrangersAsZero) {
    ClsB64 b64;
    b64.Init();
    const Case cases[] = {{"abc", "YWJjYW"},  // "YW" is a partial group
                          {"", "YW"},
                          {std::string("\0\0\0", 3), "\r\n\r\n"}};
    for (const Case& c : cases) {
        Bytes out;
        ASSERT_TRUE(b64.Decode(B(c.encoded), &out));
        EXPECT_EQ(S(out), c.plain) << c.encoded;
    }
}

// Without Init, Encode fails with error number 9; after Init, empty input still fails in both
// directions.
TEST(ClsB64, EmptyInputOrNoInitIsAnError) {
    ClsB64 b64;
    Bytes out;
    ControlError error;
    EXPECT_FALSE(b64.Encode(B("a"), &out, &error));
    EXPECT_EQ(error.number, 9);
    b64.Init();
    EXPECT_FALSE(b64.Encode({}, &out, &error));
    EXPECT_FALSE(b64.Decode({}, &out, &error));
}

// Span splits raw bytes, not Base64: 100 bytes at the default of 76 (asked for with 0) give 76 +
// 24 bytes, each followed by the line end. Unspan ignores the -3 it is given and reports 76 again.
TEST(ClsB64, SpanAndUnspanRoundTrip) {
    Bytes text(100, 'Q');
    for (int i = 0; i < 100; ++i) text[i] = static_cast<uint8_t>('A' + i % 26);
    std::vector<std::string> lines;
    int16_t length = 0;
    ClsB64::Span(text, &lines, &length, "\r\n");
    EXPECT_EQ(length, 76);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 78u);
    EXPECT_EQ(lines[1].size(), 26u);
    EXPECT_EQ(lines[1].substr(24), "\r\n");
    Bytes back;
    int16_t again = -3;
    ASSERT_TRUE(ClsB64::Unspan(lines, &back, &again, "\r\n"));
    EXPECT_EQ(again, 76);
    EXPECT_EQ(back, text);

    length = 50;
    ClsB64::Span(text, &lines, &length, "");
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_TRUE(ClsB64::Unspan(lines, &back, &length, ""));
    EXPECT_EQ(back, text);
}

// Every line, including the last, must end with the line end, and a line before the last must hold
// the full length.
TEST(ClsB64, UnspanRefusesLinesThatDoNotFit) {
    Bytes out;
    int16_t length = 4;
    EXPECT_FALSE(ClsB64::Unspan({"ABCD\r\n", "EF"}, &out, &length, "\r\n"));  // no line end
    EXPECT_FALSE(ClsB64::Unspan({"AB\r\n", "EFGH\r\n"}, &out, &length, "\r\n"));  // short full line
}

TEST(ClsB64, SaveWritesAtTheStartAndLoadReadsAll) {
    const std::string file = orvo::test::MakeTempFolder() + "/data.bin";
    orvo::test::WriteFile(file, std::string(20, 'x'));
    ClsB64 b64;
    // Save overwrites the first 10 bytes and leaves the file's other 10 in place, and Load then
    // reads all 20; a missing file gives error number 53.
    ASSERT_TRUE(b64.Save(B("0123456789"), file));
    EXPECT_EQ(orvo::test::ReadFile(file), "0123456789xxxxxxxxxx");
    Bytes loaded;
    ASSERT_TRUE(b64.Load(file, &loaded));
    EXPECT_EQ(S(loaded), "0123456789xxxxxxxxxx");
    ControlError error;
    EXPECT_FALSE(b64.Load(file + ".missing", &loaded, &error));
    EXPECT_EQ(error.number, 53);
    std::string text;
    ClsB64::AryToStr(B("a\0b"), &text);
    Bytes bytes;
    ClsB64::StrToAry(text, &bytes);
    EXPECT_EQ(S(bytes), text);
}

struct LoadCase {
    const char* name;
    std::string path;
    int32_t error;
};

// A file a page names is looked at before it is read: what is not a
// regular file is refused unread (a pipe without a writer would hold the
// control, a device would feed it for ever), and a file beyond the largest
// picture is refused from its size.
TEST(ClsB64, LoadRefusesWhatIsNoRegularFileOrTooLarge) {
    const std::string folder = orvo::test::MakeTempFolder();
    const std::string fifo = folder + "/pad.jpg";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = folder + "/huge.jpg";
    orvo::test::WriteFile(huge, "");
    // Sets the size to 6 GiB without writing data to it.
    ASSERT_EQ(truncate(huge.c_str(), off_t{6} << 30), 0);
    const LoadCase cases[] = {
        {"Folder", folder, kErrPathFileAccess},
        {"Device", "/dev/zero", kErrPathFileAccess},
        {"Pipe", fifo, kErrPathFileAccess},
        {"SixGigabytes", huge, kErrOutOfMemory},
        {"Missing", folder + "/none.jpg", kErrFileNotFound},
    };
    ClsB64 b64;
    for (const LoadCase& c : cases) {
        Bytes loaded;
        ControlError error;
        EXPECT_FALSE(b64.Load(c.path, &loaded, &error)) << c.name;
        EXPECT_EQ(error.number, c.error) << c.name << ": " << error.description;
        EXPECT_TRUE(loaded.empty()) << c.name;
    }
}

}  // namespace
}  // namespace plenvo
