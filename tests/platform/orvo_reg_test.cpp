/*
 * Runs the orvo-reg tool as child processes against a store reset for each test, checking its
 * output and exit codes. It sometimes reads the same store through the registry library to confirm
 * both agree. Hive names, key paths and value names match without letter case. Exit code 1 means
 * the key or value is absent, and 2 means the arguments were refused. One test spawns a dozen
 * writers at once to show that concurrent processes lose no value.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/winapi/registry.h"
#include "support/test_env.h"

// Handed to posix_spawn so the writers inherit this test's environment, including what
// ResetTestEnvironment set.
extern char** environ;

namespace {

const std::string kTool = std::string(ORVO_BIN_DIR) + "/orvo-reg";

class OrvoReg : public ::testing::Test {
protected:
    void SetUp() override { orvo::test::ResetTestEnvironment(); }

    // Puts the tool's path first as argv[0] and returns the program's exit code, capturing its
    // standard output in *out when one is given.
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
    // list prints each subkey followed by a backslash.
    EXPECT_EQ(out, "Runner\\\n");
    ASSERT_EQ(Run({"delete", "HKCU", "Software\\Orvo\\Runner", "PATH"}), 0);
    EXPECT_EQ(Run({"get", "HKCU", "Software\\Orvo\\Runner", "Path"}), 1);
    // Deleting Software\Orvo takes its subkey Runner with it, since the following list finds
    // nothing.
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
        // Each writer sets a distinct value name under one key, so a write lost to a race shows up
        // as a missing value.
        std::vector<std::string> args = {kTool, "set", "HKCU", "Software\\Race", "v" + std::to_string(i),
                                         std::to_string(i)};
        std::vector<char*> argv;
        // The pointers point into args, which lives until after posix_spawn returns.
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

namespace {

TEST_F(OrvoReg, EveryTypeSurvivesARoundTrip) {
    struct Case {
        std::vector<std::string> value;  // after "--type TYPE"
        std::string type;
        std::string shown;  // get --type
        std::string hex;    // get --hex
    };
    const Case cases[] = {
        {{"a b"}, "REG_SZ", "a b", "61206200"},
        {{"%TEMP%\\x"}, "REG_EXPAND_SZ", "%TEMP%\\x", "2554454d50255c7800"},
        {{"one", "two"}, "REG_MULTI_SZ", "one\ntwo", "6f6e650074776f0000"},
        {{"00ff10"}, "REG_BINARY", "00ff10", "00ff10"},
        {{"0x10"}, "REG_DWORD", "16", "10000000"},
        {{"256"}, "REG_DWORD_BIG_ENDIAN", "256", "00000100"},
        {{"18446744073709551615"}, "REG_QWORD", "18446744073709551615", "ffffffffffffffff"},
        {{""}, "REG_NONE", "", ""},
        {{"0a0b"}, "REG_0x0000000C", "0a0b", "0a0b"},
    };
    for (const Case& c : cases) {
        // The value's words follow "--type TYPE"; REG_MULTI_SZ takes one word per string.
        std::vector<std::string> set = {"set", "HKU", ".DEFAULT\\Types", "v", "--type", c.type};
        set.insert(set.end(), c.value.begin(), c.value.end());
        ASSERT_EQ(Run(set), 0) << c.type;
        std::string out;
        ASSERT_EQ(Run({"get", "HKU", ".default\\types", "V", "--type"}, &out), 0);
        EXPECT_EQ(out, c.type + "\t" + c.shown + "\n");
        ASSERT_EQ(Run({"get", "HKU", ".DEFAULT\\Types", "v", "--hex"}, &out), 0);
        EXPECT_EQ(out, c.type + "\t" + c.hex + "\n");
        // The hex form goes back in unchanged.
        ASSERT_EQ(Run({"set", "HKU", ".DEFAULT\\Types", "w", "--type", c.type, "--hex", c.hex}), 0) << c.type;
        ASSERT_EQ(Run({"get", "HKU", ".DEFAULT\\Types", "w", "--hex"}, &out), 0);
        EXPECT_EQ(out, c.type + "\t" + c.hex + "\n");
    }
    std::string out;
    ASSERT_EQ(Run({"list", "HKU", ".DEFAULT\\Types", "--types"}, &out), 0);
    // Each pass overwrites v and w, so after the loop both hold the last case's value.
    EXPECT_EQ(out, "v = REG_0x0000000C 0a0b\nw = REG_0x0000000C 0a0b\n");

    setenv("ORVO_REG_TEST", "here", 1);
    ASSERT_EQ(Run({"set", "HKCU", "E", "p", "--type", "expand_sz", "%ORVO_REG_TEST%\\y"}), 0);
    ASSERT_EQ(Run({"get", "HKCU", "E", "p", "--expand"}, &out), 0);
    EXPECT_EQ(out, "here\\y\n");
    unsetenv("ORVO_REG_TEST");

    // Refused with 2: DWORD values outside 0 to 4294967295, non-hex or odd-length binary, an
    // unknown type name, a missing value, and --types given to get.
    const std::vector<std::string> refused[] = {
        {"set", "HKCU", "E", "q", "--type", "REG_DWORD", "-1"},
        {"set", "HKCU", "E", "q", "--type", "REG_DWORD", "4294967296"},
        {"set", "HKCU", "E", "q", "--type", "REG_BINARY", "0g"},
        {"set", "HKCU", "E", "q", "--type", "REG_BINARY", "--hex", "abc"},
        {"set", "HKCU", "E", "q", "--type", "REG_NOPE", "1"},
        {"set", "HKCU", "E", "q", "--type"},
        {"get", "HKCU", "E", "p", "--types"},
    };
    for (const auto& args : refused) EXPECT_EQ(Run(args), 2) << args.back();
}

}  // namespace
