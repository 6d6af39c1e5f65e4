/*
 * Checks ApplyLaunchToken, which loads a saved token named by the options' token id, merges its
 * values into options already filled from the command line, and removes the token file. SaveToken
 * writes a token through LaunchToken and returns its id. The fixture's Run appends "--token <id>",
 * parses the arguments and only then applies the token, so each test sees the command line first
 * and the token second. Results are read back from the options, the handed-over texts, the
 * collected messages and the token folder.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "launcher/app/command_line.h"
#include "launcher/app/launch_token.h"
#include "launcher/app/runner_options.h"
#include "launcher/app/startup.h"
#include "platform/helpers/paths.h"
#include "startup_support.h"
#include "support/test_env.h"

namespace {

// An empty id means Save failed. The token's error text is attached to the failed expectation, and
// the empty id is still returned, so the calling test goes on and fails at its own checks.
std::string SaveToken(const std::map<std::string, std::string>& values) {
    LaunchToken token;
    for (const auto& [key, value] : values) token.SetValue(key, value);
    const std::string id = token.Save();
    EXPECT_FALSE(id.empty()) << token.GetErrorText();
    return id;
}

class ApplyLaunchTokenTest : public StartupTest {
protected:
    // Parses the command line plus "--token <id>" and applies the token.
    bool Run(std::vector<std::string> args, const std::string& id) {
        args.push_back("--token");
        args.push_back(id);
        // A parse that returns false ends the run before the token is loaded, matching the
        // launcher's own order.
        if (!ParseCommandLine(args, options_, texts_)) return false;
        return ApplyLaunchToken(options_, texts_);
    }

    RunnerOptions options_;
    HandOverTexts texts_;
};

// Every token key shown replaces its command-line value: "th:9" splits into host th and port 9,
// and "pass" fills the password. A WR from the token turns on nocache just as "-w" does. The
// token's "program" is not applied, so the command line's "cprog" stays.
TEST_F(ApplyLaunchTokenTest, TokenValuesWinOverTheCommandLineAndTheFileIsDeleted) {
    const std::string id = SaveToken({{"host", "th:9"}, {"user", "tu"}, {"pass", "tp"}, {"application", "Solvane"},
                                      {"wr", "55"}, {"program", "not read"}});
    ASSERT_TRUE(Run({"--host", "ch", "--user", "cu", "--password", "cp", "--application", "Solvane UX", "--program",
                     "cprog"},
                    id));
    EXPECT_EQ(options_.GetHost(), "th");
    EXPECT_EQ(options_.GetPort(), 9);
    EXPECT_EQ(options_.GetUser(), "tu");
    EXPECT_EQ(options_.GetPassword(), "tp");
    EXPECT_EQ(options_.GetApplication(), "Solvane");
    EXPECT_EQ(texts_.application, "Solvane");
    EXPECT_EQ(options_.GetWR(), "55");
    EXPECT_TRUE(options_.IsNoCache());
    EXPECT_EQ(options_.GetProgram(), "cprog");
    // The token file is named "tkn." plus the id inside the token folder and must be gone after a
    // successful apply.
    EXPECT_FALSE(orvo::test::FileExists(GetTokenFolder() + "tkn." + id));
    EXPECT_TRUE(Messages().empty());
}

// An empty token value for user keeps the command line's "cu", while a non-empty pass still fills
// the password. ApplyPromptRule then clears both because "--prompt" was given.
TEST_F(ApplyLaunchTokenTest, EmptyTokenValuesLeaveTheCommandLineAndPromptEmptiesBoth) {
    const std::string id = SaveToken({{"user", ""}, {"pass", "tp"}});
    ASSERT_TRUE(Run({"--user", "cu", "--prompt"}, id));
    EXPECT_EQ(options_.GetUser(), "cu");
    EXPECT_EQ(options_.GetPassword(), "tp");
    ApplyPromptRule(options_);
    EXPECT_EQ(options_.GetUser(), "");
    EXPECT_EQ(options_.GetPassword(), "");
}

// When both sources give a supported-applications list, the options keep the command line's list
// and the token's text is still recorded in the handed-over texts. A warning about the conflict
// goes to the log file.
TEST_F(ApplyLaunchTokenTest, FirstSupportedApplicationListWins) {
    const std::string log = root_ + "/run.log";
    const std::string id = SaveToken({{"supported_applications", "Lab:lab.exe"}});
    ASSERT_TRUE(Run({"--log", log, "--supported_applications", "Clinic:clinic.exe"}, id));
    EXPECT_EQ(options_.GetSupportedApplications()->GetTitlesText(true), "Clinic");
    EXPECT_EQ(texts_.supportedApplications, "Lab:lab.exe");
    EXPECT_NE(orvo::test::ReadFile(log).find("WARNING: supported applications were passed on command-line"),
              std::string::npos);
}

// An entry with no colon makes the token's list invalid: the built-in default titles stay in the
// options and one message reports the bad value.
TEST_F(ApplyLaunchTokenTest, TokenListWithoutColonIsRefused) {
    const std::string id = SaveToken({{"supported_applications", "Lab"}});
    ASSERT_TRUE(Run({}, id));
    EXPECT_EQ(options_.GetSupportedApplications()->GetTitlesText(true), "Solvane,Solvane Portal,Solvane UX");
    EXPECT_EQ(Messages(), std::vector<std::string>{
                              "--supported_applications token value used with improper values - see documentation."});
}

// Each id that cannot be loaded makes ApplyLaunchToken return false with "Invalid token." and
// leaves no "tkn.<id>" file. The cases are a file that is not a token, an id with no file, an id
// leading outside the folder, and an empty id. notes.txt must survive, so removal is limited to
// the named token.
TEST_F(ApplyLaunchTokenTest, UnloadableTokensEndTheRunAndAreDeleted) {
    orvo::paths::MakeFolders(GetTokenFolder(), 0700);
    orvo::test::WriteFile(GetTokenFolder() + "tkn.7", "plain text, not a token");
    orvo::test::WriteFile(GetTokenFolder() + "notes.txt", "kept");
    const struct {
        std::string id;
        bool fileRemains;
    } cases[] = {
        {"7", false},      // not ciphertext
        {"12", false},     // no such file
        {"../x", false},   // leads out of the folder: refused before any file is touched
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        RunnerOptions options;
        HandOverTexts texts;
        options.SetTokenId(c.id);
        // The message log is emptied each round so that Messages() shows only this case's output.
        orvo::test::WriteFile(messageLog_, "");
        EXPECT_FALSE(ApplyLaunchToken(options, texts));
        EXPECT_EQ(Messages(), std::vector<std::string>{"Invalid token."});
        EXPECT_EQ(orvo::test::FileExists(GetTokenFolder() + "tkn." + c.id), c.fileRemains);
    }
    EXPECT_TRUE(orvo::test::FileExists(GetTokenFolder() + "notes.txt"));
}

TEST_F(ApplyLaunchTokenTest, DumpTokenFileShowsTheTokenWithoutThePassword) {
    // The presence of this flag file, at the mapped form of a Windows path, makes the apply show
    // the token's contents as one message.
    const std::string flag = orvo::paths::MapWindowsPath("C:\\temp\\dumptoken");
    // The parent folder of the mapped path may not exist in the test root, so it is created before
    // the flag file is written.
    orvo::paths::MakeFolders(flag.substr(0, flag.rfind('/')), 0755);
    orvo::test::WriteFile(flag, "");
    const std::string id = SaveToken({{"user", "tu"}, {"pass", "secret"}});
    ASSERT_TRUE(Run({}, id));
    const std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    // The dump uses the DumpTokenText format, "key==value ;; ", with the password replaced by
    // asterisks and the clear value absent.
    EXPECT_NE(messages[0].find("user==tu ;; "), std::string::npos);
    EXPECT_NE(messages[0].find("pass==******** ;; "), std::string::npos);
    EXPECT_EQ(messages[0].find("secret"), std::string::npos);
}

}  // namespace
