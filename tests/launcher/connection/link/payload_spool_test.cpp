// Files from the host written to disk as they arrive: what is kept, what is
// refused, and what a killed run leaves for the next one to remove.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "launcher/connection/md5.h"
#include "launcher/connection/payload_spool.h"
#include "launcher/connection/update_file_writer.h"
#include "platform/helpers/paths.h"
#include "support/test_env.h"

namespace {

using orvo::test::FileExists;

class PayloadSpoolTest : public ::testing::Test {
protected:
    void SetUp() override { folder_ = orvo::test::MakeTempFolder("cache"); }
    void TearDown() override { PayloadSpool::SetDiskReserve(PayloadSpool::kDiskReserve); }
    std::string folder_;
};

TEST_F(PayloadSpoolTest, OnlyAWholeFileOfTheAnnouncedLengthCanBeCommitted) {
    const struct {
        const char* name;
        int64_t announced;
        std::string sent;
        bool ok;
    } cases[] = {
        {"whole", 5, "hello", true},
        {"empty", 0, "", true},
        {"cut short", 6, "hello", false},
        {"more than announced", 4, "hello", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = folder_ + "/file.bin";
        orvo::test::WriteFile(target, "old content");
        PayloadSpool spool(target, c.announced);
        spool.Write(c.sent.data(), c.sent.size());
        spool.Finish();
        EXPECT_EQ(spool.IsOk(), c.ok) << spool.GetError();
        EXPECT_EQ(spool.Commit(target), c.ok);
        if (c.ok) {
            EXPECT_EQ(spool.GetDigest(), c.sent.empty() ? wxMD5::DigestOfFile(target) : wxMD5::DigestOfText(c.sent));
            EXPECT_EQ(orvo::test::ReadFile(target), c.sent);
        } else {
            EXPECT_EQ(orvo::test::ReadFile(target), "old content") << "a broken transfer replaced the file";
            EXPECT_TRUE(spool.GetPath().empty()) << "a broken spool removes its file at once";
        }
    }
}

TEST_F(PayloadSpoolTest, AFileTheDiskCannotTakeIsRefusedBeforeAnyByteAndSaysSo) {
    PayloadSpool::SetDiskReserve(INT64_MAX / 4);  // no disk is that large
    PayloadSpool spool(folder_ + "/huge.bin", 300LL * 1024 * 1024);
    EXPECT_TRUE(spool.IsRefusedForSize());
    EXPECT_NE(spool.GetError().find("too large: 314572800 bytes"), std::string::npos) << spool.GetError();
    EXPECT_TRUE(spool.GetPath().empty());
    EXPECT_FALSE(FileExists(folder_ + "/huge.bin"));
}

TEST_F(PayloadSpoolTest, LeftoversOfDeadRunsAreRemovedAndLiveRunsKeepTheirs) {
    // A pid that surely ended: a child that has been waited for.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const std::string dead = std::to_string(child);
    const std::string live = std::to_string(getpid());
    ASSERT_TRUE(orvo::paths::MakeFolders(folder_ + "/sub/deeper"));
    orvo::test::WriteFile(folder_ + "/sub/deeper/.a.dll.part-" + dead + "-Ab12Cd", "dead run");
    orvo::test::WriteFile(folder_ + "/.b.dll.part-XyZ123", "older form");
    orvo::test::WriteFile(folder_ + "/.c.dll.part-" + live + "-Ab12Cd", "this run");
    orvo::test::WriteFile(folder_ + "/c.dll", "a cache file");
    // Names merely alike are not this writer's, whatever they carry.
    const std::string alike[] = {
        "notes.part-1-2",                           // not hidden
        ".notes.part-backups",                      // neither a pid nor six
        ".notes.part-" + dead + "-Ab12Cd.old",      // more after the six
        ".notes.part-" + dead + "-Ab12C",           // five
        ".notes.part-" + dead + "-Ab12C_",          // not a letter or digit
        ".part-" + dead + "-Ab12Cd",                // no name before the mark
        ".notes.part-x" + dead + "-Ab12Cd",         // no pid
    };
    for (const std::string& name : alike) orvo::test::WriteFile(folder_ + "/" + name, "the user's");
    EXPECT_EQ(RemoveLeftoverTemps(folder_), 2u);
    EXPECT_FALSE(FileExists(folder_ + "/sub/deeper/.a.dll.part-" + dead + "-Ab12Cd"));
    EXPECT_FALSE(FileExists(folder_ + "/.b.dll.part-XyZ123"));
    EXPECT_TRUE(FileExists(folder_ + "/.c.dll.part-" + live + "-Ab12Cd"));
    EXPECT_TRUE(FileExists(folder_ + "/c.dll"));
    for (const std::string& name : alike) EXPECT_TRUE(FileExists(folder_ + "/" + name)) << name;
}

}  // namespace
