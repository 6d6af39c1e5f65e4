/*
 * Tests the form-image helper logic directly, without a control. IniFile is checked for reading,
 * writing and listing a private-profile file and for keeping a form on screen. Also covered are
 * the temp folder and temp-file helpers driven by TMP, the pscp command builder, and the process
 * runner. IniTest gives each test a fresh ini path with section Pad and key Model, and Window is a
 * fake FormWindow on a fixed 15360 x 11520 screen. Case tables drive the position and command
 * checks, with each failure tagged by its case name.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "controls/formimage/logic/host_copy.h"
#include "controls/formimage/logic/ini_file.h"
#include "controls/formimage/logic/temp_services.h"
#include "platform/winapi/private_profile.h"
#include "support/test_env.h"

namespace plenvo {
namespace {

class IniTest : public ::testing::Test {
protected:
    void SetUp() override {
        orvo::test::ResetTestEnvironment();
        ini.path = orvo::test::MakeTempFolder() + "/pad.ini";
        ini.section = "Pad";
        ini.key = "Model";
    }
    IniFile ini;
};

TEST_F(IniTest, ValuesReadBackThroughThePlatformFunctions) {
    // A key that is missing reads back as defaultText, which starts as "".
    EXPECT_EQ(ini.Value(), "");
    ini.defaultText = "none";
    EXPECT_EQ(ini.Value(), "none");
    std::string value("Velpad\0Nine", 11);
    // SetValue takes a pointer and rewrites the caller's string as well: the embedded NUL is gone
    // from both the stored and the passed value.
    ini.SetValue(&value);
    EXPECT_EQ(value, "VelpadNine");
    EXPECT_TRUE(ini.Success());
    // The lower-case section and key still find the value, so the lookup ignores case.
    EXPECT_EQ(orvo::ini::ReadProfileString("pad", "model", "", ini.path), "VelpadNine");
    EXPECT_EQ(ini.Value(), "VelpadNine");
    std::string longValue(300, 'x');
    ini.SetValue(&longValue);
    // A 300-character value reads back cut to 254 characters.
    EXPECT_EQ(ini.Value(), std::string(254, 'x'));
    ini.DeleteKey();
    EXPECT_EQ(ini.Value(), "none");
}

TEST_F(IniTest, SectionAndKeyLists) {
    // The vector starts with a stale entry to show that enumeration replaces the contents. With no
    // file at all, the result is empty.
    std::vector<std::string> names{"stale"};
    ini.EnumerateAllSections(&names);
    EXPECT_TRUE(names.empty());
    orvo::test::WriteFile(ini.path, "[Pad]\nModel=1\nPort=2\n[Other]\nx=1\n");
    ini.EnumerateAllSections(&names);
    EXPECT_EQ(names, (std::vector<std::string>{"Pad", "Other"}));
    ini.EnumerateCurrentSection(&names);
    // The key list ends with an empty entry, because the raw section text from INISection ends in
    // a NUL after the last key.
    EXPECT_EQ(names, (std::vector<std::string>{"Model", "Port", ""}));
    EXPECT_EQ(ini.INISection(), std::string("Model\0Port\0", 11));
    ini.SetINISection("ignored");
    ini.EnumerateAllSections(&names);
    // After SetINISection with this text, Pad no longer appears among the sections.
    EXPECT_EQ(names, (std::vector<std::string>{"Other"}));
}

// A fake form window. Its screen size is fixed, and moves counts Move calls so a test can show
// that none happened. It starts normal, at 1000,1000, with size 3000 x 2000.
class Window : public FormWindow {
public:
    int WindowState() const override { return state; }
    void SetWindowState(int s) override { state = s; }
    int32_t Left() const override { return left; }
    int32_t Top() const override { return top; }
    int32_t Width() const override { return width; }
    int32_t Height() const override { return height; }
    void Move(int32_t l, int32_t t, int32_t w, int32_t h) override {
        left = l, top = t, width = w, height = h;
        ++moves;
    }
    int32_t ScreenWidth() const override { return 15360; }
    int32_t ScreenHeight() const override { return 11520; }
    int state = kNormal;
    int32_t left = 1000, top = 1000, width = 3000, height = 2000;
    int moves = 0;
};

struct PositionCase {
    const char* name;
    const char* stored;  // ini text of the section
    int32_t left, top, width, height;
    int state;
};

TEST_F(IniTest, LoadFormPositionKeepsTheWindowOnTheScreen) {
    // Traced numbers: a left of -500 becomes 60. A width of 99999 becomes 15240, which is 15360
    // less 60 on each side, with left 60. Left 14000 with width 4000 becomes 11300, which is 15360
    // - 4000 - 60. Widths and heights under the minimum are raised to 2500 and 1500. Maximised=1
    // gives state 2 without moving the window.
    const PositionCase cases[] = {
        {"Stored", "Left=2000\nTop=1500\nWidth=4000\nHeight=3000\n", 2000, 1500, 4000, 3000, 0},
        {"OffTheLeft", "Left=-500\nTop=1500\nWidth=4000\nHeight=3000\n", 60, 1500, 4000, 3000, 0},
        {"WiderThanTheScreen", "Left=100\nTop=100\nWidth=99999\nHeight=3000\n", 60, 100, 15240, 3000, 0},
        {"PastTheRight", "Left=14000\nTop=100\nWidth=4000\nHeight=3000\n", 11300, 100, 4000, 3000, 0},
        {"MissingKeysKeepTheWindow", "", 1000, 1000, 3000, 2000, 0},
        {"BelowTheMinimum", "Width=10\nHeight=10\n", 1000, 1000, 2500, 1500, 0},
        {"Maximised", "Maximised=1\n", 1000, 1000, 3000, 2000, 2},
    };
    for (const PositionCase& c : cases) {
        orvo::test::WriteFile(ini.path, std::string("[Pad]\n") + c.stored);
        Window window;
        const int32_t minWidth = 2500, minHeight = 1500;
        ini.LoadFormPosition(window, &minWidth, &minHeight);
        EXPECT_EQ(window.left, c.left) << c.name;
        EXPECT_EQ(window.top, c.top) << c.name;
        EXPECT_EQ(window.width, c.width) << c.name;
        EXPECT_EQ(window.height, c.height) << c.name;
        EXPECT_EQ(window.state, c.state) << c.name;
        // LoadFormPosition reads its own keys but leaves key and defaultText as they were.
        EXPECT_EQ(ini.key, "Model");
        EXPECT_EQ(ini.defaultText, "");
    }
    Window window;
    // With null minimum pointers nothing moves and the return code is 0, although the file still
    // holds the Maximised case.
    ini.LoadFormPosition(window, nullptr, nullptr);
    EXPECT_EQ(window.moves, 0);
    EXPECT_EQ(ini.LastReturnCode(), 0);
}

TEST_F(IniTest, SaveFormPositionByWindowState) {
    Window window;
    // A minimised window saves nothing, and the file is not even created. Maximised writes
    // Maximised=1 without Left. Normal writes Maximised=0 together with the size.
    window.state = FormWindow::kMinimised;
    ini.SaveFormPosition(window);
    EXPECT_FALSE(orvo::test::FileExists(ini.path));
    window.state = FormWindow::kMaximised;
    ini.SaveFormPosition(window);
    EXPECT_EQ(orvo::ini::ReadProfileString("Pad", "Maximised", "", ini.path), "1");
    EXPECT_EQ(orvo::ini::ReadProfileString("Pad", "Left", "none", ini.path), "none");
    window.state = FormWindow::kNormal;
    ini.SaveFormPosition(window);
    EXPECT_EQ(orvo::ini::ReadProfileString("Pad", "Maximised", "", ini.path), "0");
    EXPECT_EQ(orvo::ini::ReadProfileString("Pad", "Width", "", ini.path), "3000");
    EXPECT_EQ(ini.key, "Model");
}

TEST(IniFileNumbers, CLngDefault) {
    EXPECT_EQ(IniFile::CLngDefault("42"), 42);
    EXPECT_EQ(IniFile::CLngDefault(" -7 "), -7);
    EXPECT_EQ(IniFile::CLngDefault("FAIL", 9), 9);
    EXPECT_EQ(IniFile::CLngDefault("", 3), 3);
    // 99999999999 is beyond a 32-bit long, so the default is used, just as for text that is not a
    // number. Blanks around a signed number are accepted.
    EXPECT_EQ(IniFile::CLngDefault("99999999999", 1), 1);
}

class TempTest : public ::testing::Test {
protected:
    void SetUp() override {
        orvo::test::ResetTestEnvironment();
        folder = orvo::test::MakeTempFolder("tmp");
        setenv("TMP", folder.c_str(), 1);
    }
    void TearDown() override { unsetenv("TMP"); }
    std::string folder;
};

TEST_F(TempTest, TempFileNamesAndFiles) {
    // TempDir is TMP with a trailing slash. TempFile takes a create flag, a prefix (default "tmp")
    // and a folder (default TempDir). A folder that does not exist gives "".
    EXPECT_EQ(TempDir(), folder + "/");
    const std::string gone = TempFile(false, std::nullopt, std::nullopt);
    EXPECT_EQ(gone.rfind(folder + "/tmp", 0), 0u) << gone;
    EXPECT_FALSE(orvo::test::FileExists(gone));
    const std::string kept = TempFile(true, std::string("sig"), std::nullopt);
    EXPECT_EQ(kept.rfind(folder + "/sig", 0), 0u) << kept;
    EXPECT_TRUE(orvo::test::FileExists(kept));
    // Two created files with the same prefix get different names.
    EXPECT_NE(kept, TempFile(true, std::string("sig"), std::nullopt));
    const std::string other = orvo::test::MakeTempFolder("other");
    EXPECT_EQ(TempFile(true, std::nullopt, other).rfind(other + "/tmp", 0), 0u);
    EXPECT_EQ(TempFile(true, std::nullopt, other + "/missing"), "");
    // RemoveFile answers false both when it deletes the file and when nothing is there.
    EXPECT_FALSE(RemoveFile(kept));
    EXPECT_FALSE(orvo::test::FileExists(kept));
    EXPECT_FALSE(RemoveFile(kept));
    EXPECT_EQ(ApiTempPath(), folder + "/");
    const std::string api = ApiTempFileName();
    // ApiTempFileName uses the prefix "vbn" and leaves no file behind.
    EXPECT_EQ(api.rfind(folder + "/vbn", 0), 0u) << api;
    EXPECT_FALSE(orvo::test::FileExists(api));
}

struct PscpCase {
    const char* name;
    bool send;
    const char* source;
    const char* destination;
    const char* expected;
};

// The command order is: quoted program, -2, -P port, -batch, -cust customer, then the quoted
// source and destination. A local name with no slash or backslash is put under the TMP folder. A
// remote name with no colon gets "host:" in front. "D:\in\x.jpg" is kept as given even though it
// holds a colon, and a blank inside a name stays within its quotes.
TEST(PscpCommandTable, PiecesInOrder) {
    const PscpCase cases[] = {
        {"SendPlainNames", true, "page1.jpg", "/tmp/page1.jpg",
         "\"C:\\Program Files\\Orvo\\Velmora\\pscp.exe\" -2 -P 4022 -batch -cust 1234 \"/work/t/page1.jpg\" "
         "\"alpha:/tmp/page1.jpg\""},
        {"GetKeepsRemoteWithColon", false, "beta:/data/x.jpg", "D:\\in\\x.jpg",
         "\"C:\\Program Files\\Orvo\\Velmora\\pscp.exe\" -2 -P 4022 -batch -cust 1234 \"beta:/data/x.jpg\" "
         "\"D:\\in\\x.jpg\""},
        {"GetPlainNames", false, "x.jpg", "y.jpg",
         "\"C:\\Program Files\\Orvo\\Velmora\\pscp.exe\" -2 -P 4022 -batch -cust 1234 \"alpha:x.jpg\" "
         "\"/work/t/y.jpg\""},
        {"SendLocalWithSlash", true, "/srv/a b.jpg", "c.jpg",
         "\"C:\\Program Files\\Orvo\\Velmora\\pscp.exe\" -2 -P 4022 -batch -cust 1234 \"/srv/a b.jpg\" "
         "\"alpha:c.jpg\""},
    };
    for (const PscpCase& c : cases) {
        // The field order is customer, port, host, source, destination, then send.
        HostCopyRequest r{"1234", "4022", "alpha", c.source, c.destination, c.send};
        EXPECT_EQ(PscpCommand("C:\\Program Files\\Orvo\\Velmora", "/work/t", r), c.expected) << c.name;
    }
}

TEST(RunAndWait, ExitCodesAndFailedStarts) {
    // RunAndWait returns the exit code. It returns -1 when the command cannot be started or is
    // empty.
    EXPECT_EQ(RunAndWait("/bin/sh -c \"exit 3\""), 3);
    EXPECT_EQ(RunAndWait("true"), 0);
    EXPECT_EQ(RunAndWait("\"C:\\No Such\\pscp.exe\" -2"), -1);
    EXPECT_EQ(RunAndWait(""), -1);
}

}  // namespace
}  // namespace plenvo
