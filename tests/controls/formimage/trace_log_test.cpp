/*
 * Tests TraceLog, which appends each message as a timestamped CRLF line both to an in-memory text
 * and to a file named by a Windows path mapped onto the local disk. Writing is off until the
 * public enabled field is set, and logFilePath may be changed between writes. SetUp resets the
 * environment before every case, so a case that expects the file to be written must first create
 * the mapped C:\temp. The cases cover a disabled log, two lines in the default file, open failures
 * with their error numbers, switching files, and the mode of existing and newly created files.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "controls/formimage/logic/trace_log.h"
#include "platform/helpers/paths.h"
#include "support/test_env.h"

namespace plenvo {
namespace {

using orvo::paths::MapWindowsPath;
using orvo::test::FileExists;
using orvo::test::ReadFile;

// Each case starts without a mapped C:\temp of an earlier case.
class TraceLogTest : public ::testing::Test {
protected:
    void SetUp() override { orvo::test::ResetTestEnvironment(); }
};

// ASSERT_TRUE inside a void helper returns only from the helper, so a failure here is recorded but
// the calling test goes on.
void MakeTempFolderOfDriveC() { ASSERT_TRUE(orvo::paths::MakeFolders(MapWindowsPath("C:\\temp"))); }

TEST_F(TraceLogTest, OffWritesNothingAnywhere) {
    MakeTempFolderOfDriveC();
    TraceLog log;
    // When disabled, WriteLog still returns true, yet the text stays empty and no default file
    // appears.
    EXPECT_TRUE(log.WriteLog("Disable!!!!!!!!!!!!!!!!"));
    EXPECT_EQ(log.Text(), "");
    EXPECT_FALSE(FileExists(MapWindowsPath(kDefaultLogFile)));
}

TEST_F(TraceLogTest, LinesGoToTheMappedFileAndTheText) {
    MakeTempFolderOfDriveC();
    TraceLog log;
    log.enabled = true;
    ASSERT_TRUE(log.WriteLog("Disable!!!!!!!!!!!!!!!!"));
    ASSERT_TRUE(log.WriteLog("second"));
    const std::string file = ReadFile(MapWindowsPath("C:\\temp\\plenvox.txt"));
    EXPECT_EQ(file, log.Text());
    // Each line is date, 12-hour time with AM or PM, " - ", the message and CRLF; regex_match must
    // cover the whole file, so it has to hold exactly these two lines.
    std::regex line(R"(\d{1,2}/\d{1,2}/\d{4} \d{1,2}:\d\d:\d\d [AP]M - Disable!{16}\r\n.* - second\r\n)");
    EXPECT_TRUE(std::regex_match(file, line)) << file;
    struct stat info {};
    ASSERT_EQ(::stat(MapWindowsPath(kDefaultLogFile).c_str(), &info), 0);
    // A trace file that did not exist before is created with owner read and write only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(TraceLogTest, MissingFolderFailsButTheTextKeepsTheLine) {
    TraceLog log;
    log.enabled = true;
    ControlError error;
    // C:\temp was never created here, so opening fails with 76 and "Path not found", but the line
    // still reaches Text().
    EXPECT_FALSE(log.WriteLog("Init called", &error));
    EXPECT_EQ(error.number, 76);
    EXPECT_EQ(error.description, "Path not found");
    EXPECT_NE(log.Text().find(" - Init called\r\n"), std::string::npos);
    // An empty path fails too, with a different number, 52.
    log.logFilePath = "";
    EXPECT_FALSE(log.WriteLog("x", &error));
    EXPECT_EQ(error.number, 52);
}

TEST_F(TraceLogTest, TextKeepsLinesAcrossFileChanges) {
    MakeTempFolderOfDriveC();
    TraceLog log;
    log.enabled = true;
    log.WriteLog("one");
    log.logFilePath = "C:\\temp\\other.txt";
    log.WriteLog("two");
    EXPECT_NE(log.Text().find(" - one\r\n"), std::string::npos);
    EXPECT_NE(log.Text().find(" - two\r\n"), std::string::npos);
    // Text() keeps every line, but the new file gets only the lines written after the switch.
    EXPECT_EQ(ReadFile(MapWindowsPath("C:\\temp\\other.txt")).find("one"), std::string::npos);
}

// The page may name any file of the user's: lines are appended and its mode
// stays as its owner set it. A file the trace creates is private whatever
// the umask.
TEST_F(TraceLogTest, AnExistingFileKeepsItsModeAndANewOneIsPrivate) {
    MakeTempFolderOfDriveC();
    // For each mode the file is rewritten and chmod'ed before appending; rfind at position 0
    // checks that the earlier content still starts the file.
    for (mode_t mode : {0644, 0640, 0604, 0600}) {
        const std::string path = MapWindowsPath("C:\\temp\\user.txt");
        orvo::test::WriteFile(path, "earlier\r\n");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        TraceLog log;
        log.enabled = true;
        log.logFilePath = "C:\\temp\\user.txt";
        ASSERT_TRUE(log.WriteLog("later"));
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, mode);
        EXPECT_EQ(ReadFile(path).rfind("earlier\r\n", 0), 0u);
        EXPECT_NE(ReadFile(path).find(" - later\r\n"), std::string::npos);
    }
    // With umask 0 nothing would mask a wide open mode, so the 0600 below must come from the trace
    // itself; the umask is restored before any assertion can end the test.
    const mode_t umaskBefore = ::umask(0);
    TraceLog log;
    log.enabled = true;
    log.logFilePath = "C:\\temp\\new.txt";
    const bool written = log.WriteLog("first");
    ::umask(umaskBefore);
    ASSERT_TRUE(written);
    struct stat info {};
    ASSERT_EQ(::stat(MapWindowsPath("C:\\temp\\new.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace plenvo
