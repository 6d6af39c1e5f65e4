// The signing control as an object: ids by position (and the same in its
// type library), defaults, the "modified" rule and the transfer password,
// persistence, drawing, reset, and the status texts of its dialogs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "controls/signing/nimbrex_ctrl.h"
#include "controls/signing/logic/reason_lists.h"
#include "controls/signing/logic/transfer_password.h"
#include "controls/signing/logic/work_folders.h"
#include "platform/com/type_library.h"
#include "platform/winapi/prompts.h"
#include "platform/winapi/registry.h"
#include "signing_test_support.h"
#include "support/test_env.h"

// Bytes of the type library built into the test binary, which LoadTypeLibrary reads as a span of
// this size.
extern const char kNimbrexTypeLibrary[];
extern const std::size_t kNimbrexTypeLibrarySize;

namespace nimbrex {
namespace {

using orvo::com::DispId;
using orvo::com::Variant;
using orvo::test::ReadFile;
using orvo::test::WriteFile;
using Texts = std::vector<std::string>;

// Records each event as its name followed by each argument's text, separated by spaces, so tests
// compare whole strings such as "OnError NOTICE: Purged 1 files...".
class Sink : public orvo::com::EventSink {
public:
    void OnEvent(DispId, const std::string& name, std::vector<Variant>& args) override {
        std::string line = name;
        for (const Variant& arg : args) line += " " + arg.bstr();
        events.push_back(line);
    }
    // In arrival order; back() is the latest event.
    Texts events;
};

class Control : public ::testing::Test {
protected:
    void SetUp() override {
        // A new control reports this folder as its current directory, and UseOSTempDir returns to
        // it.
        temp = test::FreshTempFolder();
        log = orvo::test::MakeTempFolder("boxes") + "/boxes.log";
        prompts = orvo::test::MakeTempFolder("prompts") + "/prompts.log";
        setenv("ORVO_MSGBOX_LOG", log.c_str(), 1);
        setenv("ORVO_PROMPT_LOG", prompts.c_str(), 1);
        ASSERT_TRUE(orvo::reg::SetString(orvo::reg::Hive::LocalMachine, kSecurityKey, kTransferPasswordValue,
                                         "SiteBase"));
    }
    void TearDown() override {
        // Scripted answers and the answers variable are cleared too, so answers a test left unused
        // cannot reach the next test.
        for (const char* name : {"TMP", "ORVO_MSGBOX_LOG", "ORVO_MSGBOX_ANSWERS", "ORVO_PROMPT_LOG"}) unsetenv(name);
        orvo::prompt::SetScriptedAnswers({});
    }

    // Each call replaces sink with a new Sink advised on the new control. A test using two
    // controls must keep the first sink itself, as NotesAndReasons does. The cookie is never used
    // to unadvise.
    std::shared_ptr<NimbrexCtrl> Make() {
        auto ctrl = std::make_shared<NimbrexCtrl>();
        sink = std::make_shared<Sink>();
        uint32_t cookie = 0;
        ctrl->Events().Advise(sink, &cookie);
        return ctrl;
    }
    // A failed read is reported without stopping the test and yields a default Variant.
    Variant Get(NimbrexCtrl& ctrl, const std::string& name) {
        Variant value;
        EXPECT_EQ(ctrl.GetProperty(name, &value), orvo::com::kOk) << name;
        return value;
    }
    Variant Call(NimbrexCtrl& ctrl, const std::string& name, std::vector<Variant> args = {}) {
        Variant result;
        EXPECT_EQ(ctrl.CallMethod(name, std::move(args), &result), orvo::com::kOk) << name;
        return result;
    }
    // Splits the file at each newline, and a trailing newline adds no empty line: "a\nb\n" gives
    // "a" and "b", and an empty file gives no lines.
    static Texts Lines(const std::string& file) {
        Texts lines;
        const std::string text = ReadFile(file);
        size_t start = 0;
        while (start < text.size()) {
            const size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }
    Texts Boxes() { return Lines(log); }
    // The dialogs as the prompt seam recorded them (message boxes included).
    Texts Prompts() { return Lines(prompts); }

    std::string temp;
    std::string log;
    std::string prompts;
    std::shared_ptr<Sink> sink;
};

// A client bound to the type library calls by its ids; the map serves each
// under the same name with as many parameters, and nothing the library
// leaves out but the stock About box.
TEST_F(Control, TypeLibraryAndDispatchMapAgree) {
    auto ctrl = Make();
    orvo::com::TypeLibrary library;
    ASSERT_EQ(orvo::com::LoadTypeLibrary({kNimbrexTypeLibrary, kNimbrexTypeLibrarySize}, &library), orvo::com::kOk);
    // The key is "2.19" while the library's own version is 2.25.
    EXPECT_EQ(library.VersionKey(), "2.19") << "the library itself is version 2.25";
    const orvo::com::TypeInterface* dispatch = library.FindInterface("_DNimbrex");
    ASSERT_NE(dispatch, nullptr);
    ASSERT_FALSE(dispatch->members.empty());
    // Each member the library describes must resolve by name to the same id and have a map entry
    // with the same name and the same parameter count.
    for (const orvo::com::TypeMember& described : dispatch->members) {
        DispId found = 0;
        EXPECT_EQ(ctrl->GetIDsOfNames(described.name, &found), orvo::com::kOk) << described.name;
        EXPECT_EQ(found, described.id) << described.name;
        const auto* entry = ctrl->Members().Find(described.id);
        ASSERT_NE(entry, nullptr) << described.name;
        EXPECT_EQ(entry->info.name, described.name);
        EXPECT_EQ(entry->info.params.size(), described.params.size()) << described.name;
    }
    for (const auto& entry : ctrl->Members().Entries()) {
        // Only positive ids must be described by the library, so stock entries such as the About
        // box at -552 are exempt.
        if (entry.info.id > 0) {
            EXPECT_NE(dispatch->Find(entry.info.id), nullptr) << entry.info.name;
        }
    }
    DispId about = 0;
    EXPECT_EQ(ctrl->GetIDsOfNames("aboutbox", &about), orvo::com::kOk);
    EXPECT_EQ(about, -552);
    // Name lookup ignores case.
    for (const char* spelling : {"Debug", "DEBUG", "debug"}) {
        DispId id = 0;
        EXPECT_EQ(ctrl->GetIDsOfNames(spelling, &id), orvo::com::kOk);
        EXPECT_EQ(id, 16);
    }
}

TEST_F(Control, DefaultsAndConstruction) {
    auto ctrl = Make();
    const std::pair<const char*, Variant> defaults[] = {
        {"InstallPath", Variant::BStr("C:\\Program Files\\Orvo\\Tarsel")},
        {"IsFTPpassive", Variant::Bool(true)},
        {"HostName", Variant::BStr("")},
        {"Port", Variant::I4(22)},
        {"LastErrorMsg", Variant::BStr("")},
        {"IsFTPModeASCII", Variant::Bool(false)},
        {"CustomerNumber", Variant::I4(0)},
        {"Version", Variant::BStr("0.0")},
        {"TransferMethod", Variant::I4(0)},
        {"Passphrase", Variant::BStr("")},
        {"EditNote4", Variant::BStr("")},
        {"UBL", Variant::BStr("")},
        {"Debug", Variant::Bool(false)},
        {"NewPassphrase", Variant::BStr("")},
        {"DisableDoneListEvent", Variant::Bool(false)},
        {"IgnoreSendFileErrors", Variant::Bool(false)},
    };
    // Every default is read through GetProperty, the same path a client uses.
    for (const auto& [name, value] : defaults) EXPECT_EQ(Get(*ctrl, name), value) << name;
    EXPECT_EQ(Call(*ctrl, "GetCurrentDirectory"), Variant::BStr(temp));
    EXPECT_EQ(Call(*ctrl, "GetVersion"), Variant::BStr("2.2.8"));
    // The FTP user is fixed at construction, and the password is the registry base with no
    // customer number added yet.
    EXPECT_EQ(ctrl->Properties().ftpUser, "webuser");
    EXPECT_EQ(ctrl->Properties().ftpPassword, "SiteBase");
    // Two boxes at construction: InstallPath while still empty, then UBL.
    EXPECT_EQ(Boxes(), (Texts{"Nimbrex\t", "Nimbrex\t"}));
}

TEST_F(Control, ModifiedRuleAndTransferPassword) {
    auto ctrl = Make();
    // InitNew is called first so the writes below start from the defaults; InstallPath is the one
    // write that leaves the dirty flag clear.
    ASSERT_EQ(ctrl->InitNew(), orvo::com::kOk);
    EXPECT_EQ(ctrl->PutProperty("InstallPath", Variant::BStr("/opt/tarsel")), orvo::com::kOk);
    EXPECT_FALSE(ctrl->IsModified());
    const std::pair<const char*, Variant> writes[] = {
        {"IsFTPpassive", Variant::Bool(false)}, {"HostName", Variant::BStr("alpha")}, {"Port", Variant::I4(2222)},
        {"LastErrorMsg", Variant::BStr("x")},    {"Version", Variant::BStr("9")},     {"TransferMethod", Variant::I4(1)},
        {"UBL", Variant::BStr("u")},             {"Debug", Variant::Bool(true)},      {"EditNote2", Variant::BStr("n")},
    };
    for (const auto& [name, value] : writes) {
        // Clearing the flag before each write checks that every property in the table sets it on
        // its own.
        ctrl->SetModifiedFlag(false);
        EXPECT_EQ(ctrl->PutProperty(name, value), orvo::com::kOk) << name;
        EXPECT_TRUE(ctrl->IsModified()) << name;
        EXPECT_EQ(Get(*ctrl, name), value) << name;
    }
    ctrl->SetModifiedFlag(false);
    EXPECT_EQ(ctrl->PutProperty("CustomerNumber", Variant::I4(42)), orvo::com::kOk);
    EXPECT_TRUE(ctrl->IsModified());
    // The password is recomputed from the base and the number: "SiteBase" plus 42.
    EXPECT_EQ(ctrl->Properties().ftpPassword, "SiteBase42");
    // SetFTPAuth replaces both user and password and drops the customer-number rule's result.
    EXPECT_EQ(Call(*ctrl, "SetFTPAuth", {Variant::BStr("other"), Variant::BStr("pw")}), Variant::Bool(true));
    EXPECT_EQ(ctrl->Properties().ftpUser, "other");
    EXPECT_EQ(ctrl->Properties().ftpPassword, "pw");
    // The Version property keeps what was written, while GetVersion still reports the module's
    // version.
    EXPECT_EQ(Get(*ctrl, "Version"), Variant::BStr("9"));
    EXPECT_EQ(Call(*ctrl, "GetVersion"), Variant::BStr("2.2.8"));
}

TEST_F(Control, WithoutTheSettingTheBasePasswordIsEmpty) {
    // With the registry value removed, the base is empty, so customer 7 gives the password "7".
    orvo::reg::DeleteValue(orvo::reg::Hive::LocalMachine, kSecurityKey, kTransferPasswordValue);
    auto ctrl = Make();
    EXPECT_EQ(ctrl->Properties().ftpPassword, "");
    ASSERT_EQ(ctrl->PutProperty("CustomerNumber", Variant::I4(7)), orvo::com::kOk);
    EXPECT_EQ(ctrl->Properties().ftpPassword, "7");
}

TEST_F(Control, PersistsUblAndHostNameOnly) {
    auto ctrl = Make();
    orvo::com::PropertyBag bag;
    bag.Write("UBL", Variant::BStr("page-ubl"));
    bag.Write("HostName", Variant::BStr("alpha"));
    bag.Write("Port", Variant::I4(2222));
    bag.Write("Debug", Variant::Bool(true));
    // Load takes only UBL and HostName from the bag, so Port and Debug keep their defaults, 22 and
    // false.
    ASSERT_EQ(ctrl->Load(bag), orvo::com::kOk);
    EXPECT_EQ(Get(*ctrl, "UBL"), Variant::BStr("page-ubl"));
    EXPECT_EQ(Get(*ctrl, "HostName"), Variant::BStr("alpha"));
    EXPECT_EQ(Get(*ctrl, "Port"), Variant::I4(22));
    EXPECT_EQ(Get(*ctrl, "Debug"), Variant::Bool(false));
    orvo::com::PropertyBag saved;
    // Save writes the version property plus UBL and HostName, three entries in all.
    ASSERT_EQ(ctrl->Save(&saved, true), orvo::com::kOk);
    Variant version;
    ASSERT_EQ(saved.Read(orvo::com::kVersionPropertyName, &version), orvo::com::kOk);
    EXPECT_EQ(version, Variant::I4(0x20002));
    EXPECT_TRUE(saved.Has("UBL"));
    EXPECT_TRUE(saved.Has("HostName"));
    EXPECT_EQ(saved.Size(), 3u);
    // Reset applies the defaults, then shows UBL (now empty again).
    ASSERT_EQ(ctrl->PutProperty("UBL", Variant::BStr("before reset")), orvo::com::kOk);
    // InitNew empties UBL again and shows its box once more, so the last logged box is the empty
    // one.
    ASSERT_EQ(ctrl->InitNew(), orvo::com::kOk);
    EXPECT_EQ(Get(*ctrl, "UBL"), Variant::BStr(""));
    EXPECT_EQ(Boxes().back(), "Nimbrex\t");
}

TEST_F(Control, DrawsAWhiteFieldWithAnEllipse) {
    auto ctrl = Make();
    orvo::com::RecordingCanvas canvas;
    ctrl->OnDraw(canvas, {0, 0, 120, 40});
    ASSERT_EQ(canvas.Lines().size(), 2u);
    // rfind with a start of 0 is a starts-with test on each recorded drawing line.
    EXPECT_EQ(canvas.Lines()[0].rfind("fill", 0), 0u);
    EXPECT_NE(canvas.Lines()[0].find("white"), std::string::npos);
    EXPECT_EQ(canvas.Lines()[1].rfind("ellipse", 0), 0u);
}

TEST_F(Control, PassphraseDialogs) {
    auto ctrl = Make();
    // OK with a passphrase, then Cancel.
    orvo::prompt::SetScriptedAnswers({"Secret phrase", "<cancel>"});
    EXPECT_EQ(Call(*ctrl, "GetPassphrase"), Variant::Bool(true));
    EXPECT_EQ(Get(*ctrl, "Passphrase"), Variant::BStr("U2LuijK1ISGvuwGuUQ=="));
    // Cancel returns false and also clears the passphrase kept from the earlier OK.
    EXPECT_EQ(Call(*ctrl, "GetPassphrase"), Variant::Bool(false));
    EXPECT_EQ(Get(*ctrl, "Passphrase"), Variant::BStr(""));
    // Prompt-log fields are separated by tabs: kind, dialog name, prompt, buttons, icon, and the
    // answer.
    EXPECT_EQ(Prompts().back(), "input\tPassphraseDlg\tPLEASE ENTER YOUR PASSPHRASE:\tOkCancel\tQuestion\t<cancel>");

    // Blank, mismatch, too simple, then accepted: the dialog is asked again
    // after one box per refusal, in order.
    orvo::prompt::SetScriptedAnswers({"passphrase=\nconfirmation=", "passphrase=Abcdefgh12\nconfirmation=Abcdefgh13",
                                      "passphrase=short\nconfirmation=short",
                                      "passphrase=Abcdefgh12\nconfirmation=Abcdefgh12"});
    EXPECT_EQ(Call(*ctrl, "GetNewPassphrase"), Variant::Bool(true));
    EXPECT_EQ(Get(*ctrl, "NewPassphrase"), Variant::BStr("QWWxYJBcQ5qiNm=="));
    const Texts shown = Prompts();
    const std::string dialog =
        "form\tChgPassphraseDlg\tPLEASE ENTER YOUR NEW PASSPHRASE:\\nPLEASE CONFIRM YOUR NEW "
        "PASSPHRASE:|passphrase=|confirmation=\tOkCancel\tQuestion\t<hidden>";
    const std::string box = "msgbox\tNimbrex\t";
    const std::string ok = "\tOk\tWarning\tok";
    // Four dialogs with three refusal boxes between them make the last seven log lines. Form
    // answers are logged as "<hidden>", and "short" fails the complexity rules.
    const Texts tail(shown.end() - 7, shown.end());
    EXPECT_EQ(tail, (Texts{dialog, box + "Your passphrase cannot be blank!" + ok, dialog,
                           box + "Passphrases do not match!" + ok, dialog,
                           box + "Passwords do not meet complexity requirements of:\\n\\n A. Must be at least 10 "
                                 "characters in length\\n B. Must contain at least 1 uppercase letter\\n C. Must "
                                 "contain at least 1 lowercase letter\\n D. Must contain at least 1 number\\n\\nPlease "
                                 "try again!" + ok,
                           dialog}));
    EXPECT_EQ(ReadFile(prompts).find("Abcdefgh12"), std::string::npos) << "typed passphrases are never recorded";
    EXPECT_EQ(ReadFile(prompts).find("Secret"), std::string::npos);

    orvo::prompt::SetScriptedAnswers({"<cancel>"});
    EXPECT_EQ(Call(*ctrl, "GetNewPassphrase"), Variant::Bool(false));
    EXPECT_EQ(Get(*ctrl, "NewPassphrase"), Variant::BStr(""));
}

TEST_F(Control, NotesAndReasons) {
    auto ctrl = Make();
    orvo::prompt::SetScriptedAnswers({"note1=one\nnote2=two\nnote3=three\nnote4=four", "<cancel>"});
    EXPECT_EQ(Call(*ctrl, "GetRENotes", {Variant::BStr("Discharge summary")}), Variant::Bool(true));
    EXPECT_EQ(Get(*ctrl, "EditNote1"), Variant::BStr("one"));
    EXPECT_EQ(Get(*ctrl, "EditNote4"), Variant::BStr("four"));
    EXPECT_EQ(Prompts().back(),
              "form\tReturnEditNotesDlg\tENTER NOTES:\\nDischarge summary|note1=|note2=|note3=|note4=\tOkCancel\t"
              "Question\tnote1=one\\nnote2=two\\nnote3=three\\nnote4=four");
    // Both notes are cleared even though Cancel returns true.
    EXPECT_EQ(Call(*ctrl, "GetRENotes", {Variant::BStr("t")}), Variant::Bool(true));  // Cancel still answers TRUE
    EXPECT_EQ(Get(*ctrl, "EditNote1"), Variant::BStr(""));
    EXPECT_EQ(Get(*ctrl, "EditNote4"), Variant::BStr(""));

    // Reasons added through one control are seen by another.
    const std::shared_ptr<Sink> first = sink;
    auto other = Make();
    // Reasons go into ReasonLists::Shared(), so the other control's dialogs list them. The CLEAR
    // calls leave no CLEAR entry in the lists shown below, and "cosign" is refused because the
    // type is checked as written.
    Call(*ctrl, "AddReason", {Variant::BStr("CLEAR"), Variant::BStr("COSIGN")});
    Call(*ctrl, "AddReason", {Variant::BStr("CLEAR"), Variant::BStr("VERBAL")});
    Call(*ctrl, "AddReason", {Variant::BStr("Reviewed"), Variant::BStr("COSIGN")});
    Call(*ctrl, "AddReason", {Variant::BStr("By phone"), Variant::BStr("VERBAL")});
    Call(*ctrl, "AddReason", {Variant::BStr("Lost"), Variant::BStr("cosign")});
    ASSERT_FALSE(first->events.empty());
    EXPECT_EQ(first->events.back(), "OnError AddReason ReasonType cosign invalid - must be VERBAL or COSIGN");
    // Chosen or typed, Cancel, and OK with nothing typed.
    orvo::prompt::SetScriptedAnswers({"Reviewed", "<cancel>", ""});
    // A type other than VERBAL shows the list that holds Reviewed.
    EXPECT_EQ(Call(*other, "GetReason", {Variant::BStr("SOMETHING")}), Variant::BStr("Reviewed"));
    EXPECT_EQ(Prompts().back(),
              "input\tReasonDCDlg\tPLEASE SELECT A REASON FOR DC:|Reviewed\tOkCancel\tQuestion\tReviewed");
    // The shared lists remember the last type passed to GetReason, even one outside VERBAL and
    // COSIGN.
    EXPECT_EQ(ReasonLists::Shared().ReasonType(), "SOMETHING");
    EXPECT_EQ(Call(*other, "GetReason", {Variant::BStr("VERBAL")}), Variant::BStr("CANCEL"));
    EXPECT_EQ(Prompts().back(),
              "input\tReasonDCDlg\tPLEASE SELECT A REASON FOR DC:|By phone\tOkCancel\tQuestion\t<cancel>");
    EXPECT_EQ(Call(*other, "GetReason", {Variant::BStr("VERBAL")}), Variant::BStr(""));
}

TEST_F(Control, FolderMethods) {
    auto ctrl = Make();
    const std::string work = orvo::test::MakeTempFolder("work");
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    // A missing folder still returns true but leaves the current directory unchanged.
    EXPECT_EQ(Call(*ctrl, "SetCurrentDirectory", {Variant::BStr(work + "/missing")}), Variant::Bool(true));
    EXPECT_EQ(Call(*ctrl, "GetCurrentDirectory"), Variant::BStr(temp));
    EXPECT_EQ(Call(*ctrl, "SetCurrentDirectory", {Variant::BStr(work)}), Variant::Bool(true));
    EXPECT_EQ(Call(*ctrl, "GetCurrentDirectory"), Variant::BStr(work));
    // SetCurrentDirectory moves the process itself, so the original working directory is restored
    // for later tests.
    ASSERT_EQ(chdir(before), 0);

    WriteFile(work + "/site.ini", "[FTP]\nHOST=alpha\n[GENERAL]\nCUSTOMER=77\n");
    // The file name is taken relative to work. The reader sets HostName and CustomerNumber and
    // sets Port to 21, although the file gives no port.
    EXPECT_EQ(Call(*ctrl, "GetINISettings", {Variant::BStr("site.ini")}), Variant::Bool(true));
    EXPECT_EQ(Get(*ctrl, "HostName"), Variant::BStr("alpha"));
    EXPECT_EQ(Get(*ctrl, "Port"), Variant::I4(21));
    EXPECT_EQ(Get(*ctrl, "CustomerNumber"), Variant::I4(77));
    EXPECT_EQ(ctrl->Properties().ftpPassword, "SiteBase") << "the ini reader does not recompute the password";

    EXPECT_EQ(Call(*ctrl, "WriteToFile", {Variant::BStr("out.txt"), Variant::BStr("line"), Variant::Bool(true)}),
              Variant::Bool(true));
    // WriteToFile ends the written line with a carriage return and a newline.
    EXPECT_EQ(ReadFile(work + "/out.txt"), "line\r\n");
    EXPECT_EQ(Call(*ctrl, "RemoveFile", {Variant::BStr("out.txt")}), Variant::Bool(true));
    Call(*ctrl, "UseOSTempDir");
    EXPECT_EQ(Call(*ctrl, "GetCurrentDirectory"), Variant::BStr(temp));

    // The purges use the registry's folder, not the current one, and refresh InstallPath.
    ASSERT_TRUE(orvo::reg::SetString(orvo::reg::Hive::CurrentUser, kTarselKey, "InstallPath", "/opt/t"));
    // One file in temp gives the count of 1 in the notice below.
    WriteFile(temp + "/Ab.rtf", "x");
    EXPECT_EQ(Call(*ctrl, "PurgeTempFilesNow"), Variant::Bool(true));
    ASSERT_FALSE(sink->events.empty());
    EXPECT_EQ(sink->events.back(), "OnError NOTICE: Purged 1 files...");
    EXPECT_EQ(Get(*ctrl, "InstallPath"), Variant::BStr("/opt/t"));
}

}  // namespace
}  // namespace nimbrex
