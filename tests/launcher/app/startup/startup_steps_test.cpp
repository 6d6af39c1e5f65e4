/*
 * Tests the start-up steps one by one: writing and cleaning the runner's registry keys, waiting
 * for an earlier process to end, turning SIGUSR1 into the back-to-login flag, and logging the
 * command line with the password masked. Each test checks the user-visible result through the
 * message-box log read by Messages() and through the registry, process and log helpers.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "launcher/app/logger.h"
#include "launcher/app/runner_options.h"
#include "launcher/app/startup.h"
#include "platform/helpers/paths.h"
#include "platform/winapi/process.h"
#include "platform/winapi/registry.h"
#include "startup_support.h"
#include "support/test_env.h"

namespace {

namespace reg = orvo::reg;

// One row of the registry table: the state set up before UpdateRunnerRegistry runs, whether writes
// are forced to fail, and the "Path" value and message texts expected afterwards.
struct RegistryCase {
    const char* name;
    std::optional<std::string> pathBefore;  // the "Path" value already there
    bool keyBefore;                         // the Runner key already there
    bool failWrites;
    std::string pathAfter;                  // "<exe>" for the running program
    std::vector<std::string> messages;
};

// The table shows that the executable path is written only when no "Path" value exists, and that a
// failed write reports which step failed ("create" when the key was missing, "write" when it
// existed).
TEST_F(StartupTest, UpdateRunnerRegistryWritesPathOnlyWhenMissing) {
    const RegistryCase cases[] = {
        {"fresh", std::nullopt, false, false, "<exe>", {}},
        {"kept", std::string("/elsewhere/kelvor"), true, false, "/elsewhere/kelvor", {}},
        {"empty key", std::nullopt, true, false, "<exe>", {}},
        {"cannot create", std::nullopt, false, true, "", {"Notification: Failed to create registry key."}},
        {"cannot write", std::nullopt, true, true, "", {"Notification: Failed to write path to registry."}},
        {"kept read-only", std::string("/x"), true, true, "/x", {}},
    };
    for (const RegistryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Calling the fixture's SetUp again resets the folders, the registry and the message log,
        // so each case starts empty and Messages() holds only that case's boxes.
        SetUp();
        if (c.keyBefore) {
            ASSERT_TRUE(reg::CreateKey(reg::Hive::CurrentUser, kRunnerRegistryKey));
        }
        if (c.pathBefore) {
            ASSERT_TRUE(reg::SetString(reg::Hive::CurrentUser, kRunnerRegistryKey, "Path", *c.pathBefore));
        }
        // Forced failures are switched on only around the single call under test, so the set-up
        // writes above still succeed.
        if (c.failWrites) setenv("ORVO_REG_FAIL_WRITES", "1", 1);
        UpdateRunnerRegistry();
        unsetenv("ORVO_REG_FAIL_WRITES");
        const std::string expected = c.pathAfter == "<exe>" ? orvo::paths::ExecutablePath() : c.pathAfter;
        // The key and value are read back in lowercase, so this check also relies on the registry
        // helpers matching names regardless of case.
        EXPECT_EQ(reg::GetString(reg::Hive::CurrentUser, "software\\orvo\\runner", "path").value_or(""), expected);
        EXPECT_EQ(Messages(), c.messages);
    }
}

TEST_F(StartupTest, UpdateRunnerRegistryRemovesTheOldDebugKey) {
    // A value under a subkey is written, so removing the debug key must take its whole subtree
    // while leaving the parent key in place.
    ASSERT_TRUE(reg::SetString(reg::Hive::CurrentUser, std::string(kDebugFileLogKey) + "\\Sub", "x", "1"));
    UpdateRunnerRegistry();
    EXPECT_FALSE(reg::KeyExists(reg::Hive::CurrentUser, "Software\\Orvo\\CLIENT\\DEBUG_FILELOG_MESSAGES"));
    EXPECT_TRUE(reg::KeyExists(reg::Hive::CurrentUser, "Software\\Orvo\\CLIENT"));
}

TEST_F(StartupTest, WaitForPreviousProcessReportsOnlyATimeOut) {
    orvo::process::StartOptions ended;
    ended.argv = {"/bin/true"};
    const int endedPid = orvo::process::Start(ended).pid;
    ASSERT_GT(endedPid, 0);
    orvo::process::Wait(endedPid, -1);
    // A process that has already been reaped, and pid 0, both count as ended at once and show no
    // message.
    EXPECT_TRUE(WaitForPreviousProcess(endedPid, 100));
    EXPECT_TRUE(WaitForPreviousProcess(0, 100));
    EXPECT_TRUE(Messages().empty());

    orvo::process::StartOptions running;
    running.argv = {"/bin/sleep", "60"};
    const int runningPid = orvo::process::Start(running).pid;
    ASSERT_GT(runningPid, 0);
    // A live process outlasts the wait, so the call returns false and shows exactly one timeout
    // message.
    EXPECT_FALSE(WaitForPreviousProcess(runningPid, 100));
    // The sleeper is stopped and reaped so that no child outlives the test.
    orvo::process::Terminate(runningPid);
    orvo::process::Wait(runningPid, -1);
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              "Operation timed out waiting on previous process to terminate. If you experience any "
                              "problems, please reboot your PC at your earliest convenience and retry this update."});
}

TEST_F(StartupTest, BackToLoginSignalSetsTheOptionsFlag) {
    RunnerOptions options;
    InstallBackToLoginSignal(&options);
    EXPECT_FALSE(options.IsBackToLogin());
    ASSERT_EQ(raise(SIGUSR1), 0);
    EXPECT_TRUE(options.IsBackToLogin());
    // Once the window is gone a late signal is ignored rather than fatal.
    InstallBackToLoginSignal(nullptr);
    ASSERT_EQ(raise(SIGUSR1), 0);
}

TEST_F(StartupTest, CommandLineIsLoggedWithoutThePassword) {
    const std::string log = root_ + "/run.log";
    RunnerOptions options;
    // The log file is opened through the options so that LogCommandLine's output reaches a file
    // the test can read; TearDown closes it.
    options.SetLogFile(log, true);
    LogCommandLine({"--log", log, "--user", "bob", "--password", "secret"});
    const std::string text = orvo::test::ReadFile(log);
    // The value after --password becomes eight asterisks and the line ends with a space before the
    // newline, while every other argument is logged as given.
    EXPECT_NE(text.find("Command Line: --log " + log + " --user bob --password ******** \n"), std::string::npos);
    EXPECT_EQ(text.find("secret"), std::string::npos);
}

}  // namespace
