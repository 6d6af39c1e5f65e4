/*
 * Tests the helpers that map Windows-style paths into a folder tree under the program's root and
 * pick the root and special folders from environment variables. It also tests how they judge file
 * names and relative paths, and how they read and atomically replace files. Each test starts from
 * ResetTestEnvironment so one test's variables do not reach the next.
 */
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <set>

#include "platform/helpers/paths.h"
#include "support/test_env.h"

namespace {

namespace paths = orvo::paths;

// Lists a folder's names without "." and ".."; a folder that cannot be opened gives an empty set.
std::set<std::string> Entries(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
        }
        closedir(dir);
    }
    return names;
}

class Paths : public ::testing::Test {
protected:
    void SetUp() override { orvo::test::ResetTestEnvironment(); }
};

TEST_F(Paths, MapsDrivePathsIntoTheRoot) {
    const std::string root = paths::Root();
    const std::pair<const char*, std::string> cases[] = {
        {R"(C:\Orvo)", root + "/drives/c/orvo"},
        {R"(C:\orvo)", root + "/drives/c/orvo"},
        {R"(C:\Orvo\Sub\File.TXT)", root + "/drives/c/orvo/sub/file.txt"},
        {R"(c:\WINDOWS\x)", root + "/drives/c/windows/x"},
        {R"(C:\temp\\dumptoken)", root + "/drives/c/temp/dumptoken"},
        {"D:/Data/", root + "/drives/d/data"},
        {"C:", root + "/drives/c"},
        {R"(C:\)", root + "/drives/c"},
        {R"(relative\Path\x)", "relative/Path/x"},  // no drive: separators only
        {"/already/Linux", "/already/Linux"},
    };
    // Drive paths become root/drives/letter/..., lowercased throughout, with repeated separators
    // collapsed and a trailing one dropped. A path without a drive only has its backslashes turned
    // into slashes and keeps its case.
    for (const auto& [windows, expected] : cases) EXPECT_EQ(paths::MapWindowsPath(windows), expected) << windows;
}

TEST_F(Paths, TheDriveOfAMappedPath) {
    const std::string drives = paths::Root() + "/drives/";
    const std::pair<std::string, std::string> cases[] = {
        {paths::MapWindowsPath(R"(D:\Apps\Orvo\kelvor.exe)"), "D"},
        {paths::MapWindowsPath("C:"), "C"},
        {drives + "cd/x", ""},  // a folder beside the drive folders
        {drives, ""},
        {"/usr/bin/kelvor", ""},
        {paths::Root() + "/drivesx/c/x", ""},
    };
    // Only a single-letter folder directly under root/drives counts, and its letter comes back
    // uppercase, so drives/cd and drivesx give no drive.
    for (const auto& [path, drive] : cases) EXPECT_EQ(paths::DriveOfMappedPath(path), drive) << path;
}

TEST_F(Paths, RootFallsBackToTheDataHome) {
    const std::string home = paths::HomeFolder();
    unsetenv("ORVO_ROOT");
    EXPECT_EQ(paths::Root(), home + "/.local/share/orvo-system");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(paths::Root(), home + "/.local/share/orvo-system");
    setenv("XDG_DATA_HOME", "/x/data/", 1);
    // A trailing slash on XDG_DATA_HOME does not produce a double slash.
    EXPECT_EQ(paths::Root(), "/x/data/orvo-system");
}

TEST_F(Paths, ProfileAndProgramDataFolders) {
    setenv("USERPROFILE", (orvo::test::TestRoot() + "/missing").c_str(), 1);
    // A USERPROFILE naming a folder that does not exist is ignored in favour of the home folder.
    EXPECT_EQ(paths::ProfileFolder(), paths::HomeFolder());
    const std::string profile = orvo::test::MakeTempFolder("profile");
    setenv("USERPROFILE", profile.c_str(), 1);
    EXPECT_EQ(paths::ProfileFolder(), profile);

    // PROGRAMDATA wins over ALLUSERSPROFILE, which wins over the mapped C:\ProgramData folder.
    EXPECT_EQ(paths::ProgramDataFolder(), paths::Root() + "/drives/c/programdata");
    setenv("ALLUSERSPROFILE", "/all", 1);
    EXPECT_EQ(paths::ProgramDataFolder(), "/all");
    setenv("PROGRAMDATA", "/pd", 1);
    EXPECT_EQ(paths::ProgramDataFolder(), "/pd");
}

TEST_F(Paths, PlainFileNames) {
    const std::pair<std::string, bool> cases[] = {
        {"a.txt", true},  {".hidden", true}, {"a b", true},   {"", false},
        {".", false},     {"..", false},     {"a/b", false},  {R"(a\b)", false},
        {"/", false},     {std::string("a\0b", 3), false},
    };
    // A plain name is non-empty, is not "." or "..", and holds no slash, backslash or NUL byte.
    for (const auto& [name, plain] : cases) EXPECT_EQ(paths::IsPlainFileName(name), plain) << name;
}

TEST_F(Paths, ContainedRelativePaths) {
    const std::pair<std::string, bool> cases[] = {
        {"a", true},          {"a/b/c.txt", true},  {R"(a\b)", true},      {"./a", true},
        {"a..b/c", true},     {"", false},          {"/etc/passwd", false}, {R"(\x)", false},
        {"C:x", false},       {R"(c:\x)", false},   {"..", false},         {"a/../../b", false},
        {R"(a\..\b)", false}, {"a/..", false},      {std::string("a\0b", 3), false},
    };
    // "a..b" passes because only a whole ".." component is refused. Empty and absolute paths,
    // drive prefixes, NUL bytes and any ".." component are refused.
    for (const auto& [path, contained] : cases) EXPECT_EQ(paths::IsContainedRelativePath(path), contained) << path;
}

// Regular files of every size around the piece size come back whole, and so
// do files whose size says nothing of what they hold.
TEST_F(Paths, ReadFileReadsWholeFilesOfAnySize) {
    const std::string folder = orvo::test::MakeTempFolder("r");
    // Sizes straddle 65536 and reach 3 MiB, where reading in pieces could drop or repeat bytes at
    // a boundary.
    for (size_t size : {size_t{0}, size_t{1}, size_t{65535}, size_t{65536}, size_t{65537}, size_t{3} << 20}) {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
        const std::string file = folder + "/f" + std::to_string(size);
        orvo::test::WriteFile(file, bytes);
        // The stale content must be replaced, not appended to.
        std::string read = "stale";
        ASSERT_TRUE(paths::ReadFile(file, &read)) << size;
        EXPECT_TRUE(read == bytes) << size << " read as " << read.size();
    }
    std::string status;
    // Files under /proc report a size of zero yet have content, so ReadFile must read until end of
    // file rather than trust the size.
    ASSERT_TRUE(paths::ReadFile("/proc/self/status", &status));
    EXPECT_NE(status.find("Name:"), std::string::npos);
    EXPECT_FALSE(paths::ReadFile(folder + "/missing", &status));
    EXPECT_FALSE(paths::ReadFile(folder, &status));  // a folder cannot be read
}

TEST_F(Paths, AtomicWriteReplacesWholeOrNothing) {
    const std::string folder = orvo::test::MakeTempFolder("w");
    const std::string file = folder + "/data.bin";
    // The old content holds a NUL byte, so the write must take the whole string, not stop at the
    // first zero.
    ASSERT_TRUE(paths::WriteFileAtomic(file, std::string("old\0bytes", 9), 0600));
    ASSERT_TRUE(paths::WriteFileAtomic(file, "new", 0600));
    std::string read;
    ASSERT_TRUE(paths::ReadFile(file, &read));
    EXPECT_EQ(read, "new");
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A rename that cannot happen (a folder stands in the way) leaves no temp file behind.
    ASSERT_TRUE(paths::MakeFolders(folder + "/blocked/inner"));
    EXPECT_FALSE(paths::WriteFileAtomic(folder + "/blocked", "x"));
    EXPECT_FALSE(paths::WriteFileAtomic(folder + "/no/such/folder/f", "x"));
    // Neither failed write leaves a temporary file beside data.bin.
    EXPECT_EQ(Entries(folder), (std::set<std::string>{"blocked", "data.bin"}));
}

}  // namespace
