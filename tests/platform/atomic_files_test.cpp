// Files written whole and private: the modes a write leaves, the temporary
// file's privacy while it is written, and the sweep of abandoned ones.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/helpers/files.h"
#include "support/test_env.h"

namespace {

namespace files = orvo::files;

unsigned ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Sets the process's umask for one case and restores it.
class Umask {
public:
    explicit Umask(mode_t mask) : old_(umask(mask)) {}
    ~Umask() { umask(old_); }

private:
    mode_t old_;
};

void Age(const std::string& path, int seconds) {
    struct timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ASSERT_EQ(utimes(path.c_str(), times), 0);
}

struct ModeCase {
    const char* name;
    mode_t umask;
    std::optional<unsigned> existing;  // the mode of the file replaced
    std::optional<unsigned> given;     // the mode asked for
    unsigned expected;
};

TEST(AtomicFiles, ReplacedFilesKeepTheirModeNewOnesFollowTheUmask) {
    const ModeCase cases[] = {
        {"new, umask 022", 022, std::nullopt, std::nullopt, 0644},
        {"new, umask 077", 077, std::nullopt, std::nullopt, 0600},
        {"new, umask 027", 027, std::nullopt, std::nullopt, 0640},
        {"replaced 0640", 022, 0640, std::nullopt, 0640},
        {"replaced 0600 under umask 0", 0, 0600, std::nullopt, 0600},
        {"replaced 0755", 077, 0755, std::nullopt, 0755},
        {"private asked for over 0644", 022, 0644, 0600, 0600},
        {"private asked for, new", 0, std::nullopt, 0600, 0600},
    };
    const std::string folder = orvo::test::MakeTempFolder("modes");
    for (const ModeCase& c : cases) {
        const std::string path = folder + "/" + c.name;
        if (c.existing) {
            ASSERT_TRUE(files::WriteFileAtomic(path, "old", *c.existing)) << c.name;
            ASSERT_EQ(chmod(path.c_str(), *c.existing), 0);
        }
        Umask mask(c.umask);
        ASSERT_TRUE(c.given ? files::WriteFileAtomic(path, "new", *c.given) : files::WriteFileAtomic(path, "new"))
            << c.name;
        EXPECT_EQ(ModeOf(path), c.expected) << c.name;
        EXPECT_EQ(orvo::test::ReadFile(path), "new") << c.name;
    }
}

TEST(AtomicFiles, TheTemporaryFileIsPrivateUntilItIsWhole) {
    const std::string folder = orvo::test::MakeTempFolder("temp");
    const std::string path = folder + "/shared.txt";
    ASSERT_TRUE(files::WriteFileAtomic(path, "before", 0644));
    Umask open(0);
    {
        files::AtomicFile file(path);
        ASSERT_TRUE(file.ok());
        ASSERT_TRUE(files::WriteAll(file.fd(), "half a"));
        // A writer killed here leaves this copy: nobody else may read it.
        EXPECT_EQ(ModeOf(file.TempPath()), 0600u);
        EXPECT_EQ(orvo::test::ReadFile(path), "before");
    }  // never committed: gone
    EXPECT_EQ(orvo::test::ReadFile(path), "before");
    std::string listing;
    orvo::test::RunProgram({"ls", "-A", folder}, &listing);
    EXPECT_EQ(listing, "shared.txt\n");
}

TEST(AtomicFiles, ASweepTakesOnlyAbandonedOldFilesOfExactlyItsShape) {
    const std::string folder = orvo::test::MakeTempFolder("sweep");
    // Abandoned: nobody holds it, written long ago.
    orvo::test::WriteFile(folder + "/.part-Ab12Cd", "x");
    Age(folder + "/.part-Ab12Cd", 3600);
    // Just made: its writer may not hold it yet.
    orvo::test::WriteFile(folder + "/.part-Yo12Ng", "x");
    // Other names, however alike, and a link, stay whatever their age.
    const char* alike[] = {"other", ".part-notes", ".part-Ab12Cd.bak", ".part-Ab12C_", ".part-Ab12Cde", "x.part-Ab12Cd"};
    for (const char* name : alike) {
        orvo::test::WriteFile(folder + "/" + name, "the user's");
        Age(folder + "/" + name, 3600);
    }
    ASSERT_EQ(symlink("other", (folder + "/.part-Li12Nk").c_str()), 0);
    // A live write: old, but held.
    files::AtomicFile live(folder + "/target", ".part-XXXXXX");
    ASSERT_TRUE(live.ok());
    Age(live.TempPath(), 3600);

    EXPECT_EQ(files::SweepAbandonedFiles(folder, ".part-XXXXXX"), 1);
    EXPECT_FALSE(orvo::test::FileExists(folder + "/.part-Ab12Cd"));
    EXPECT_TRUE(orvo::test::FileExists(folder + "/.part-Yo12Ng"));
    for (const char* name : alike) EXPECT_TRUE(orvo::test::FileExists(folder + "/" + name)) << name;
    EXPECT_TRUE(files::Exists(folder + "/.part-Li12Nk"));
    EXPECT_TRUE(orvo::test::FileExists(live.TempPath()));
    ASSERT_TRUE(files::WriteAll(live.fd(), "whole"));
    EXPECT_TRUE(live.Commit());
    EXPECT_EQ(orvo::test::ReadFile(folder + "/target"), "whole");
}

}  // namespace

namespace {

// A writer that stops half-way reports what went through, so a caller can
// tell a short write from one that wrote nothing.
TEST(WriteAll, CountsWhatWentThroughAndSaysWhyItStopped) {
    int pipeFds[2];
    ASSERT_EQ(pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC), 0);
    const int capacity = fcntl(pipeFds[1], F_SETPIPE_SZ, 4096);
    ASSERT_GT(capacity, 0);
    const std::string bytes(static_cast<size_t>(capacity) + 1000, 'x');
    size_t written = 0;
    EXPECT_FALSE(orvo::files::WriteAll(pipeFds[1], bytes.data(), bytes.size(), &written));
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_EQ(written, static_cast<size_t>(capacity));
    std::string drained(static_cast<size_t>(capacity), '\0');
    ASSERT_EQ(read(pipeFds[0], drained.data(), drained.size()), capacity);
    EXPECT_TRUE(orvo::files::WriteAll(pipeFds[1], bytes.data() + written, bytes.size() - written, &written));
    EXPECT_EQ(written, bytes.size());
    close(pipeFds[0]);
    close(pipeFds[1]);

    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    written = 0;
    EXPECT_FALSE(orvo::files::WriteAll(full, bytes.data(), bytes.size(), &written));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(written, 0u);
    close(full);
}

}  // namespace
