// The signing control as a container sees it: comhost registers the
// shared object, creates the control through the registry and drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/signing/logic/transfer_password.h"
#include "platform/com/file_version.h"
#include "platform/com/type_library.h"
#include "platform/winapi/registry.h"
#include "support/comhost_script.h"
#include "support/ftp_server.h"
#include "support/ssh_server.h"
#include "signing_test_support.h"
#include "support/test_env.h"

namespace nimbrex {
namespace {

using orvo::reg::Hive;
using Lines = std::vector<std::string>;

// Path of the shared object that each script registers or unregisters; the expected result lines
// quote this exact path.
const std::string kModule = std::string(ORVO_LIB_DIR) + "/Nimbrex.so";
// Class key under ClassesRoot: register must create its Implemented Categories, MiscStatus and
// Version subkeys, and unregister must remove the whole key.
const char kClassKey[] = "CLSID\\{A27EF8E3-C3E0-4BDE-BEBF-C9FECE191838}";
const char kTypeLibId[] = "{7A5EAAED-5AFC-4EE5-92D1-4202E9947C87}";
const char kTypeLibKey[] = "TypeLib\\{7A5EAAED-5AFC-4EE5-92D1-4202E9947C87}";
// The two category keys are checked by their text values after register and only for existence
// after unregister, because unregistering the class leaves them in place.
const char kScriptable[] = "Component Categories\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}";
const char kInitializable[] = "Component Categories\\{7DD95802-9882-11CF-9FA9-00AA006C42C4}";

// Each test gets a fresh temp folder and a message-box log, and the transfer-password base is
// stored before any control is created, so a new control reads "SiteBase" as its base.
class Comhost : public ::testing::Test {
protected:
    void SetUp() override {
        // Expected answer of GetCurrentDirectory for a newly created control; TearDown unsets TMP
        // afterwards.
        temp = test::FreshTempFolder();
        boxes = orvo::test::MakeTempFolder("boxes") + "/boxes.log";
        // The control writes each message box to this file, which tests read back through
        // ReadFile(boxes); the last argument replaces any value left by an earlier test.
        setenv("ORVO_MSGBOX_LOG", boxes.c_str(), 1);
        ASSERT_TRUE(orvo::reg::SetString(Hive::LocalMachine, kSecurityKey, kTransferPasswordValue, "SiteBase"));
    }
    // Only TMP and the box log are cleared here; tests that set the answers or prompt variables
    // unset those themselves.
    void TearDown() override {
        unsetenv("TMP");
        unsetenv("ORVO_MSGBOX_LOG");
    }

    // Runs the script in a separate comhost process and returns its result lines. A non-zero exit
    // status fails the test without stopping it, and each run's output is appended to output so
    // that later failures print everything run so far.
    Lines Run(const Lines& script) {
        const orvo::test::ComhostRun run = orvo::test::RunComhostScript(script);
        EXPECT_EQ(run.status, 0) << run.output;
        output += run.output;
        return run.lines;
    }
    // Compares whole lines, so a line must match exactly, result code included.
    static bool Has(const Lines& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    std::string temp;
    std::string boxes;
    // Output of every Run in the current test, joined, printed with failed expectations.
    std::string output;
};

TEST_F(Comhost, RegistersCreatesAndUnregistersLeavingTheCategories) {
    // Each command echoes itself and then its result; a zero result code means success. The "id"
    // lines report dispatch ids, and the lowercase "ubl" also resolves because name lookup ignores
    // case.
    Lines lines = Run({"register " + kModule, "create NIMBREX.NimbrexCtrl.1", "id Debug", "id ubl", "verbs"});
    EXPECT_TRUE(Has(lines, "register " + kModule + " 0x00000000")) << output;
    EXPECT_TRUE(Has(lines, "create NIMBREX.NimbrexCtrl.1 0x00000000")) << output;
    EXPECT_TRUE(Has(lines, "id Debug = 16")) << output;
    EXPECT_TRUE(Has(lines, "id ubl = 15")) << output;
    EXPECT_TRUE(orvo::reg::KeyExists(Hive::ClassesRoot, std::string(kClassKey) + "\\Implemented Categories"));
    // The control registers each category description as the value named "409" under the category
    // key.
    EXPECT_EQ(orvo::reg::GetString(Hive::ClassesRoot, kScriptable, "409").value_or(""),
              "Controls that are safely scriptable");
    EXPECT_EQ(orvo::reg::GetString(Hive::ClassesRoot, kInitializable, "409").value_or(""),
              "Controls safely initializable from persistent data");
    // The exact MiscStatus string the control registers for aspect 1.
    EXPECT_EQ(orvo::reg::GetString(Hive::ClassesRoot, std::string(kClassKey) + "\\MiscStatus\\1", "").value_or(""),
              "131473");
    // The library is 2.25 (key "2.19"); the class asks for 2.2, which it satisfies.
    EXPECT_TRUE(orvo::reg::KeyExists(Hive::ClassesRoot, std::string(kTypeLibKey) + "\\2.19"));
    EXPECT_EQ(orvo::reg::GetString(Hive::ClassesRoot, std::string(kClassKey) + "\\Version", "").value_or(""), "2.2");
    std::string module;
    // A request for 2.2 is satisfied and reports the module path. A request for 2.26 asks for a
    // minor above the registered 25, and 3.0 asks for a different major, so both report not
    // registered.
    EXPECT_EQ(orvo::com::FindRegisteredTypeLibrary(kTypeLibId, 2, 2, &module), orvo::com::kOk);
    EXPECT_EQ(module, kModule);
    EXPECT_EQ(orvo::com::FindRegisteredTypeLibrary(kTypeLibId, 2, 26, &module), orvo::com::kTypeLibNotRegistered);
    EXPECT_EQ(orvo::com::FindRegisteredTypeLibrary(kTypeLibId, 3, 0, &module), orvo::com::kTypeLibNotRegistered);
    // Registered as safely scriptable: a page's container scripts it too.
    const orvo::test::ComhostRun page = orvo::test::RunComhostScript({"create NIMBREX.NimbrexCtrl.1"}, false, false);
    EXPECT_TRUE(page.Has("create NIMBREX.NimbrexCtrl.1 0x00000000")) << page.output;
    // The version resource read from the module file; GetVersion in the next test reports its
    // first three parts, "2.2.8".
    orvo::com::FileVersion version;
    ASSERT_TRUE(orvo::com::ReadFileVersion(kModule, &version));
    EXPECT_EQ(orvo::com::FormatFileVersion(version), "2.2.8.0");

    // Once unregistered, creation by the ProgID must fail, so the success line for create must be
    // absent.
    lines = Run({"unregister " + kModule, "create NIMBREX.NimbrexCtrl.1"});
    EXPECT_TRUE(Has(lines, "unregister " + kModule + " 0x00000000")) << output;
    EXPECT_FALSE(Has(lines, "create NIMBREX.NimbrexCtrl.1 0x00000000")) << output;
    EXPECT_FALSE(orvo::reg::KeyExists(Hive::ClassesRoot, kClassKey));
    EXPECT_TRUE(orvo::reg::KeyExists(Hive::ClassesRoot, kScriptable));
    EXPECT_TRUE(orvo::reg::KeyExists(Hive::ClassesRoot, kInitializable));
}

TEST_F(Comhost, ScriptReadsDefaultsAndWritesWithTheModifiedRule) {
    // The bag file links two separate processes: the first run saves into it and the second loads
    // from it.
    const std::string bag = orvo::test::MakeTempFolder("bag") + "/page.bag";
    // "new" runs InitNew, and each "modified" line reports the dirty flag: the InstallPath write
    // leaves it false and the UBL write sets it true. "call #-552" calls by dispatch id rather
    // than by name, and the About box it shows is checked in the box log below.
    Lines lines = Run({
        "register " + kModule,
        "create NIMBREX.NimbrexCtrl.1",
        "new",
        "get Port",
        "get IsFTPpassive",
        "get Version",
        "call GetVersion",
        "call GetCurrentDirectory",
        "get InstallPath",
        "put InstallPath \"/opt/tarsel\"",
        "modified",
        "put UBL \"page parameter\"",
        "modified",
        "put HostName \"alpha\"",
        "save " + bag,
        "call AddReason \"x\" \"verbal\"",
        "call UseOSTempDir",
        "call #-552",
    });
    EXPECT_TRUE(Has(lines, "get Port = I4 22")) << output;
    EXPECT_TRUE(Has(lines, "get IsFTPpassive = BOOL true")) << output;
    EXPECT_TRUE(Has(lines, "get Version = BSTR \"0.0\"")) << output;
    EXPECT_TRUE(Has(lines, "call GetVersion = BSTR \"2.2.8\"")) << output;
    EXPECT_TRUE(Has(lines, "call GetCurrentDirectory = BSTR \"" + temp + "\"")) << output;
    EXPECT_TRUE(Has(lines, "get InstallPath = BSTR \"C:\\\\Program Files\\\\Orvo\\\\Tarsel\"")) << output;
    // Only checks that some line reads false; the order relative to the true line is not checked.
    const auto firstModified = std::find(lines.begin(), lines.end(), "modified = false");
    EXPECT_NE(firstModified, lines.end()) << output;
    EXPECT_TRUE(Has(lines, "modified = true")) << output;
    // The reason type is checked as written, so lowercase "verbal" is refused through an OnError
    // event rather than a failed call.
    EXPECT_TRUE(Has(lines, "event OnError BSTR \"AddReason ReasonType verbal invalid - must be VERBAL or COSIGN\""))
        << output;

    // The page's parameters come back from the saved bag; nothing else does.
    lines = Run({"create NIMBREX.NimbrexCtrl.1", "load " + bag, "get UBL", "get HostName", "get InstallPath"});
    EXPECT_TRUE(Has(lines, "get UBL = BSTR \"page parameter\"")) << output;
    EXPECT_TRUE(Has(lines, "get HostName = BSTR \"alpha\"")) << output;
    EXPECT_TRUE(Has(lines, "get InstallPath = BSTR \"C:\\\\Program Files\\\\Orvo\\\\Tarsel\"")) << output;
    const std::string shown = orvo::test::ReadFile(boxes);
    // Message-box log lines hold the title and the text separated by a tab.
    EXPECT_NE(shown.find("About Nimbrex Control\tNimbrex Control"), std::string::npos) << shown;
}

// The dialogs asked inside a container: answered by its script (comhost's
// "answer", then the answers file), recorded there, the refusals of a new
// passphrase shown by the container and the dialog asked again.
TEST_F(Comhost, DialogsAreAnsweredByTheContainersScript) {
    const std::string folder = orvo::test::MakeTempFolder("prompts");
    // One answer per line. The escaped "\\n" stays a literal backslash-n in the file and separates
    // the fields of one form answer. The first answer's confirmation differs, so it is refused and
    // the dialog is asked again, which takes the second line.
    orvo::test::WriteFile(folder + "/answers.txt",
                          "passphrase=Abcdefgh12\\nconfirmation=Abcdefgh13\n"
                          "passphrase=Abcdefgh12\\nconfirmation=Abcdefgh12\n");
    // The fixture's TearDown does not clear these two, so they are unset right after the run.
    setenv("ORVO_PROMPT_ANSWERS", (folder + "/answers.txt").c_str(), 1);
    setenv("ORVO_PROMPT_LOG", (folder + "/prompts.log").c_str(), 1);
    // An "answer" queued before a call answers that call's dialog first. GetNewPassphrase finds
    // none queued and falls back to the answers file, and "answer 1" answers the AddDoc choice
    // dialog.
    const Lines lines = Run({
        "register " + kModule,
        "create NIMBREX.NimbrexCtrl.1",
        "answer Typed phrase",
        "call GetPassphrase",
        "get Passphrase",
        "call GetNewPassphrase",
        "get NewPassphrase",
        "answer 1",
        "call AddDoc \"MESSAGE\" \"Lab result\" \"m\" \"k\" \"EDIT\" true true false",
        "call EditList false false",
    });
    unsetenv("ORVO_PROMPT_ANSWERS");
    unsetenv("ORVO_PROMPT_LOG");
    EXPECT_TRUE(Has(lines, "call GetPassphrase = BOOL true")) << output;
    // The property holds an encoded form of the typed text, not the text itself.
    EXPECT_TRUE(Has(lines, "get Passphrase = BSTR \"VHlwZWQgcGhyYXNl\"")) << output;
    EXPECT_TRUE(Has(lines, "get NewPassphrase = BSTR \"QWJjZGVmZ2gxMg==\"")) << output;
    EXPECT_TRUE(Has(lines, "event OnCloseDoc BSTR \"MESSAGE\" BSTR \"k\" BSTR \"EDIT\" BSTR \"2\" BSTR \"\" BSTR \"\" "
                           "BSTR \"\" BSTR \"\" BSTR \"\" BSTR \"Lab result\""))
        << output;
    // The refusal box for the first file answer proves the mismatch was shown by the container
    // before the second answer was used.
    EXPECT_NE(orvo::test::ReadFile(boxes).find("Nimbrex\tPassphrases do not match!"), std::string::npos);
    const std::string recorded = orvo::test::ReadFile(folder + "/prompts.log");
    // A choice dialog is logged as its kind, its name, and the uppercased prompt, followed by the
    // options after "|".
    EXPECT_NE(recorded.find("choice\tAmmendAddendDlg\tHOW DO YOU PLAN TO EDIT THIS DOCUMENT:\\nLAB RESULT|AMEND|ADDEND"),
              std::string::npos)
        << recorded;
    // Neither a typed passphrase nor its start may appear in the prompt log.
    EXPECT_EQ(recorded.find("Abcdefgh"), std::string::npos) << recorded;
    EXPECT_EQ(recorded.find("Typed"), std::string::npos) << recorded;
}

// The two boxes the control shows as it is created take the run's first
// answers: those the script queued before it, else ORVO_MSGBOX_ANSWERS;
// the questions after them get what is left.
TEST_F(Comhost, TheRunsFirstAnswersCloseTheBoxesOfTheControlsCreation) {
    // listed is used as ORVO_MSGBOX_ANSWERS, before holds answers queued ahead of create, and
    // after holds those queued between create and the Properties verb. Two answers always go to
    // the creation boxes, and the frame gets OK only when a third answer is left: cases 2 and 3
    // give OK, while cases 1 and 4 run out and give Cancel.
    struct Case {
        const char* listed;  // ORVO_MSGBOX_ANSWERS, "" for none
        Lines before;        // before "create"
        Lines after;         // after it, before the property frame
        const char* frameClosedWith;
    } cases[] = {
        {"", {"answer ok", "answer ok"}, {}, "Cancel"},
        {"", {"answer ok", "answer ok", "answer OK"}, {}, "OK"},
        {"ok,ok", {}, {"answer OK"}, "OK"},
        {"ok,ok", {}, {}, "Cancel"},
    };
    unsetenv("ORVO_MSGBOX_LOG");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.listed) + " / " + std::to_string(c.before.size()) + " answers first");
        // An empty listed leaves the variable unset.
        if (*c.listed) setenv("ORVO_MSGBOX_ANSWERS", c.listed, 1);
        Lines script = {"register " + kModule};
        script.insert(script.end(), c.before.begin(), c.before.end());
        script.push_back("create NIMBREX.NimbrexCtrl.1");
        script.insert(script.end(), c.after.begin(), c.after.end());
        script.push_back("verb Properties");
        const orvo::test::ComhostRun run = orvo::test::RunComhostScript(script);
        // Unset right after each run so the next case starts without a list, even if that case
        // sets none.
        unsetenv("ORVO_MSGBOX_ANSWERS");
        EXPECT_EQ(run.status, 0) << run.output;
        // Each run shows exactly two creation boxes, and both are answered ok whichever source
        // supplied the answer.
        EXPECT_EQ(run.Count("msgbox Nimbrex\t"), 2) << run.output;
        EXPECT_EQ(run.Count("msgbox answered ok"), 2) << run.output;
        EXPECT_TRUE(run.Has(std::string("verb Properties 0x00000000 ") + c.frameClosedWith)) << run.output;
    }
}

// Through the stand-in and sshd: the one-argument form, the toolbar by SSH
// although FTP is chosen (the server has no /usr/dos, so the copy program's
// failure shows it ran), and FTP's automation error for a refused login.
TEST_F(Comhost, HostCopiesFromAScript) {
    orvo::test::SshServer ssh;
    ASSERT_TRUE(ssh.Start()) << ssh.Error();
    orvo::test::FtpServer ftp;
    // The FTP login accepts only base plus customer number: "SiteBase" with 42 gives "SiteBase42".
    ASSERT_TRUE(ftp.Start("webuser", "SiteBase42")) << ftp.Error();
    const std::string install = orvo::test::MakeTempFolder("install");
    // Puts the copy program into install, which InstallPath then points at; it logs each fetch to
    // pscp.log in that folder.
    ASSERT_TRUE(ssh.InstallStandIn(install));
    const std::string work = orvo::test::MakeTempFolder("work");
    // The remote side has a.rtf only at the top of its folder; the one-argument call asks for
    // docs/a.rtf and, once the local docs folder exists, is expected to fill work/docs/a.rtf with
    // this text.
    orvo::test::WriteFile(ssh.RemoteFolder() + "/a.rtf", "from ssh");
    orvo::test::WriteFile(ftp.Folder() + "/f.rtf", "from ftp");

    // TransferMethod starts at SSH. The two-argument b.rtf call fails on the remote side.
    // Switching TransferMethod to 1 and the port to FTP, customer 42 logs in and copies f.rtf,
    // ignoring the host text in the second argument, while customer 43 is refused. GetToolbar then
    // goes back to the SSH port.
    Lines lines = Run({
        "register " + kModule,
        "create NIMBREX.NimbrexCtrl.1",
        "put InstallPath \"" + install + "\"",
        "call SetCurrentDirectory \"" + work + "\"",
        "put HostName \"127.0.0.1\"",
        "put Port " + std::to_string(ssh.Port()),
        "call GetFileFromHost \"docs/a.rtf\"",
        "call GetFileFromHost \"b.rtf\" missing",
        "put TransferMethod 1",
        "put Port " + std::to_string(ftp.Port()),
        "put CustomerNumber 42",
        "call GetFileFromHost \"f.rtf\" \"127.0.0.1:not-used-by-ftp\"",
        "put CustomerNumber 43",
        "call GetFileFromHost \"f.rtf\"",
        "put Port " + std::to_string(ssh.Port()),
        "call GetToolbar",
    });
    EXPECT_TRUE(Has(lines, "call GetFileFromHost = BOOL false")) << output;  // docs/ does not exist here
    EXPECT_TRUE(Has(lines, "event OnError BSTR \"ERROR: SSH file (b.rtf) RECEIVE failed with exit status 1\""))
        << output;
    EXPECT_TRUE(Has(lines, "event OnError BSTR \"NOTICE: Get File From Host Complete.\"")) << output;
    EXPECT_EQ(orvo::test::ReadFile(work + "/f.rtf"), "from ftp");
    // A refused FTP login surfaces as an automation error on the call line, with its code, source
    // and text, rather than as an OnError event.
    EXPECT_TRUE(Has(lines, "call GetFileFromHost 0x80020009 code=12014 source=\"Nimbrex\" text=\"Access denied: 530\""))
        << output;
    EXPECT_TRUE(Has(lines, "call GetToolbar = BOOL false")) << output;
    EXPECT_TRUE(Has(lines, "event OnError BSTR \"ERROR: SSH TOOLBAR retrieve failed with exit status 1\"")) << output;
    // The copy program's log shows the toolbar fetch from the fixed remote /usr/dos path into
    // work, so SSH ran even though TransferMethod was 1.
    EXPECT_NE(orvo::test::ReadFile(install + "/pscp.log").find("fetch [127.0.0.1:/usr/dos/orvotoolbar.dot] to [" + work +
                                                              "/orvotoolbar.dot]"),
              std::string::npos);
    // The failed fetch leaves no partial toolbar file behind.
    EXPECT_FALSE(orvo::test::FileExists(work + "/orvotoolbar.dot"));
    // At this point output holds the first run only, and neither the base nor the computed
    // password appears in it.
    EXPECT_EQ(output.find("SiteBase"), std::string::npos) << "the password shows nowhere";

    // The one-argument form with the docs folder present.
    orvo::test::RunProgram({"mkdir", "-p", work + "/docs"});
    // A new process builds a new control, so every setting from the first run is put again.
    lines = Run({"create NIMBREX.NimbrexCtrl.1", "put InstallPath \"" + install + "\"",
                 "call SetCurrentDirectory \"" + work + "\"", "put HostName \"127.0.0.1\"",
                 "put Port " + std::to_string(ssh.Port()), "call GetFileFromHost \"docs/a.rtf\""});
    EXPECT_TRUE(Has(lines, "call GetFileFromHost = BOOL true")) << output;
    EXPECT_EQ(orvo::test::ReadFile(work + "/docs/a.rtf"), "from ssh");
}

}  // namespace
}  // namespace nimbrex
