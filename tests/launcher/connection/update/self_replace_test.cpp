// Self-replacement: a fetched copy replaces the program at its old place,
// ends the other copies of that file (and only those), and starts again.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "launcher/app/self_replace.h"
#include "launcher/connection/md5.h"
#include "platform/winapi/process.h"
#include "tests/support/test_env.h"

namespace {

using orvo::test::FileExists;
using orvo::test::ReadFile;
using orvo::test::WriteFile;

// Splits the record into lines and each line into tab-separated fields; a missing file or an empty
// record gives an empty result, so callers check the size before indexing.
std::vector<std::vector<std::string>> ReadRecord(const std::string& path) {
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(ReadFile(path));
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
        lines.push_back(fields);
    }
    return lines;
}

// Waits (bounded, only against a hang) until the record has `count` lines.
std::vector<std::vector<std::string>> WaitForRecord(const std::string& path, size_t count) {
    // The 30-second limit only guards against a hang; on timeout the short record is returned as
    // it is, and callers assert its size, so a shortfall shows up as a failure rather than a
    // stall.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto lines = ReadRecord(path);
    while (lines.size() < count && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        lines = ReadRecord(path);
    }
    return lines;
}

// Appending `extra` gives a copy whose bytes, and so whose digest, differ from a plain copy; mode
// 0755 makes every copy executable so it can be started by path.
void CopyProgram(const std::string& to, const std::string& extra = std::string()) {
    WriteFile(to, ReadFile(std::string(ORVO_BIN_DIR) + "/update_replace_stub") + extra);
    chmod(to.c_str(), 0755);
}

class SelfReplaceTest : public ::testing::Test {
protected:
    void SetUp() override { orvo::test::ResetTestEnvironment(); }
};

// The relaunch argv leads with the new copy, the path to replace and the pid to wait for, then
// every hand-on field; the restart argv keeps only the path, --wr, --application and --env. With
// `full`, "S 1" and "app:exe" appear only in the relaunch argv, and "S 1" and "E2=x y" stay single
// elements despite their spaces.
TEST_F(SelfReplaceTest, ArgvHandsOnWhatEachStepNeeds) {
    const SelfReplaceHandOn none;
    const SelfReplaceHandOn full{"W1", "S 1", "A1", "app:exe", {"E1=1", "E2=x y"}};
    struct Case {
        const SelfReplaceHandOn* handOn;
        std::vector<std::string> relaunch;
        std::vector<std::string> restart;
    } cases[] = {
        {&none, {"/c/new", "--replace", "/p/kelvor", "--waitpid", "42"}, {"/p/kelvor"}},
        {&full,
         {"/c/new", "--replace", "/p/kelvor", "--waitpid", "42", "--wr", "W1", "--session", "S 1", "--application", "A1",
          "--supported_applications", "app:exe", "--env", "E1=1", "--env", "E2=x y"},
         {"/p/kelvor", "--wr", "W1", "--application", "A1", "--env", "E1=1", "--env", "E2=x y"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BuildRelaunchArgv("/c/new", "/p/kelvor", 42, *c.handOn), c.relaunch);
        EXPECT_EQ(BuildRestartArgv("/p/kelvor", *c.handOn), c.restart);
    }
}

TEST_F(SelfReplaceTest, FetchedCopyReplacesTheOldFileAndStartsItAgain) {
    const std::string oldFolder = orvo::test::MakeTempFolder("old");
    const std::string newFolder = orvo::test::MakeTempFolder("new");
    const std::string elsewhere = orvo::test::MakeTempFolder("elsewhere");
    const std::string oldPath = oldFolder + "/kelvor";
    const std::string fetched = newFolder + "/kelvor.exe";
    CopyProgram(oldPath);
    CopyProgram(fetched, "version 2");
    CopyProgram(elsewhere + "/kelvor");
    const std::string newBytes = ReadFile(fetched);
    const std::string record = orvo::test::TestRoot() + "/record.txt";

    // Another copy of the old file, which must end, and a copy of the same
    // name at another place, which must not.
    orvo::process::StartOptions linger;
    linger.environment = {{"STUB_LINGER", "60000"}};
    linger.argv = {oldPath, "other"};
    // STUB_LINGER keeps these two copies running, so when the check runs they are still alive
    // unless something ended them; they are started before the old program so they already exist
    // when it replaces its file.
    const int otherCopy = orvo::process::Start(linger).pid;
    linger.argv = {elsewhere + "/kelvor", "elsewhere"};
    const int elsewhereCopy = orvo::process::Start(linger).pid;
    ASSERT_GT(otherCopy, 0);
    ASSERT_GT(elsewhereCopy, 0);

    orvo::process::StartOptions start;
    start.argv = {oldPath};
    start.environment = {{"STUB_RECORD", record},
                         {"STUB_RELAUNCH_TO", fetched},
                         {"STUB_RELAUNCH_HASH", wxMD5::DigestOfFile(fetched)},
                         {"STUB_RELAUNCH_ONCE", orvo::test::TestRoot() + "/once"}};
    const int oldPid = orvo::process::Start(start).pid;
    ASSERT_GT(oldPid, 0);
    // The old program exits after starting the relaunch, but the later starts happen in other
    // processes, so the record is polled below rather than read at once.
    orvo::process::Wait(oldPid, 30000);

    // old start, relaunch result, fetched copy's start, final start
    const auto lines = WaitForRecord(record, 4);
    ASSERT_EQ(lines.size(), 4u) << ReadFile(record);
    EXPECT_EQ(lines[1], (std::vector<std::string>{"relaunch", "started"}));
    // The first two fields of each start line are skipped; field 0 is the program's own path,
    // which is checked on its own line.
    const std::vector<std::string> fetchedArgs(lines[2].begin() + 2, lines[2].end());
    EXPECT_EQ(lines[2][0], fetched);
    // These are the values the stub is expected to hand on; the relaunch carries the old path and
    // the old program's pid, so the fetched copy knows which file to overwrite and which process
    // to wait for.
    EXPECT_EQ(fetchedArgs, (std::vector<std::string>{"--replace", oldPath, "--waitpid", std::to_string(oldPid), "--wr",
                                                     "W1", "--session", "S1", "--application", "A1",
                                                     "--supported_applications", "app1:exe1", "--env", "E1=1",
                                                     "--env", "E2=two words"}));
    const std::vector<std::string> finalArgs(lines[3].begin() + 2, lines[3].end());
    EXPECT_EQ(lines[3][0], oldPath);
    EXPECT_EQ(finalArgs,
              (std::vector<std::string>{"--wr", "W1", "--application", "A1", "--env", "E1=1", "--env", "E2=two words"}));

    // The old place now holds the fetched bytes and the fetched file itself is gone, so the copy
    // was moved into place, not duplicated.
    EXPECT_EQ(ReadFile(oldPath), newBytes);
    EXPECT_FALSE(FileExists(fetched));
    // Only the copy running from `oldPath` is ended; the same-named program in another folder
    // keeps running, and is then stopped so it does not outlive the test.
    EXPECT_EQ(orvo::process::Wait(otherCopy, 10000).status, orvo::process::WaitStatus::Exited);
    EXPECT_TRUE(orvo::process::IsRunning(elsewhereCopy));
    orvo::process::Terminate(elsewhereCopy);
    orvo::process::Wait(elsewhereCopy, 10000);
}

// The expected digest comes from unrelated text, so it cannot match the fetched file; the record
// then holds only the start line and a mismatch line, with no further starts.
TEST_F(SelfReplaceTest, CopyWithAnotherDigestIsNeverStarted) {
    const std::string folder = orvo::test::MakeTempFolder("p");
    const std::string record = orvo::test::TestRoot() + "/record.txt";
    CopyProgram(folder + "/kelvor");
    CopyProgram(folder + "/kelvor.exe", "tampered");
    orvo::process::StartOptions start;
    start.argv = {folder + "/kelvor"};
    start.environment = {{"STUB_RECORD", record},
                         {"STUB_RELAUNCH_TO", folder + "/kelvor.exe"},
                         {"STUB_RELAUNCH_HASH", wxMD5::DigestOfText("what the manifest said")},
                         {"STUB_RELAUNCH_ONCE", orvo::test::TestRoot() + "/once"}};
    const int pid = orvo::process::Start(start).pid;
    ASSERT_GT(pid, 0);
    orvo::process::Wait(pid, 30000);
    // No further process is started on a mismatch, so the record is read once instead of being
    // polled.
    const auto lines = ReadRecord(record);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], (std::vector<std::string>{"relaunch", "mismatch"}));
}

TEST_F(SelfReplaceTest, MoveReplacesTargetWholeOrLeavesBothAlone) {
    const std::string folder = orvo::test::MakeTempFolder("m");
    struct Case {
        std::string name;
        std::string target;
        bool moved;
    };
    std::vector<Case> cases = {
        {"same folder", folder + "/target", true},
        {"missing folder", folder + "/no/such/target", false},
    };
    // Across file systems the move is a copy beside the target and a rename.
    struct stat here {}, shm {};
    // mkdtemp replaces the XXXXXX in place, so this array must stay writable and later holds the
    // created folder's path.
    char shmFolder[] = "/dev/shm/update-move-XXXXXX";
    // The cross-file-system case is added only when /dev/shm exists, sits on a different device
    // than the temp folder, and a folder could be made there.
    const bool otherDevice = stat("/dev/shm", &shm) == 0 && stat(folder.c_str(), &here) == 0 &&
                             shm.st_dev != here.st_dev && mkdtemp(shmFolder) != nullptr;
    if (otherDevice) cases.push_back({"other file system", std::string(shmFolder) + "/target", true});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The source is written afresh on each pass because a successful move consumes it.
        const std::string source = folder + "/source";
        WriteFile(source, "new program");
        // A target is written only where it can exist; in the missing-folder case the move must
        // fail and leave the source in place.
        if (c.moved) WriteFile(c.target, "old program");
        EXPECT_EQ(MoveFileWithRetries(source, c.target, 2, 10), c.moved);
        EXPECT_EQ(FileExists(source), !c.moved);
        if (c.moved) {
            EXPECT_EQ(ReadFile(c.target), "new program");
        }
    }
    // The /dev/shm folder lies outside the test root, so it is removed here.
    if (otherDevice) {
        unlink((std::string(shmFolder) + "/target").c_str());
        rmdir(shmFolder);
    }
}

}  // namespace
