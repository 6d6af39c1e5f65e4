// The built kelvor, run whole under the test display: each refusal ends the
// run with its message, the files it must write are written, and a run that
// reaches its window can be found, signalled and ended.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "launcher/app/connection_files.h"
#include "launcher/app/connection_store.h"
#include "launcher/app/launch_token.h"
#include "launcher/app/startup.h"
#include "platform/helpers/crypto.h"
#include "platform/winapi/process.h"
#include "platform/winapi/registry.h"
#include "support/test_env.h"

namespace {

// The built program, found under the binary folder fixed at compile time.
const std::string kKelvor = std::string(ORVO_BIN_DIR) + "/kelvor";

class KelvorProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        // A missing or empty DISPLAY fails the test instead of skipping it.
        if (!display || !*display) FAIL() << "no display: run under xvfb-run";
        // Static, so the providers are loaded once per process and later tests reuse the result.
        static const bool providers = orvo::crypto::LoadDefaultProviders();
        ASSERT_TRUE(providers);
        root_ = orvo::test::ResetTestEnvironment();
        messageLog_ = root_ + "/msgbox.log";
        // The started programs write their message boxes here, one line each, and Messages reads
        // them back.
        setenv("ORVO_MSGBOX_LOG", messageLog_.c_str(), 1);
    }

    void TearDown() override {
        // A run that is still alive, such as one that reached its window, is ended and reaped;
        // runs that finished have already set pid_ back to -1.
        if (pid_ > 0) {
            orvo::process::Terminate(pid_);
            orvo::process::Wait(pid_, -1);
        }
    }

    // The given pairs go into the start options as the run's environment. A pid of zero or less
    // means the start failed. pid_ is kept so that TearDown can end the run.
    int Start(const std::vector<std::string>& args,
              const std::vector<std::pair<std::string, std::string>>& environment = {}) {
        orvo::process::StartOptions start;
        start.environment = environment;
        start.argv = {kKelvor};
        start.argv.insert(start.argv.end(), args.begin(), args.end());
        pid_ = orvo::process::Start(start).pid;
        return pid_;
    }

    // Runs to its end; false when it was still running after a generous bound.
    bool RunToEnd(const std::vector<std::string>& args) {
        if (Start(args) <= 0) return false;
        // Waits for up to 60000 ms.
        const orvo::process::WaitResult result = orvo::process::Wait(pid_, 60000);
        if (result.status == orvo::process::WaitStatus::TimedOut) return false;
        // Cleared only once the run has ended; after a timeout pid_ stays set, so TearDown
        // terminates the run.
        pid_ = -1;
        return true;
    }

    // The main window of the started run, shown, found by its process and title.
    bool WaitForWindow() {
        // Up to 300 searches with a 0.1 s sleep after each, so the search gives up after about 30
        // s of sleeping.
        for (int i = 0; i < 300; ++i) {
            std::string out;
            // --all: every condition must hold (xdotool's default is any).
            orvo::test::RunProgram({"/usr/bin/xdotool", "search", "--all", "--onlyvisible", "--pid",
                                    std::to_string(pid_), "--name", "^Solvane$"},
                                   &out);
            // The search prints only when a window matches, so any output means the window was
            // found.
            if (!out.empty()) return true;
            // A run that has already ended will never show its window, so the search stops early.
            if (!orvo::process::IsRunning(pid_)) return false;
            orvo::test::RunProgram({"/bin/sleep", "0.1"});
        }
        return false;
    }

    std::vector<std::string> Messages() const {
        std::vector<std::string> lines;
        // A missing log counts as no messages.
        std::string text = orvo::test::FileExists(messageLog_) ? orvo::test::ReadFile(messageLog_) : "";
        // Splits on newlines without a trailing empty entry. For example, "a\nb\n" gives
        // {"a","b"}: after "b" the start reaches the size and the loop ends. "a\nb" also gives
        // {"a","b"} through the npos break. Empty text gives no lines.
        for (std::string::size_type start = 0; start < text.size();) {
            const std::string::size_type end = text.find('\n', start);
            lines.push_back(text.substr(start, end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return lines;
    }

    std::string root_;
    std::string messageLog_;
    int pid_ = -1;
};

TEST_F(KelvorProgramTest, RefusedStartsEndWithTheirMessage) {
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> messages;
    } cases[] = {
        {{"--session"}, {"Message\tSee documentation for valid options."}},
        {{"--user", "u", "--waitpid"}, {"Message\tSee documentation for valid options."}},
        {{"--token", "99"}, {"Message\tInvalid token."}},
        {{"--token", "../../x"}, {"Message\tInvalid token."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        // The log is emptied before each run, so each case sees only its own messages.
        orvo::test::WriteFile(messageLog_, "");
        // Each refusal must end the run by itself within the bound.
        ASSERT_TRUE(RunToEnd(c.args));
        EXPECT_EQ(Messages(), c.messages);
    }
}

TEST_F(KelvorProgramTest, CreateSessionWritesTheFileAndEndsWithoutAWindow) {
    ASSERT_TRUE(RunToEnd({"--createsession", "Main|hostA|u1|y"}));
    ConnectionStore store;
    // Reads back the connection file that the run wrote into the test environment.
    ASSERT_TRUE(ConnectionFiles::Instance().Load(&store));
    EXPECT_EQ(store.GetConnectionValue("Main", "host"), "hostA");
    EXPECT_EQ(store.GetConnectionValue("Main", "user"), "u1");
    EXPECT_EQ(store.GetParameter("default_connection"), "Main");
    // Creating a session shows no message box.
    EXPECT_TRUE(Messages().empty());
}

// A run that ends during its command line needs no window, so it works on a
// machine without a display too; one that needs the form says why it ends.
TEST_F(KelvorProgramTest, RunsThatEndInTheCommandLineNeedNoDisplay) {
    // Empty display variables leave the run without any display to open.
    const std::vector<std::pair<std::string, std::string>> headless = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    };
    // Each argument list is paired with the exit code the run must end with.
    const std::vector<Case> cases = {
        {{"--createsession", "Main|hostA|u1|y"}, 0},
        {{"--session"}, 2},
        {{"--user", "u1"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        ASSERT_GT(Start(c.args, headless), 0);
        const orvo::process::WaitResult result = orvo::process::Wait(pid_, 60000);
        // Exited rather than timed out: none of these runs may wait on a display.
        ASSERT_EQ(result.status, orvo::process::WaitStatus::Exited);
        // Cleared so that TearDown does not signal a process that has already ended.
        pid_ = -1;
        EXPECT_EQ(result.exitCode, c.exitCode);
    }
    // The --createsession case wrote its file even with no display.
    ConnectionStore store;
    ASSERT_TRUE(ConnectionFiles::Instance().Load(&store));
    EXPECT_EQ(store.GetConnectionValue("Main", "host"), "hostA");
    EXPECT_EQ(store.GetParameter("default_connection"), "Main");
}

TEST_F(KelvorProgramTest, LoggedCommandLineHidesThePassword) {
    const std::string log = root_ + "/kelvor.log";
    // The token refusal ends the run right after the command line is logged.
    ASSERT_TRUE(RunToEnd({"--log", log, "--user", "bob", "--password", "secret", "--token", "5"}));
    const std::string text = orvo::test::ReadFile(log);
    // The password value is logged as eight asterisks; the expected line, with its spaces around
    // the arguments, must match exactly.
    EXPECT_NE(text.find(" Command Line: --log " + log + " --user bob --password ******** --token 5 \n"),
              std::string::npos)
        << text;
    // The password appears nowhere in the log.
    EXPECT_EQ(text.find("secret"), std::string::npos);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Message\tInvalid token."});
}

TEST_F(KelvorProgramTest, TokenRunReachesItsWindowAndSurvivesTheSignal) {
    LaunchToken token;
    token.SetValue("user", "tokenuser");
    token.SetValue("host", "tokenhost");
    token.SetValue("application", "Solvane");
    // Save writes the token file and returns its id; an empty id means the save failed.
    const std::string id = token.Save();
    ASSERT_FALSE(id.empty());

    // The application list given here is not accepted: the run shows a message about it but still
    // goes on to its window.
    ASSERT_GT(Start({"--token", id, "--supported_applications", "Clinic"}), 0);
    ASSERT_TRUE(WaitForWindow());
    // Reading the token deletes its file.
    EXPECT_FALSE(orvo::test::FileExists(GetTokenFolder() + "tkn." + id));
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              "Message\t--supported_applications argument used with improper values - see "
                              "documentation."});
    // The run records its own path under the current user's runner key.
    EXPECT_EQ(orvo::reg::GetString(orvo::reg::Hive::CurrentUser, kRunnerRegistryKey, "Path").value_or(""), kKelvor);

    // The old window message 2022: it must not end the program.
    ASSERT_EQ(kill(pid_, SIGUSR1), 0);
    orvo::test::RunProgram({"/bin/sleep", "0.3"});
    // A zero timeout only polls: TimedOut means the program is still running.
    const orvo::process::WaitResult after = orvo::process::Wait(pid_, 0);
    EXPECT_EQ(after.status, orvo::process::WaitStatus::TimedOut) << "ended with " << after.exitCode;
}

}  // namespace
