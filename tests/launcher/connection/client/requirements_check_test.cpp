/*
 * Tests PcRequirementsCheck, which reaches a pass or fail verdict from the host's remote settings
 * and an encryption self-test, and posts an EVT_PCRC_RESPONSE to a recorder's id when asked to
 * report. Kept answers are reset before and after each test, because the self-test result and the
 * FIPS answer persist across checks. TMPDIR points at a private folder, so the tests can see that
 * the self-test's file is removed. HostSays parses a settings fragment and hands it to the options
 * object that each check reads.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "event_recorder.h"
#include "launcher/app/connection_files.h"
#include "launcher/app/events.h"
#include "launcher/app/remote_config.h"
#include "launcher/app/runner_options.h"
#include "launcher/connection/pc_requirements_check.h"
#include "platform/winapi/registry.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using orvo::reg::Hive;

namespace {

class RequirementsCheck : public ::testing::Test {
protected:
    void SetUp() override {
        orvo::test::ResetTestEnvironment();
        PcRequirementsCheck::ResetKeptAnswers();
        tmp = orvo::test::MakeTempFolder("tmp");
        setenv("TMPDIR", tmp.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("TMPDIR");
        unsetenv("ORVO_EFS_FAIL");
        PcRequirementsCheck::ResetKeptAnswers();
    }

    void HostSays(const std::string& settings) {
        RemoteConfig config;
        // The fragment is wrapped in the root element the parser expects, so
        // "<disabled>true</disabled>" becomes
        // "<orvo_runner><disabled>true</disabled></orvo_runner>".
        ASSERT_TRUE(config.Parse("<orvo_runner>" + settings + "</orvo_runner>"));
        options.SetServerSettings(&config);
    }

    std::string tmp;
    RunnerOptions options;
};

TEST_F(RequirementsCheck, HostPolicy) {
    // Each row gives the settings fragment, whether encryption works, the report flag passed to
    // Check, the expected verdict, and the expected event code: 1 for a disabled server, 3 for
    // required encryption that fails.
    struct Case {
        const char* what;
        const char* settings;  // nullptr: no host settings
        bool efsWorks;
        bool report;
        bool passes;
        int code;  // 0: no event
    } cases[] = {
        {"no host settings", nullptr, false, true, true, 0},
        {"disabled", "<disabled>true</disabled><efs_required>0</efs_required>", true, true, false, 1},
        {"disabled, not reporting", "<disabled>true</disabled>", true, false, false, 0},
        {"encryption not required", "<efs_required>false</efs_required>", false, true, true, 0},
        {"encryption required and working", "<efs_required>1</efs_required>", true, true, true, 0},
        {"encryption required, failing", "<efs_required>1</efs_required>", false, true, false, 3},
        {"encryption required by default, failing", "<savePassword>1</savePassword>", false, true, false, 3},
        {"encryption failing, not reporting", "<efs_required>1</efs_required>", false, false, false, 0},
    };
    // The savePassword row sets no efs_required, yet it fails the same way as an explicit
    // requirement.
    for (const Case& c : cases) {
        // This is cleared on every row, since a kept self-test result from the previous row would
        // otherwise decide this one.
        PcRequirementsCheck::ResetKeptAnswers();
        if (c.settings)
            HostSays(c.settings);
        else
            options.SetServerSettings(nullptr);
        // ORVO_EFS_FAIL makes encryption refuse, which is how a row makes the self-test fail.
        c.efsWorks ? unsetenv("ORVO_EFS_FAIL") : setenv("ORVO_EFS_FAIL", "1", 1);

        EventRecorder recorder;
        // The check posts to the recorder's id. With report false it still returns the verdict but
        // posts nothing.
        PcRequirementsCheck check(recorder.Id(), &options);
        EXPECT_EQ(check.Check(c.report), c.passes) << c.what;
        const auto& events = recorder.Drain();
        if (c.code == 0) {
            EXPECT_TRUE(events.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(events.size(), 1u) << c.what;
        EXPECT_EQ(events[0].type, EVT_PCRC_RESPONSE);
        EXPECT_EQ(events[0].code, c.code) << c.what;
        EXPECT_EQ(events[0].text, c.code == 1 ? "This server has been disabled."
                                              : "This server requires that your device has EFS encryption "
                                                "enabled to connect.")
            << c.what;
        // The self-test's file never remains.
        EXPECT_TRUE(fs::is_empty(tmp)) << c.what;
    }
}

TEST_F(RequirementsCheck, WithoutOptionsNothingPasses) {
    EventRecorder recorder;
    // Without options the check fails, and it posts nothing even with report set.
    PcRequirementsCheck check(recorder.Id(), nullptr);
    EXPECT_FALSE(check.Check(true));
    EXPECT_TRUE(recorder.Drain().empty());
}

TEST_F(RequirementsCheck, EfsSelfTestRunsOncePerProcess) {
    HostSays("<efs_required>1</efs_required>");
    PcRequirementsCheck check(0, &options);
    ASSERT_TRUE(check.Check(false));
    EXPECT_TRUE(fs::is_empty(tmp));
    // A second check makes no test file: it would fail here.
    setenv("TMPDIR", (tmp + "/missing").c_str(), 1);
    setenv("ORVO_EFS_FAIL", "1", 1);
    // The kept answer makes this pass, although the missing TMPDIR folder and ORVO_EFS_FAIL would
    // each make a new self-test fail.
    EXPECT_TRUE(check.Check(false));
}

TEST_F(RequirementsCheck, EfsSelfTestWhereNoFileCanBeMade) {
    // A temporary folder no file can be made in, not even by root.
    setenv("TMPDIR", "/proc", 1);
    std::string debug = tmp + "/../debug.txt";
    // TestEfs logs its failure to the file named by ORVO_DEBUG_OUTPUT, and the test looks for that
    // line.
    setenv("ORVO_DEBUG_OUTPUT", debug.c_str(), 1);
    PcRequirementsCheck check(0, &options);
    EXPECT_FALSE(check.TestEfs());
    EXPECT_NE(orvo::test::ReadFile(debug).find("EFS ERROR: could not create testfile"), std::string::npos);
    unsetenv("ORVO_DEBUG_OUTPUT");
}

TEST_F(RequirementsCheck, FipsModeFromThePolicyValues) {
    const char* policyKey = "System\\CurrentControlSet\\Control\\Lsa\\FIPSAlgorithmPolicy";
    const char* lsaKey = "System\\CurrentControlSet\\Control\\Lsa";
    // Each row sets the current Enabled value, the older FIPSAlgorithmPolicy value, both, or
    // neither; -1 leaves a value unset.
    struct Case {
        const char* what;
        int enabled;  // -1: no value
        int older;    // -1: no value
        bool noReg;
        bool fips;
    } cases[] = {
        {"nothing set", -1, -1, false, false},
        {"Enabled = 1", 1, -1, false, true},
        {"Enabled = 0 wins over the older value", 0, 1, false, false},
        {"the older value alone", -1, 1, false, true},
        {"the older value 0", -1, 0, false, false},
        {"NoReg: the registry is not read", 1, 1, true, false},
    };
    for (const Case& c : cases) {
        // Every row starts from a reset environment with no kept answer, so only its own values
        // are read.
        orvo::test::ResetTestEnvironment();
        PcRequirementsCheck::ResetKeptAnswers();
        if (c.enabled >= 0) {
            ASSERT_TRUE(orvo::reg::SetDWord(Hive::LocalMachine, policyKey, "Enabled", c.enabled));
        }
        if (c.older >= 0) {
            ASSERT_TRUE(orvo::reg::SetDWord(Hive::LocalMachine, lsaKey, "FIPSAlgorithmPolicy", c.older));
        }
        // A NoReg key under the current user makes the check skip the registry, so even Enabled =
        // 1 yields false.
        if (c.noReg) {
            ASSERT_TRUE(orvo::reg::CreateKey(Hive::CurrentUser, "SOFTWARE\\Orvo\\CLIENT\\NoReg"));
        }
        PcRequirementsCheck check(0, nullptr);
        EXPECT_EQ(check.IsFipsMode(), c.fips) << c.what;
        // Kept for the run: a later change of the policy counts at the next start.
        orvo::reg::SetDWord(Hive::LocalMachine, policyKey, "Enabled", c.fips ? 0 : 1);
        EXPECT_EQ(PcRequirementsCheck(0, nullptr).IsFipsMode(), c.fips) << c.what;
    }
}

TEST_F(RequirementsCheck, ClientIdentityCarriesTheFipsAnswer) {
    ASSERT_TRUE(orvo::reg::SetDWord(Hive::LocalMachine, "System\\CurrentControlSet\\Control\\Lsa\\FIPSAlgorithmPolicy",
                                    "Enabled", 1));
    // With the query installed and Enabled = 1, the client identity contains "FIPS1;". The query
    // is removed afterwards so later tests do not see it.
    InstallFipsModeQuery();
    EXPECT_NE(GetClientId().find("FIPS1;"), std::string::npos);
    SetFipsModeQuery(nullptr);
}

}  // namespace
