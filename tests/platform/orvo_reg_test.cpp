#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/registry.h"
#include "support/test_env.h"

extern char** environ;

namespace {

const std::string kTool = std::string(ORVO_BIN_DIR) + "/orvo-reg";

class OrvoReg : public ::testing::Test {
protected:
    void SetUp() override { orvo::test::ResetTestEnvironment(); }

    int Run(std::vector<std::string> args, std::string* out = nullptr) {
        args.insert(args.begin(), kTool);
        return orvo::test::RunProgram(args, out);
    }
};

TEST_F(OrvoReg, RoundTripsThroughTheStore) {
    std::string out;
    ASSERT_EQ(Run({"set", "HKCU", R"(Software\Orvo\Runner)", "Path", "/x"}), 0);
    ASSERT_EQ(Run({"get", "HKCU", R"(software\orvo\runner)", "Path"}, &out), 0);
    EXPECT_EQ(out, "/x\n");
    ASSERT_EQ(Run({"set", "HKLM", R"(System\Lsa)", "Enabled", "7", "--dword"}), 0);
    EXPECT_EQ(orvo::reg::GetDWord(orvo::reg::Hive::LocalMachine, R"(SYSTEM\LSA)", "enabled"), 7u);
    ASSERT_EQ(Run({"get", "hklm", R"(System\Lsa)", "Enabled"}, &out), 0);
    EXPECT_EQ(out, "7\n");
    ASSERT_EQ(Run({"list", "HKCU", "Software\\Orvo"}, &out), 0);
    EXPECT_EQ(out, "Runner\\\n");
    ASSERT_EQ(Run({"delete", "HKCU", "Software\\Orvo\\Runner", "PATH"}), 0);
    EXPECT_EQ(Run({"get", "HKCU", "Software\\Orvo\\Runner", "Path"}), 1);
    ASSERT_EQ(Run({"delete", "HKCU", "Software\\Orvo"}), 0);
    EXPECT_EQ(Run({"list", "HKCU", "Software\\Orvo"}), 1);
}

TEST_F(OrvoReg, ExitCodes) {
    const std::pair<std::vector<std::string>, int> cases[] = {
        {{"get", "HKCU", "Nothing", "Here"}, 1},
        {{"delete", "HKCU", "Nothing"}, 1},
        {{}, 2},
        {{"get", "HKCU", "Key"}, 2},
        {{"get", "HKXX", "Key", "Name"}, 2},
        {{"set", "HKCU", "Key", "Name"}, 2},
        {{"set", "HKCU", "Key", "Name", "12x", "--dword"}, 2},
        {{"frob", "HKCU", "Key"}, 2},
    };
    for (const auto& [args, code] : cases) EXPECT_EQ(Run(args), code) << (args.empty() ? "" : args[0]);
}

TEST_F(OrvoReg, SeparateProcessesLoseNoValue) {
    // Each writer is its own process: only the lock file keeps them apart.
    constexpr int kWriters = 12;
    std::vector<pid_t> pids;
    for (int i = 0; i < kWriters; ++i) {
        std::vector<std::string> args = {kTool, "set", "HKCU", "Software\\Race", "v" + std::to_string(i),
                                         std::to_string(i)};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, kTool.c_str(), nullptr, nullptr, argv.data(), environ), 0);
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int i = 0; i < kWriters; ++i) {
        EXPECT_EQ(orvo::reg::GetString(orvo::reg::Hive::CurrentUser, "Software\\Race", "v" + std::to_string(i)),
                  std::to_string(i));
    }
}

}  // namespace
