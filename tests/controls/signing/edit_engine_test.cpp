// The edit engine and the word-processor driver, with an in-process word
// processor and timers the test advances.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/signing/nimbrex_ctrl.h"
#include "fake_word.h"
#include "platform/winapi/prompts.h"
#include "support/test_env.h"

namespace nimbrex {
namespace {

using orvo::com::Variant;
using orvo::test::FileExists;
using orvo::test::ReadFile;
using orvo::test::WriteFile;
using Texts = std::vector<std::string>;

class Events : public orvo::com::EventSink {
public:
    // Records each event as its name followed by its arguments as strings, joined with "|".
    // onEvent runs after the line is stored, so a handler may call back into the control and still
    // see its own line.
    void OnEvent(orvo::com::DispId, const std::string& name, std::vector<Variant>& args) override {
        std::string line = name;
        // For example, OnCloseDoc with a.rtf, K-a.rtf, EDIT, ... becomes
        // "OnCloseDoc|a.rtf|K-a.rtf|EDIT|...".
        for (const Variant& arg : args) line += "|" + arg.bstr();
        lines.push_back(line);
        if (onEvent) onEvent(line);
    }
    Texts lines;
    std::function<void(const std::string&)> onEvent;
};

class Engine : public ::testing::Test {
protected:
    // The control gets hand-driven timers and a creator that builds a FakeWord on the shared
    // state. Events are subscribed before SetCurrentDirectory, and the lines are cleared
    // afterwards, so each test sees only its own events.
    void SetUp() override {
        orvo::test::ResetTestEnvironment();
        work = orvo::test::MakeTempFolder("work");
        boxes = orvo::test::MakeTempFolder("boxes") + "/boxes.log";
        setenv("ORVO_MSGBOX_LOG", boxes.c_str(), 1);
        ctrl = std::make_shared<NimbrexCtrl>();
        auto manual = std::make_unique<test::ManualTimers>();
        // The raw pointer is taken before ownership moves to the control. It stays valid only
        // while ctrl holds the timers.
        timers = manual.get();
        ctrl->SetTimers(std::move(manual));
        word = std::make_shared<test::FakeWordState>();
        ctrl->SetWordCreator([this](std::shared_ptr<orvo::com::DispatchObject>* object) {
            // Counts every creation, so a restart of the word processor shows as creates above 1.
            ++word->creates;
            *object = std::make_shared<test::FakeWord>(word);
            return orvo::com::kOk;
        });
        events = std::make_shared<Events>();
        uint32_t cookie = 0;
        ctrl->Events().Advise(events, &cookie);
        Call("SetCurrentDirectory", {Variant::BStr(work)});
        events->lines.clear();
    }
    void TearDown() override {
        // The control, which owns the timers, is destroyed before the environment variables and
        // scripted answers are cleared.
        ctrl.reset();
        unsetenv("ORVO_MSGBOX_LOG");
        unsetenv("ORVO_PROMPT_LOG");
        orvo::prompt::SetScriptedAnswers({});
    }

    // Invokes a method by name through the dispatch interface and returns its result Variant. A
    // status other than kOk fails the test but does not stop it.
    Variant Call(const std::string& name, std::vector<Variant> args = {}) {
        Variant result;
        EXPECT_EQ(ctrl->CallMethod(name, std::move(args), &result), orvo::com::kOk) << name;
        return result;
    }
    void AddDoc(const std::string& file, const std::string& title, bool canEdit, bool amend = false,
                bool viewOnly = false, const std::string& message = "") {
        // The argument order is file, title, message, key "K-"+file, mode VIEW or EDIT, amend,
        // canEdit, viewOnly. The key and mode reappear in OnCloseDoc, as in
        // "OnCloseDoc|a.rtf|K-a.rtf|EDIT|...".
        Call("AddDoc", {Variant::BStr(file), Variant::BStr(title), Variant::BStr(message), Variant::BStr("K-" + file),
                        Variant::BStr(viewOnly ? "VIEW" : "EDIT"), Variant::Bool(amend), Variant::Bool(canEdit),
                        Variant::Bool(viewOnly)});
    }
    // The user finishes the document: the macro writes the action and the
    // word processor lets the document go.
    void UserCloses(const std::string& resultsFile, const std::string& action) {
        // The action becomes the results file's first line, ending in CR LF. Release then closes
        // the fake's write lock, so the engine sees the document free.
        WriteFile(work + "/" + resultsFile, action + "\r\n");
        word->Release();
    }
    std::string Listing() {
        std::string out;
        // -A lists dot-files too, so any leftover side file shows.
        orvo::test::RunProgram({"ls", "-A", work}, &out);
        return out;
    }
    bool Journal(const std::string& entry) {
        // Entries are "id/kind/argument count" plus whatever FakeWord appended, so callers match
        // whole strings such as "19/1/16 readonly=0".
        return std::find(word->journal.begin(), word->journal.end(), entry) != word->journal.end();
    }

    std::string work, boxes;
    std::shared_ptr<NimbrexCtrl> ctrl;
    test::ManualTimers* timers = nullptr;
    std::shared_ptr<test::FakeWordState> word;
    std::shared_ptr<Events> events;
};

// The results file is created or emptied before the document opens; a link
// in its place is never followed, so what it names keeps its contents.
TEST_F(Engine, TheResultsFileIsNeverWrittenThroughALink) {
    const std::string outside = orvo::test::MakeTempFolder("home");
    WriteFile(outside + "/.profile", "original\n");
    // A.TMP in the work folder is made a link to a file outside it, at the name the engine uses
    // for the results file.
    ASSERT_EQ(symlink((outside + "/.profile").c_str(), (work + "/A.TMP").c_str()), 0);
    WriteFile(work + "/a.rtf", "{\\rtf1}");
    word->versionText = "11.0";
    EXPECT_EQ(Call("StartWord"), Variant::Bool(true));
    EXPECT_EQ(Call("EditDocument", {Variant::BStr("a.rtf"), Variant::BStr("T"), Variant::BStr("")}),
              Variant::Bool(true));
    EXPECT_EQ(ReadFile(outside + "/.profile"), "original\n");
    // The error event names the link's own path, and the edit still returns TRUE.
    EXPECT_NE(std::find(events->lines.begin(), events->lines.end(),
                        "OnError|Error: Unable to create results file! " + work + "/A.TMP"),
              events->lines.end())
        << testing::PrintToString(events->lines);
}

// Each case pairs a version string from the word processor with the version the control reports
// and the two journal entries expected.
struct GenerationCase {
    const char* versionText;
    const char* reported;
    const char* open;  // id/kind/count of Documents.Open
    const char* run;   // id/kind/count of Run and the macro
};

TEST_F(Engine, GenerationsOpenAndRunWithTheirIds) {
    // "16.0" is reported as "12" but opens and runs with the same ids and argument counts as
    // "11.0".
    const GenerationCase cases[] = {
        {"8.0", "8", "12/1/10 readonly=0", "358/1/1 OrvoDocumentInit"},
        {"9.0", "9", "15/1/12 readonly=0", "445/1/2 OrvoDocumentInit2"},
        {"10.0", "10", "18/1/15 readonly=0", "445/1/2 OrvoDocumentInit2"},
        {"11.0", "11", "19/1/16 readonly=0", "445/1/2 OrvoDocumentInit2"},
        {"16.0", "12", "19/1/16 readonly=0", "445/1/2 OrvoDocumentInit2"},
    };
    WriteFile(work + "/a.rtf", "{\\rtf1}");
    for (const GenerationCase& c : cases) {
        word->versionText = c.versionText;
        word->journal.clear();
        EXPECT_EQ(Call("StartWord"), Variant::Bool(true)) << c.versionText;
        EXPECT_EQ(Call("GetWordVersion"), Variant::BStr(c.reported)) << c.versionText;
        EXPECT_EQ(Call("EditDocument", {Variant::BStr("a.rtf"), Variant::BStr("T"), Variant::BStr("")}),
                  Variant::Bool(true));
        EXPECT_TRUE(Journal(c.open)) << c.versionText;
        EXPECT_TRUE(Journal(c.run)) << c.versionText;
        EXPECT_EQ(word->folder, work);
        // Before the document opens, the results file is filled with the title and "Y", each line
        // ending in CR LF.
        EXPECT_EQ(ReadFile(work + "/A.TMP"), "T\r\nY\r\n");
        Call("StopWord");
        EXPECT_TRUE(Journal("1105/1/3")) << "Quit with its three arguments";
        EXPECT_EQ(Call("IsWordRunning"), Variant::Bool(false));
        // The reported version survives StopWord. ClearList below empties the list so the next
        // round starts fresh.
        EXPECT_EQ(Call("GetWordVersion"), Variant::BStr(c.reported)) << "kept after StopWord";
        Call("ClearList");
    }
    events->lines.clear();
    // An unsupported version makes StartWord return FALSE without raising any event.
    word->versionText = "7.0";
    EXPECT_EQ(Call("StartWord"), Variant::Bool(false));
    EXPECT_TRUE(events->lines.empty());
}

// With no StartWord, EditDocument still returns TRUE but raises an error for version 0.
// GetWordVersion afterwards reads "11", from the fake's default version text.
TEST_F(Engine, AFirstEditWithoutStartWordReportsVersionZero) {
    WriteFile(work + "/a.rtf", "x");
    EXPECT_EQ(Call("EditDocument", {Variant::BStr("a.rtf"), Variant::BStr("T"), Variant::BStr("")}), Variant::Bool(true));
    EXPECT_NE(std::find(events->lines.begin(), events->lines.end(), "OnError|Microsoft Word Version 0 is not supported."),
              events->lines.end());
    EXPECT_EQ(Call("GetWordVersion"), Variant::BStr("11"));
}

// The list mixes seven entries: an amend, a view-only, a non-editable document, a message, a URL,
// a FIREDONELIST marker and a missing file.
TEST_F(Engine, AMixedListGivesItsEventsInOrder) {
    for (const char* name : {"a.rtf", "v.rtf", "n.rtf"}) WriteFile(work + "/" + name, "{\\rtf1}");
    AddDoc("a.rtf", "Letter, one", true, /*amend=*/true);
    AddDoc("v.rtf", "View only", true, false, /*viewOnly=*/true);
    AddDoc("n.rtf", "No edit", false);
    AddDoc("MESSAGE1", "Note", true, false, false, "Read this first");
    AddDoc("URL:http://127.0.0.1/x", "Page", true, false, false, "m");
    AddDoc("FIREDONELIST", "", true);
    AddDoc("missing.rtf", "Gone", true);
    const std::string prompts = orvo::test::MakeTempFolder("prompts") + "/prompts.log";
    setenv("ORVO_PROMPT_LOG", prompts.c_str(), 1);
    orvo::prompt::SetScriptedAnswers({"0", "note1=n1\nnote2=n2\nnote3=n3\nnote4=n4"});  // AMEND; the notes
    ASSERT_EQ(Call("StartWord"), Variant::Bool(true));

    EXPECT_EQ(Call("EditList", {Variant::Bool(false), Variant::Bool(false)}), Variant::Bool(true));
    // The expected events hold only one list notice, so the busy call starts nothing new.
    EXPECT_EQ(Call("EditList", {Variant::Bool(false), Variant::Bool(false)}), Variant::Bool(true)) << "busy";
    EXPECT_TRUE(timers->Tick());  // the word processor holds a.rtf
    UserCloses("A.TMP", "SAVED");
    EXPECT_TRUE(timers->Tick());  // released: a.rtf is done, v.rtf opens
    // The view-only document is opened with readonly=1, unlike the "readonly=0" of an edit.
    EXPECT_TRUE(Journal("19/1/16 readonly=1"));
    EXPECT_TRUE(timers->Tick());
    UserCloses("V.TMP", "VIEWED");
    EXPECT_TRUE(timers->Tick());  // v.rtf done; n.rtf, MESSAGE, then the URL pauses
    EXPECT_FALSE(timers->Tick()) << "no timer while paused";
    EXPECT_EQ(Call("ResumeEditList"), Variant::Bool(true));  // FIREDONELIST, missing.rtf, end

    Texts expected = {
        "OnError|NOTICE: Editing Document List...",
        "OnError|NOTICE: Editing " + work + "/a.rtf...",
        "OnCloseDoc|a.rtf|K-a.rtf|EDIT|1|SAVED|||||Letter, one",
        "OnError|NOTICE: Editing " + work + "/v.rtf...",
        "OnCloseDoc|v.rtf|K-v.rtf|VIEW||VIEWED|||||View only",
        "OnCloseDoc|n.rtf|K-n.rtf|EDIT|NOEDIT||n1|n2|n3|n4|No edit",
        "OnCloseDoc|MESSAGE1|K-MESSAGE1|EDIT|||||||Note",
        "OnOpenURL|http://127.0.0.1/x|Page|m",
        "DoneList",
    };
    // The missing file is retried with notices numbered 2 through 30, that is 29 notices. Then
    // comes the abort error and a second DoneList.
    for (int k = 2; k <= 30; ++k) {
        expected.push_back("OnError|NOTICE: Document " + work + "/missing.rtf not found, waiting " + std::to_string(k) +
                           "...");
    }
    expected.push_back("OnError|Error: Unable to open document " + work + "/missing.rtf.  Edit aborted.");
    expected.push_back("DoneList");
    EXPECT_EQ(events->lines, expected);
    // Only the three documents remain; A.TMP, V.TMP and any other side files were removed.
    EXPECT_EQ(Listing(), "a.rtf\nn.rtf\nv.rtf\n") << "no side file stays behind";
    EXPECT_TRUE(Journal("91/4/1")) << "minimised at the end of the list";
    // The prompt log holds the amend/addend choice, with the title upper-cased, the AMEND and
    // ADDEND options and the scripted answer 0.
    EXPECT_NE(ReadFile(prompts).find("choice\tAmmendAddendDlg\tHOW DO YOU PLAN TO EDIT THIS DOCUMENT:\\nLETTER, "
                                     "ONE|AMEND|ADDEND\tOkCancel\tQuestion\t0"),
              std::string::npos);
    // The MESSAGE entry's text was shown in a box titled Nimbrex.
    EXPECT_NE(ReadFile(boxes).find("Nimbrex\tRead this first"), std::string::npos);
}

TEST_F(Engine, WaitsAHundredAndTwentyFiveTicksForTheDocument) {
    WriteFile(work + "/a.rtf", "x");
    // The fake never locks the document, so the engine keeps waiting for it to open.
    word->takeDocument = false;
    ASSERT_EQ(Call("StartWord"), Variant::Bool(true));
    AddDoc("a.rtf", "T", true);
    EXPECT_EQ(Call("EditList", {Variant::Bool(true), Variant::Bool(false)}), Variant::Bool(true));
    // Written after the list has started, this replaces what the engine prepared, so the close
    // reports PARTIAL as the action.
    WriteFile(work + "/A.TMP", "PARTIAL\n");
    int ticks = 0;
    while (timers->Tick()) ++ticks;
    // The timer fires 125 times before the engine gives up, and the last wait notice is numbered
    // 124.
    EXPECT_EQ(ticks, 125);
    const std::string last = "OnError|NOTICE: Waiting for Word to open the file (124)...";
    EXPECT_NE(std::find(events->lines.begin(), events->lines.end(), last), events->lines.end());
    EXPECT_NE(std::find(events->lines.begin(), events->lines.end(), "OnCloseDoc|a.rtf|K-a.rtf|EDIT||PARTIAL|||||T"),
              events->lines.end());
    EXPECT_EQ(events->lines.back(), "DoneList");
    EXPECT_TRUE(Journal("1105/1/3")) << "CloseWhenComplete quits";
}

// A "USER CLOSED WORD" action is reported as ABORT/NO SAVE. A second creation and 1000 counted
// milliseconds of Wait follow it.
TEST_F(Engine, ClosedWordRestartsAndReportsAbort) {
    WriteFile(work + "/a.rtf", "x");
    ASSERT_EQ(Call("StartWord"), Variant::Bool(true));
    AddDoc("a.rtf", "T", true);
    Call("EditList", {Variant::Bool(false), Variant::Bool(false)});
    timers->Tick();
    UserCloses("A.TMP", "USER CLOSED WORD");
    timers->Tick();
    EXPECT_NE(std::find(events->lines.begin(), events->lines.end(), "OnCloseDoc|a.rtf|K-a.rtf|EDIT||ABORT/NO SAVE|||||T"),
              events->lines.end());
    EXPECT_EQ(word->creates, 2);
    EXPECT_EQ(timers->waited, 1000);
}

// Both documents fail with the same error and EditList returns FALSE. The engine is then idle
// again, so a fresh list opens normally.
TEST_F(Engine, ARaisingRunRestartsOnceThenReports) {
    WriteFile(work + "/a.rtf", "x");
    WriteFile(work + "/b.rtf", "x");
    word->versionText = "9.0";  // version 9 lets a raising Run leave the edit
    word->raiseOnRun = true;
    ASSERT_EQ(Call("StartWord"), Variant::Bool(true));
    AddDoc("a.rtf", "A", true);
    AddDoc("b.rtf", "B", true);
    EXPECT_EQ(Call("EditList", {Variant::Bool(false), Variant::Bool(false)}), Variant::Bool(false));
    EXPECT_EQ(word->creates, 2) << "one restart per call";
    const std::string failure =
        "OnError|ERROR: GetNextDoc: Automation error - Microsoft Word is not responsive.  Please close the Electronic "
        "Signature application and try again! Exception: Macro failed.\n\nCurrent Filename: ";
    EXPECT_NE(std::find(events->lines.begin(), events->lines.end(), failure + "a.rtf"), events->lines.end());
    EXPECT_NE(std::find(events->lines.begin(), events->lines.end(), failure + "b.rtf"), events->lines.end());
    // The failure does not leave the engine editing: a new list starts.
    EXPECT_FALSE(ctrl->Engine().Editing());
    word->raiseOnRun = false;
    word->journal.clear();
    AddDoc("a.rtf", "A", true);
    EXPECT_EQ(Call("EditList", {Variant::Bool(false), Variant::Bool(false)}), Variant::Bool(true));
    // Version 9 opens with id 15 and 12 arguments.
    EXPECT_TRUE(Journal("15/1/12 readonly=0"));
    EXPECT_TRUE(ctrl->Engine().Editing());
}

// A handler re-entering EditList from OnCloseDoc gets TRUE back at once. The document it adds is
// still handled by the outer run, so the closes arrive as N, N2, N3.
TEST_F(Engine, TheGuardHoldsAgainstHandlersThatCallBack) {
    WriteFile(work + "/n.rtf", "x");
    AddDoc("n.rtf", "N", false);
    AddDoc("n.rtf", "N2", false);
    int nested = 0;
    events->onEvent = [&](const std::string& line) {
        // The line must start with OnCloseDoc. nested++ is 0 only the first time, so only the
        // first close re-enters.
        if (line.rfind("OnCloseDoc", 0) != 0 || nested++) return;
        Variant result;
        ctrl->CallMethod("EditList", {Variant::Bool(false), Variant::Bool(false)}, &result);
        EXPECT_EQ(result, Variant::Bool(true)) << "GetNextDoc answers TRUE when re-entered";
        AddDoc("n.rtf", "N3", false);
    };
    EXPECT_EQ(Call("EditList", {Variant::Bool(false), Variant::Bool(false)}), Variant::Bool(false));
    Texts closed;
    for (const std::string& line : events->lines) {
        // The title is the last field, after the final '|'.
        if (line.rfind("OnCloseDoc", 0) == 0) closed.push_back(line.substr(line.rfind('|') + 1));
    }
    EXPECT_EQ(closed, (Texts{"N", "N2", "N3"}));
}

// The word processor lets the document go with no results written. The document keeps its
// contents, and its close carries an empty action.
TEST_F(Engine, SideFilesNeverTouchTheDocument) {
    WriteFile(work + "/notes.doc", "precious");
    ASSERT_EQ(Call("StartWord"), Variant::Bool(true));
    AddDoc("notes.doc", "T", true);
    Call("EditList", {Variant::Bool(false), Variant::Bool(false)});
    timers->Tick();
    word->Release();
    timers->Tick();
    EXPECT_EQ(ReadFile(work + "/notes.doc"), "precious");
    EXPECT_NE(std::find(events->lines.begin(), events->lines.end(), "OnCloseDoc|notes.doc|K-notes.doc|EDIT|||||||T"),
              events->lines.end());
}

}  // namespace
}  // namespace nimbrex
