// The test folders of processes that ended early are swept; those of live
// processes and folders this code did not make are not.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "support/test_env.h"

namespace {

TEST(TestFolders, OnlyFoldersNoProcessHoldsAreSwept) {
    const std::string base = orvo::test::MakeTempFolder("sweep");
    enum class Mark { None, Free, Held };
    const struct {
        const char* name;
        Mark mark;
        bool kept;
    } cases[] = {
        {"orvo-test-ended", Mark::Free, false},  // its process was killed
        {"orvo-test-running", Mark::Held, true},
        {"orvo-test-unmarked", Mark::None, true},  // being made, or an older run's
        {"other-ended", Mark::Free, true},         // not a test folder
    };
    int heldFd = -1;
    for (const auto& c : cases) {
        const std::string folder = base + "/" + c.name;
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        orvo::test::WriteFile(folder + "/data", "x");
        if (c.mark == Mark::None) continue;
        const int fd = open((folder + "/.held").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        if (c.mark == Mark::Held) {
            ASSERT_EQ(flock(fd, LOCK_EX), 0);  // as a live process holds it
            heldFd = fd;
        } else {
            close(fd);
        }
    }

    orvo::test::SweepAbandonedRoots(base);

    for (const auto& c : cases) {
        EXPECT_EQ(orvo::test::FileExists(base + "/" + c.name + "/data"), c.kept) << c.name;
    }
    close(heldFd);
}

TEST(TestFolders, ATestFolderIsHeldWhileItsProcessLives) {
    const std::string root = orvo::test::ResetTestEnvironment();
    const int fd = open((root + "/.held").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
    close(fd);
    orvo::test::SweepAbandonedRoots(root.substr(0, root.rfind('/')));
    EXPECT_TRUE(orvo::test::FileExists(root + "/home"));
}

}  // namespace
