/*
 * Tests the process helpers. Start launches a program from StartOptions and returns a pid or an
 * error text. Wait blocks when given -1, returns at once with 0, and otherwise gives up after the
 * given wait. Terminate kills one process, and Snapshot lists running processes. The Options
 * helper fills only the arguments, working folder and make-executable flag, and scripts are
 * written into a fresh temp folder with a chosen mode.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/winapi/process.h"
#include "support/test_env.h"

namespace {

namespace proc = orvo::process;

proc::StartOptions Options(std::vector<std::string> argv, std::string folder = "", bool makeExecutable = true) {
    proc::StartOptions options;
    options.argv = std::move(argv);
    options.workingDirectory = std::move(folder);
    options.makeExecutable = makeExecutable;
    return options;
}

class Process : public ::testing::Test {
protected:
    void SetUp() override { folder_ = orvo::test::MakeTempFolder("proc"); }

    std::string WriteScript(const std::string& name, const std::string& body, unsigned mode) {
        const std::string path = folder_ + "/" + name;
        orvo::test::WriteFile(path, body);
        chmod(path.c_str(), mode);
        return path;
    }

    std::string folder_;
};

TEST_F(Process, ExitStatusAndWindowsExitCode) {
    // Each exit status is reported unchanged; of these, only 230 maps to a different Windows code,
    // 998.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {230, 998}, {231, 231}, {255, 255}};
    for (const auto& [status, windows] : cases) {
        proc::StartResult started = proc::Start(Options({"/bin/sh", "-c", "exit " + std::to_string(status)}));
        ASSERT_TRUE(started.ok()) << started.error;
        proc::WaitResult waited = proc::Wait(started.pid, -1);
        ASSERT_EQ(waited.status, proc::WaitStatus::Exited);
        EXPECT_EQ(waited.exitCode, status);
        EXPECT_EQ(proc::WindowsExitCode(waited.exitCode), windows);
    }
}

TEST_F(Process, StartsThatFailAreNeverStarted) {
    const std::string text = WriteScript("notes.txt", "#!/bin/sh\nexit 0\n", 0644);
    const std::string garbage = WriteScript("garbage.exe", "MZ\x90\x00 not a program", 0755);
    struct Case {
        proc::StartOptions options;
        std::string error;
    };
    // Every failure must come from Start itself, with the system's error text or, for an empty
    // argument list, its own message.
    const Case cases[] = {
        {Options({folder_ + "/missing.exe"}), "No such file or directory"},
        {Options({"no-such-program-anywhere"}), "No such file or directory"},
        {Options({text}, "", false), "Permission denied"},
        {Options({garbage}), "Exec format error"},
        {Options({"/bin/true"}, folder_ + "/missing-folder"), "No such file or directory"},
        {Options({}), "no program given"},
    };
    for (const Case& c : cases) {
        proc::StartResult started = proc::Start(c.options);
        EXPECT_FALSE(started.ok());
        EXPECT_EQ(started.error, c.error) << (c.options.argv.empty() ? "" : c.options.argv[0]);
    }
}

TEST_F(Process, OwnedFileIsMadeExecutable) {
    // Mode 0644 gains only the owner's execute bit, giving 0744, because makeExecutable defaults
    // to true in Options.
    const std::string script = WriteScript("run.exe", "#!/bin/sh\nexit 7\n", 0644);
    proc::StartResult started = proc::Start(Options({script}));
    ASSERT_TRUE(started.ok()) << started.error;
    EXPECT_EQ(proc::Wait(started.pid, -1).exitCode, 7);
    struct stat st {};
    ASSERT_EQ(stat(script.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0744u);
}

TEST_F(Process, WorkingFolderEnvironmentAndArguments) {
    // ORVO_REPLACED is inherited as old, so the script's output shows that the given environment
    // overrides inherited values.
    setenv("ORVO_REPLACED", "old", 1);
    const std::string script =
        WriteScript("show.sh", "#!/bin/sh\n{ pwd; echo \"$ORVO_ADDED|$ORVO_REPLACED\"; echo \"$1|$2\"; } > out.txt\n", 0755);
    proc::StartOptions options;
    // Arguments holding a blank or quotes must reach the script unchanged, and out.txt is written
    // relative to the working folder.
    options.argv = {script, "a b", "\"q\""};
    options.workingDirectory = folder_;
    options.environment = {{"ORVO_ADDED", "new"}, {"ORVO_REPLACED", "replaced"}};
    proc::StartResult started = proc::Start(options);
    ASSERT_TRUE(started.ok()) << started.error;
    ASSERT_EQ(proc::Wait(started.pid, -1).exitCode, 0);
    EXPECT_EQ(orvo::test::ReadFile(folder_ + "/out.txt"), folder_ + "\nnew|replaced\na b|\"q\"\n");
    unsetenv("ORVO_REPLACED");
}

TEST_F(Process, OutputStreamsGoToTheNamedFiles) {
    const std::string out = folder_ + "/out.txt";
    const std::string err = folder_ + "/err.txt";
    // The old, longer text must be gone afterwards, so the output file is truncated rather than
    // overwritten in place.
    orvo::test::WriteFile(out, "old text that is longer than the new");
    proc::StartOptions options;
    options.argv = {"/bin/sh", "-c", "echo to-out; echo to-err >&2"};
    options.stdoutPath = out;
    options.stderrPath = err;
    proc::StartResult started = proc::Start(options);
    ASSERT_TRUE(started.ok()) << started.error;
    ASSERT_EQ(proc::Wait(started.pid, -1).exitCode, 0);
    EXPECT_EQ(orvo::test::ReadFile(out), "to-out\n");
    EXPECT_EQ(orvo::test::ReadFile(err), "to-err\n");
}

TEST_F(Process, WaitTimesOutAndTerminateEnds) {
    proc::StartResult started = proc::Start(Options({"/bin/sleep", "30"}));
    ASSERT_TRUE(started.ok()) << started.error;
    // A timeout of 0 returns at once while the process still runs.
    EXPECT_EQ(proc::Wait(started.pid, 0).status, proc::WaitStatus::TimedOut);
    EXPECT_EQ(proc::Wait(started.pid, 20).status, proc::WaitStatus::TimedOut);
    EXPECT_TRUE(proc::IsRunning(started.pid));

    std::vector<proc::ProcessInfo> snapshot = proc::Snapshot();
    auto mine = std::find_if(snapshot.begin(), snapshot.end(),
                             [&](const proc::ProcessInfo& p) { return p.pid == started.pid; });
    ASSERT_NE(mine, snapshot.end());
    // The snapshot entry shows this test as parent, the program's base name and the effective user
    // id.
    EXPECT_EQ(mine->parentPid, getpid());
    EXPECT_EQ(mine->name, "sleep");
    EXPECT_EQ(mine->uid, geteuid());

    EXPECT_TRUE(proc::Terminate(started.pid));
    proc::WaitResult waited = proc::Wait(started.pid, -1);
    EXPECT_EQ(waited.status, proc::WaitStatus::Exited);
    // Killed by signal 9, the process reports 128 + 9 = 137, as a shell would.
    EXPECT_EQ(waited.exitCode, 128 + 9);
    EXPECT_FALSE(proc::IsRunning(started.pid));
    // Once reaped, the pid is no longer known.
    EXPECT_EQ(proc::Wait(started.pid, 0).status, proc::WaitStatus::NoSuchProcess);
}

TEST_F(Process, TerminateRefusesWhatIsNotOneProcessOfOurs) {
    // For kill, -1 and 0 stand for groups of processes rather than one, pid 1 is init, and getpid
    // is this test itself.
    for (int pid : {-1, 0, 1, static_cast<int>(getpid())}) EXPECT_FALSE(proc::Terminate(pid)) << pid;
}

TEST_F(Process, WaitsForAProcessThatIsNotOurChild) {
    // The shell starts a sleeper and leaves; the sleeper is then nobody's child of ours.
    const std::string pidFile = folder_ + "/pid";
    // $! is the background sleeper's pid; the shell exits right after, so the sleeper is
    // reparented away from this test.
    proc::StartResult shell = proc::Start(Options({"/bin/sh", "-c", "sleep 30 & echo $! > " + pidFile}));
    ASSERT_TRUE(shell.ok()) << shell.error;
    ASSERT_EQ(proc::Wait(shell.pid, -1).exitCode, 0);
    const int pid = std::atoi(orvo::test::ReadFile(pidFile).c_str());
    ASSERT_GT(pid, 0);
    EXPECT_EQ(proc::Wait(pid, 20).status, proc::WaitStatus::TimedOut);
    ASSERT_TRUE(proc::Terminate(pid));
    proc::WaitResult waited = proc::Wait(pid, -1);
    EXPECT_EQ(waited.status, proc::WaitStatus::Exited);
    // No status can be collected from a process that is not our child, so Wait reports Exited with
    // code -1.
    EXPECT_EQ(waited.exitCode, -1);
}

}  // namespace
