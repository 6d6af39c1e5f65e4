/*
 * Tests an INI reader and writer that mirrors the Windows private profile calls, using a sample
 * file written afresh for each test. The Read helper gives GetPrivateProfileString a buffer one
 * byte larger than the size it declares, filled with '#', so any write past the declared size
 * shows in that last byte. Read keeps the returned length rather than stopping at a NUL, so
 * NUL-separated lists come back whole. Tests cover lookup rules, cutting answers to the buffer,
 * integer parsing, edits that keep other lines and refused writes. They also cover line endings,
 * bare file names and concurrent writers.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/helpers/paths.h"
#include "platform/winapi/private_profile.h"
#include "support/test_env.h"

namespace {

namespace ini = orvo::ini;

// A hand-made file as Windows tools leave them: CRLF, odd blanks, comments,
// a duplicate section and key, quotes, a key without "=".
const char kSample[] =
    "; leading comment\r\n"
    "orphan=before any section\r\n"
    "[Pad]\r\n"
    "  Model =  Orvopad 17  \r\n"
    "Port=COM3\r\n"
    "model=second\r\n"
    "Quoted=\"  padded  \"\r\n"
    "Single='x'\r\n"
    "Unbalanced=\"open\r\n"
    "Empty=\r\n"
    "; Commented=yes\r\n"
    "Flag\r\n"
    "  [ Window Pos ]  \r\n"
    "Left=-12\r\n"
    "Top=+7px\r\n"
    "Height=abc\r\n"
    "[pad]\r\n"
    "Model=from duplicate\r\n"
    "Extra=only in duplicate\r\n";

class PrivateProfile : public ::testing::Test {
protected:
    void SetUp() override {
        orvo::test::ResetTestEnvironment();
        path_ = orvo::test::MakeTempFolder("ini") + "/pad.ini";
        orvo::test::WriteFile(path_, kSample);
    }
    std::string Read(const char* section, const char* key, const char* def = "dflt", uint32_t size = 256) {
        std::vector<char> buffer(size + 1, '#');
        uint32_t length = ini::GetPrivateProfileString(section, key, def, buffer.data(), size, path_);
        EXPECT_EQ(buffer[size], '#') << "wrote past the buffer";
        return std::string(buffer.data(), length);
    }
    std::string path_;
};

TEST_F(PrivateProfile, ReadsHandMadeFilesAsWindowsDoes) {
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        std::string expected;
    };
    // Within one section the first of duplicate keys wins, so Model is Orvopad 17 and not second;
    // a lone opening quote stays part of the value.
    const Case cases[] = {
        {"Pad", "Model", "d", "Orvopad 17"},             // blanks around names and value
        {"  pAD ", " MODEL ", "d", "Orvopad 17"},        // letter case and blanks of the caller
        {"Pad", "Port", "d", "COM3"},
        {"Pad", "Quoted", "d", "  padded  "},           // one pair of quotes removed
        {"Pad", "Single", "d", "x"},
        {"Pad", "Unbalanced", "d", "\"open"},
        {"Pad", "Empty", "d", ""},                      // present but empty: not the default
        {"Pad", "Flag", "d", ""},                       // no "=": present, empty
        {"Pad", "; Commented", "d", "d"},               // comments are not keys
        {"Pad", "Extra", "d", "d"},                     // only the first duplicate section counts
        {"Window Pos", "Left", "d", "-12"},             // blanks inside the brackets
        {"Pad", "Missing", "fallback  ", "fallback"},   // default loses trailing blanks
        {"Pad", "Missing", nullptr, ""},
        {"Nowhere", "Model", "d", "d"},
        {"", "orphan", "d", "d"},                       // lines before any section belong to none
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Read(c.section, c.key, c.def), c.expected) << c.section << "/" << c.key;
    }
}

TEST_F(PrivateProfile, AnswersAreCutToTheCallersBuffer) {
    const std::string longValue(300, 'v');
    ASSERT_TRUE(ini::WritePrivateProfileString("Long", "Value", longValue.c_str(), path_));
    EXPECT_EQ(Read("Long", "Value", "", 255), std::string(254, 'v'));  // 254 characters and the NUL
    // A size of 1 leaves room only for the NUL; a default is cut the same way, abcdef becoming abc
    // at size 4.
    EXPECT_EQ(Read("Long", "Value", "", 1), "");
    EXPECT_EQ(Read("Pad", "Missing", "abcdef", 4), "abc");
    EXPECT_EQ(ini::ReadProfileString("Long", "Value", "", path_, 301), longValue);

    // Lists: NUL after each name, a second at the end; a cut list still ends in two NULs.
    EXPECT_EQ(Read(nullptr, nullptr), std::string("Pad\0Window Pos\0pad\0Long\0", 24));
    // The full section list is 3+1+10+1+3+1+4+1 = 24 bytes and includes the lowercase duplicate
    // and the Long section added above. At size 8 the answer keeps 6 bytes, Pad, a NUL and Wi, and
    // the last two bytes hold NULs.
    EXPECT_EQ(Read(nullptr, nullptr, "", 8), std::string("Pad\0Wi", 6));
    // A null key lists the keys of the first matching section only: both Model and model appear,
    // Flag is listed, the commented line is not, and Extra from the duplicate section is absent.
    EXPECT_EQ(Read("PAD", nullptr),
              std::string("Model\0Port\0model\0Quoted\0Single\0Unbalanced\0Empty\0Flag\0", 53));
    EXPECT_EQ(Read("Nowhere", nullptr), "");

    std::vector<char> buffer(64, '#');
    // The section name matches in lowercase; entries come back as key=value, 29 bytes here, with a
    // NUL ending the list at buffer[length].
    uint32_t length = ini::GetPrivateProfileSection("window pos", buffer.data(), 64, path_);
    EXPECT_EQ(std::string(buffer.data(), length), std::string("Left=-12\0Top=+7px\0Height=abc\0", 29));
    EXPECT_EQ(buffer[length], '\0');
    EXPECT_EQ(ini::SplitNulList(buffer.data(), length),
              (std::vector<std::string>{"Left=-12", "Top=+7px", "Height=abc"}));
}

TEST_F(PrivateProfile, IntegersReadLikeTheSystem) {
    // Top reads the leading sign and digits of +7px; Height, whose text has no digits, reads 0
    // rather than the default.
    const std::pair<const char*, int> cases[] = {
        {"Left", -12}, {"Top", 7}, {"Height", 0}, {"Missing", 42},
    };
    for (const auto& [key, expected] : cases) {
        EXPECT_EQ(ini::GetPrivateProfileInt("Window Pos", key, 42, path_), expected) << key;
    }
    // An empty value gives the default, unlike Height's non-numeric text.
    EXPECT_EQ(ini::GetPrivateProfileInt("Pad", "Empty", 9, path_), 9);
}

TEST_F(PrivateProfile, WritesKeepEveryOtherLine) {
    ASSERT_TRUE(ini::WritePrivateProfileString("PAD", "port", "COM4", path_));        // replaced in place
    ASSERT_TRUE(ini::WritePrivateProfileString("Window Pos", "Width", "640", path_));  // added to its section
    ASSERT_TRUE(ini::WritePrivateProfileString("New", "Key", "v", path_));             // new section at the end
    ASSERT_TRUE(ini::WritePrivateProfileString("Pad", "Flag", nullptr, path_));        // key removed
    // Removing a key that is not there still succeeds and changes nothing.
    ASSERT_TRUE(ini::WritePrivateProfileString("Pad", "NotThere", nullptr, path_));
    // The expected file is the sample with three edits and an appended section. The Width line
    // goes right after Height=abc, the last line of Window Pos, before the duplicate [pad] header.
    std::string expected = kSample;
    expected.replace(expected.find("Port=COM3"), 9, "Port=COM4");
    expected.replace(expected.find("Flag\r\n"), 6, "");
    expected.replace(expected.find("Height=abc\r\n") + 12, 0, "Width=640\r\n");
    expected += "[New]\r\nKey=v\r\n";
    EXPECT_EQ(orvo::test::ReadFile(path_), expected);

    // Removing a section removes the first of its duplicates with its keys; the next one shows.
    ASSERT_TRUE(ini::WritePrivateProfileString("pad", nullptr, nullptr, path_));
    EXPECT_EQ(Read("Pad", "Model"), "from duplicate");
    EXPECT_EQ(Read("Window Pos", "Left"), "-12");
}

TEST_F(PrivateProfile, NewFilesAndRefusedWrites) {
    const std::string fresh = orvo::test::MakeTempFolder("new") + "/sub/fresh.ini";
    // Names are trimmed, the missing sub folder is created and the new file uses CRLF; the second
    // write finds section S through the lowercase s.
    ASSERT_TRUE(ini::WritePrivateProfileString(" S ", " K ", "v1", fresh));
    ASSERT_TRUE(ini::WritePrivateProfileString("s", "k2", "v2", fresh));
    EXPECT_EQ(orvo::test::ReadFile(fresh), "[S]\r\nK=v1\r\nk2=v2\r\n");

    // A line break or "=" in a name would rewrite other entries of the file.
    const std::string before = orvo::test::ReadFile(path_);
    EXPECT_FALSE(ini::WritePrivateProfileString("Pad", "Model", "x\r\n[Evil]", path_));
    EXPECT_FALSE(ini::WritePrivateProfileString("Pad", "a=b", "x", path_));
    EXPECT_FALSE(ini::WritePrivateProfileString("A]\n[B", "k", "x", path_));
    EXPECT_FALSE(ini::WritePrivateProfileString(nullptr, "k", "x", path_));
    EXPECT_EQ(orvo::test::ReadFile(path_), before);

    // A file that exists but cannot be read is never replaced by less.
    if (geteuid() != 0) {
        // This block runs only for users other than root, since root can read a file despite mode
        // 0.
        chmod(path_.c_str(), 0);
        EXPECT_FALSE(ini::WritePrivateProfileString("Pad", "Port", "COM9", path_));
        chmod(path_.c_str(), 0644);
        EXPECT_EQ(orvo::test::ReadFile(path_), before);
    }
    const std::string folderAsFile = orvo::test::MakeTempFolder("dir");
    EXPECT_FALSE(ini::WritePrivateProfileString("S", "K", "v", folderAsFile));
}

TEST_F(PrivateProfile, LfFilesStayLfAndAFileWithoutFinalNewlineGrowsCleanly) {
    // The file lacks a final newline; x=1 gains an LF and the added key gets its own LF-ended
    // line.
    orvo::test::WriteFile(path_, "[A]\nx=1");
    ASSERT_TRUE(ini::WritePrivateProfileString("A", "y", "2", path_));
    EXPECT_EQ(orvo::test::ReadFile(path_), "[A]\nx=1\ny=2\n");
}

TEST_F(PrivateProfile, BareNamesLiveInTheWindowsFolder) {
    // A bare name lands in the mapped C:\Windows folder, and a full path in other letter case
    // reaches the same file.
    ASSERT_TRUE(ini::WritePrivateProfileString("S", "K", "v", "Quill.ini"));
    const std::string mapped = orvo::paths::MapWindowsPath("C:\\Windows\\Quill.ini");
    EXPECT_EQ(ini::ResolveProfilePath("Quill.ini"), mapped);
    EXPECT_TRUE(orvo::test::FileExists(mapped));
    EXPECT_EQ(ini::ReadProfileString("S", "K", "", "c:\\windows\\QUILL.INI"), "v");
}

TEST_F(PrivateProfile, ConcurrentWritersLoseNoKey) {
    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Eight threads each add ten keys to one file; all 80 must survive, so no write may
        // replace the file with a copy that lacks another thread's key.
        threads.emplace_back([this, t] {
            for (int i = 0; i < 10; ++i) {
                std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
                ini::WritePrivateProfileString("Race", key.c_str(), "v", path_);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::vector<char> buffer(8192);
    uint32_t length = ini::GetPrivateProfileString("Race", nullptr, "", buffer.data(), 8192, path_);
    EXPECT_EQ(ini::SplitNulList(buffer.data(), length).size(), static_cast<size_t>(kThreads * 10));
}

}  // namespace
