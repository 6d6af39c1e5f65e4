// The control as a container sees it: comhost registers the shared
// object, creates the control through the registry and drives it.
#include <gtest/gtest.h>

#include <algorithm>

#include "controls/launcher/lanvik_ciphers.h"
#include "controls/launcher/launch_operations.h"
#include "launcher/app/launch_token.h"
#include "lanvik_test_support.h"
#include "platform/com/variant.h"
#include "platform/helpers/paths.h"
#include "platform/winapi/registry.h"
#include "support/comhost_script.h"
#include "support/test_env.h"

namespace lanvik {
namespace {

using orvo::reg::Hive;

// ORVO_LIB_DIR comes from the build; the registry test below expects this exact string as
// InprocServer32.
const std::string kModule = std::string(ORVO_LIB_DIR) + "/Lanvik.so";

// Escaping and quoting keeps text with spaces, quotes or backslashes as one script argument.
std::string Quote(const std::string& text) { return "\"" + orvo::com::EscapeText(text) + "\""; }

// Walks ClassesRoot depth first: a "key [value]" line for each value, then each subkey's path
// before its own subtree. The empty key is the root, so top-level children get no leading
// backslash.
void ListTree(const std::string& key, std::vector<std::string>* lines) {
    for (const std::string& value : orvo::reg::ListValues(Hive::ClassesRoot, key)) {
        lines->push_back(key + " [" + value + "]");
    }
    for (const std::string& sub : orvo::reg::ListSubkeys(Hive::ClassesRoot, key)) {
        const std::string child = key.empty() ? sub : key + "\\" + sub;
        lines->push_back(child);
        ListTree(child, lines);
    }
}

std::vector<std::string> ClassesTree() {
    std::vector<std::string> lines;
    ListTree("", &lines);
    return lines;
}

class Comhost : public ::testing::Test {
protected:
    void SetUp() override {
        orvo::test::ResetTestEnvironment();
        UsePrivateCryptoContext();
        // records is the recording that WaitForRecords reads to learn which recorder programs were
        // started.
        records = test::StartRecording();
    }

    // Runs the script; its output in lines.
    std::vector<std::string> Run(const std::vector<std::string>& script) {
        orvo::test::ComhostRun run = orvo::test::RunComhostScript(script);
        // Every script must exit with status 0; output gathers all of comhost's printing so later
        // checks can look for leaked secrets.
        EXPECT_EQ(run.status, 0) << run.output;
        output += run.output;
        return run.lines;
    }

    // Only an exact, whole-line match counts.
    static bool Has(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    std::string records;
    std::string output;  // everything comhost printed
};

TEST_F(Comhost, RegistersCreatesByProgIdAndLaunchesAnAllowedApplication) {
    const std::string viewer = orvo::paths::MapWindowsPath("C:\\Tools\\viewer.exe");
    // A recorder at the mapped path logs its start instead of doing work, so the launch can be
    // checked.
    test::InstallRecorder(viewer);
    const std::string list = test::ProviderEncryptAppList("C:\\Tools\\viewer.exe;c:\\tools\\b.exe");
    const std::string password = test::ProviderEncryptAuthToken("s3cret pw");

    // Registers the module, creates the control by ProgID, sets its properties and the encrypted
    // password, then launches with true.
    std::vector<std::string> lines = Run({
        "register " + kModule,
        "create LANVIK.LanvikCtrl.1",
        "put executablePath \"C:\\\\Tools\\\\viewer.exe\"",
        "put allowedApps " + Quote(list),
        "put commandline " + Quote("-a \"two words\" x"),
        "call setAuthToken " + Quote(password),
        "call launch true",
    });
    EXPECT_TRUE(Has(lines, "register " + kModule + " 0x00000000")) << output;
    EXPECT_TRUE(Has(lines, "create LANVIK.LanvikCtrl.1 0x00000000")) << output;
    EXPECT_TRUE(Has(lines, "put allowedApps 0x00000000")) << output;
    EXPECT_TRUE(Has(lines, "event onDebugMessage BSTR \"allowedApps (decrypted) = C:\\\\Tools\\\\viewer.exe;c:\\\\tools\\\\b.exe\""))
        << output;
    EXPECT_TRUE(Has(lines, "call launch = BOOL true")) << output;

    std::vector<test::Record> started = test::WaitForRecords(records, 1);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, viewer);
    // The command line is split with quotes respected, and the decrypted password follows as
    // --password.
    EXPECT_EQ(started[0].args, (std::vector<std::string>{"-a", "two words", "x", "--password", "s3cret pw"}));
    // Neither the events nor any other comhost output may contain the password.
    EXPECT_EQ(output.find("s3cret"), std::string::npos) << "the password shows nowhere";
}

TEST_F(Comhost, RefusedPathGivesTheMessage) {
    // LogMessageBoxes returns the file that message boxes are written to, one tab-separated
    // caption and text per line.
    const std::string boxes = test::LogMessageBoxes();
    std::vector<std::string> lines = Run({
        "register " + kModule,
        "create LANVIK.LanvikCtrl.1",
        "put executablePath \"C:\\\\Tools\\\\other.exe\"",
        "call launch false",
    });
    EXPECT_TRUE(Has(lines, "call launch = BOOL false")) << output;
    EXPECT_EQ(orvo::test::ReadFile(boxes), "Lanvik\tUnacceptable application: C:\\Tools\\other.exe\n");

    // Without the log, the container shows the box (here: prints it).
    unsetenv("ORVO_MSGBOX_LOG");
    // The second script skips register and sets no executablePath, so launch fails before any path
    // check.
    lines = Run({"create LANVIK.LanvikCtrl.1", "call launch false"});
    EXPECT_TRUE(Has(lines, "msgbox Lanvik\tThere was no application path set prior to launch.")) << output;
    // A count of 0 waited for: nothing may have been started.
    EXPECT_TRUE(test::WaitForRecords(records, 0).empty());
}

TEST_F(Comhost, LaunchRunnerHandsKelvorAToken) {
    const std::string runner = orvo::test::TestRoot() + "/installed/kelvor";
    test::InstallRecorder(runner);
    // launchRunner finds the runner through the "Path" value under kRunnerKey in CurrentUser.
    ASSERT_TRUE(orvo::reg::SetString(Hive::CurrentUser, kRunnerKey, "Path", runner));
    std::vector<std::string> lines = Run({
        "register " + kModule,
        "create LANVIK.LanvikCtrl.1",
        "put user \"ann\"",
        "put host \"host.example:7000\"",
        "put pass " + Quote(test::ProviderEncryptAuthToken("pa ss")),
        "put program \"MENU\"",
        "call launchRunner",
    });
    EXPECT_TRUE(Has(lines, "call launchRunner = BOOL true")) << output;
    std::vector<test::Record> started = test::WaitForRecords(records, 1);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, runner);
    ASSERT_EQ(started[0].args, (std::vector<std::string>{"--token", "1"}));

    ::LaunchToken token;
    // The token file is read back by its number; the pass is decrypted, and altclient holds
    // zi5.exe although the script never set it.
    ASSERT_TRUE(token.Load(started[0].args[1])) << token.GetErrorText();
    EXPECT_EQ(token.GetValue("user"), "ann");
    EXPECT_EQ(token.GetValue("pass"), "pa ss");
    EXPECT_EQ(token.GetValue("program"), "MENU");
    EXPECT_EQ(token.GetValue("altclient"), "zi5.exe");
    EXPECT_EQ(output.find("pa ss"), std::string::npos);
}

TEST_F(Comhost, UnregisteringLeavesNoKeys) {
    // An unrelated class is added before the snapshot, so unregistering must remove the control's
    // keys and nothing else.
    orvo::reg::SetString(Hive::ClassesRoot, "CLSID\\{99999999-2222-3333-4444-555555555555}", "", "another control");
    const std::vector<std::string> before = ClassesTree();
    // Created by CLSID in lower case, while the key checked below is in upper case.
    std::vector<std::string> lines = Run({"register " + kModule, "create {0ae905bf-fc7b-4ed0-a8bd-1b1f4df33391}"});
    EXPECT_TRUE(Has(lines, "create {0ae905bf-fc7b-4ed0-a8bd-1b1f4df33391} 0x00000000")) << output;
    EXPECT_EQ(orvo::reg::GetString(Hive::ClassesRoot, "CLSID\\{0AE905BF-FC7B-4ED0-A8BD-1B1F4DF33391}\\InprocServer32", ""),
              kModule);
    EXPECT_EQ(orvo::reg::GetString(Hive::ClassesRoot, "CLSID\\{52049BEC-4092-410A-8678-567CB7A8C232}", ""),
              "Lanvik Property Page");
    EXPECT_NE(ClassesTree(), before);

    lines = Run({"unregister " + kModule, "create LANVIK.LanvikCtrl.1"});
    EXPECT_TRUE(Has(lines, "unregister " + kModule + " 0x00000000")) << output;
    // After unregister the ProgID no longer resolves, and the classes tree matches the snapshot
    // again.
    EXPECT_TRUE(Has(lines, "create LANVIK.LanvikCtrl.1 0x800401F3")) << output;
    EXPECT_EQ(ClassesTree(), before);
}

TEST_F(Comhost, DamagedTypeLibraryRegistersNoClass) {
    std::string bytes = orvo::test::ReadFile(kModule);
    const size_t header = bytes.find("ORVO-TYPELIB 1\n");
    ASSERT_NE(header, std::string::npos);
    // "ORVO-TYPELIB 1\n" is 15 characters, so the search for the next newline starts after the
    // header and skips the line that follows it.
    const size_t body = bytes.find('\n', header + 15) + 1;  // past the digest line
    // Flipping the low bit of a byte in the body must make registration refuse the whole module.
    bytes[body + 40] ^= 0x01;
    const std::string damaged = orvo::test::MakeTempFolder("damaged") + "/Lanvik.so";
    orvo::test::WriteFile(damaged, bytes);

    std::vector<std::string> lines = Run({"register " + damaged, "create LANVIK.LanvikCtrl.1"});
    EXPECT_TRUE(Has(lines, "register " + damaged + " 0x80040200")) << output;
    EXPECT_TRUE(Has(lines, "create LANVIK.LanvikCtrl.1 0x800401F3")) << output;
    EXPECT_FALSE(orvo::reg::KeyExists(Hive::ClassesRoot, "CLSID\\{0AE905BF-FC7B-4ED0-A8BD-1B1F4DF33391}"));
    // The environment was reset for this case, so an empty tree shows the failed register wrote no
    // key at all.
    EXPECT_TRUE(ClassesTree().empty());
}

TEST_F(Comhost, SavedStateHoldsOnlyTheVersion) {
    const std::string bag = orvo::test::MakeTempFolder("bag") + "/lanvik.bag";
    // modified is true after the put and false after save; the new control loads the bag, so an
    // empty user shows the bag did not restore it.
    std::vector<std::string> lines = Run({
        "register " + kModule,
        "create LANVIK.LanvikCtrl.1",
        "put user \"ann\"",
        "modified",
        "save " + bag,
        "modified",
        "create LANVIK.LanvikCtrl.1",
        "load " + bag,
        "get user",
        "call GetVersion",
        "verb Properties",
    });
    // The bag holds a header and _Version only.
    EXPECT_EQ(orvo::test::ReadFile(bag), "orvo-property-bag 1\n_Version\tI4\t65536\n");
    EXPECT_TRUE(Has(lines, "modified = true")) << output;
    EXPECT_TRUE(Has(lines, "modified = false")) << output;
    EXPECT_TRUE(Has(lines, "load " + bag + " 0x00000000")) << output;
    EXPECT_TRUE(Has(lines, "get user = BSTR \"\"")) << output;
    EXPECT_TRUE(Has(lines, "call GetVersion = BSTR \"20110912\"")) << output;
    // The Properties verb returns success and reports Cancel.
    EXPECT_TRUE(Has(lines, "verb Properties 0x00000000 Cancel")) << output;
}

TEST_F(Comhost, DispatchErrorsReachTheContainer) {
    // An unknown name, an unknown id, launch with no argument and with a non-boolean one, and put
    // on a method each give a different error; argument=0 names the failing argument.
    std::vector<std::string> lines = Run({
        "register " + kModule,
        "create LANVIK.LanvikCtrl.1",
        "call nosuch",
        "call #99",
        "call launch",
        "call launch \"perhaps\"",
        "put GetVersion \"x\"",
        "id USER",
    });
    EXPECT_TRUE(Has(lines, "call nosuch 0x80020006")) << output;
    EXPECT_TRUE(Has(lines, "call #99 0x80020003")) << output;
    EXPECT_TRUE(Has(lines, "call launch 0x8002000E")) << output;
    EXPECT_TRUE(Has(lines, "call launch 0x80020005 argument=0")) << output;
    EXPECT_TRUE(Has(lines, "put GetVersion 0x80020003")) << output;
    // The name USER is given in capitals while the scripts use user, and the lookup still returns
    // id 13.
    EXPECT_TRUE(Has(lines, "id USER = 13")) << output;
}

}  // namespace
}  // namespace lanvik
