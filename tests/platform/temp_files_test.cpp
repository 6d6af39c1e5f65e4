/*
 * Tests the temporary-file helpers against a fresh folder that SetUp puts in TMP before each test:
 * where TempFolder looks, how GetTempFileName forms prefix-hex-.tmp names, and that names it picks
 * itself never clash between threads or forked processes. Listing reads back the files that were
 * actually created, so a test can tell formed names from made files.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include "platform/helpers/paths.h"
#include "platform/winapi/temp_files.h"
#include "support/test_env.h"

namespace {

namespace temp = orvo::temp;

class TempFiles : public ::testing::Test {
protected:
    void SetUp() override {
        orvo::test::ResetTestEnvironment();
        folder_ = orvo::test::MakeTempFolder("tmp");
        setenv("TMP", folder_.c_str(), 1);
    }
    void TearDown() override { unsetenv("TMP"); }

    std::set<std::string> Listing() {
        std::set<std::string> names;
        DIR* dir = opendir(folder_.c_str());
        // The . and .. entries are skipped so that an untouched folder lists as empty.
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.insert(name);
        }
        closedir(dir);
        return names;
    }
    std::string folder_;
};

TEST_F(TempFiles, FolderComesFromTheEnvironmentWithItsSeparator) {
    // The folder comes back with a slash appended.
    EXPECT_EQ(temp::TempFolder(), folder_ + "/");
    // A TMP that names a missing folder is passed over and TEMP is used next, as the second
    // expectation shows.
    setenv("TMP", (folder_ + "/missing").c_str(), 1);
    setenv("TEMP", folder_.c_str(), 1);
    EXPECT_EQ(temp::TempFolder(), folder_ + "/");
    unsetenv("TEMP");
}

TEST_F(TempFiles, NamesArePrefixHexAndTmp) {
    struct Case {
        std::string folder, prefix;
        uint32_t unique;
        std::string expected;
    };
    // A nonzero unique number only forms a name: a separator is added when the folder lacks one
    // and a backslash one is kept, and the number is written in upper-case hex, so 0x12345 gives
    // 2345 and 7 gives 7.
    const Case cases[] = {
        {"/x", "sig", 0x1A2B, "/x/sig1A2B.tmp"},
        {"/x/", "vbnlong", 0x12345, "/x/vbn2345.tmp"},  // three prefix characters, 16 bits of number
        {"C:\\Temp\\", "", 7, "C:\\Temp\\7.tmp"},
    };
    for (const Case& c : cases) {
        std::string name;
        // The return value is the unique number that was passed in.
        EXPECT_EQ(temp::GetTempFileName(c.folder, c.prefix, c.unique, &name), c.unique);
        EXPECT_EQ(name, c.expected);
    }
    // None of the three names above exists afterwards.
    EXPECT_TRUE(Listing().empty()) << "a given number creates nothing";

    std::string name;
    // Unique 0 lets the helper choose the number and create the file, which must then exist and be
    // empty.
    uint32_t number = temp::GetTempFileName(temp::TempFolder(), "tmp", 0, &name);
    ASSERT_NE(number, 0u);
    EXPECT_TRUE(std::regex_match(name, std::regex(folder_ + "/tmp[0-9A-F]{1,4}\\.tmp")));
    EXPECT_TRUE(orvo::test::FileExists(name));
    EXPECT_EQ(orvo::test::ReadFile(name), "");

    // In a missing folder nothing can be made: the result is 0 and the name is cleared.
    EXPECT_EQ(temp::GetTempFileName(folder_ + "/missing", "tmp", 0, &name), 0u);
    EXPECT_EQ(name, "");
}

TEST_F(TempFiles, ThreadsAndProcessesNeverShareAName) {
    constexpr int kProcesses = 4;
    constexpr int kThreads = 4;
    constexpr int kEach = 150;
    // Each caller asks for kEach names with prefix rc and keeps only the successful ones.
    auto makeNames = [this](std::vector<std::string>* names) {
        for (int i = 0; i < kEach; ++i) {
            std::string name;
            if (temp::GetTempFileName(folder_, "rc", 0, &name) != 0) names->push_back(name);
        }
    };
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::vector<std::string> names;
            makeNames(&names);
            // The exit status is the child's failure count, so 0 means all 150 names were made;
            // _exit leaves out the atexit handlers and static destructors the child copied from
            // the parent.
            _exit(static_cast<int>(kEach - names.size()));  // failures
        }
        children.push_back(pid);
    }
    std::vector<std::vector<std::string>> perThread(kThreads);
    std::vector<std::thread> threads;
    // The threads run while the children are still running, so names are contended across both
    // threads and processes.
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(makeNames, &perThread[static_cast<size_t>(t)]);
    for (std::thread& thread : threads) thread.join();
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<std::string> seen;
    // Only the threads' names are compared in memory; the children's names are counted through the
    // final listing.
    for (const auto& names : perThread) {
        EXPECT_EQ(names.size(), static_cast<size_t>(kEach));
        for (const std::string& name : names) EXPECT_TRUE(seen.insert(name).second) << name;
    }
    // Every file made must still be there under its own name: (4 + 4) × 150 = 1200 entries, and
    // any shared name would leave fewer.
    EXPECT_EQ(Listing().size(), static_cast<size_t>((kProcesses + kThreads) * kEach));
}

}  // namespace
