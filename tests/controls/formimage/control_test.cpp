/*
 * Drives the form-image control through its dispatch surface (GetProperty, PutProperty, CallMethod
 * and Invoke) and checks the settings, events, canvas pixels and registry values that follow.
 * ControlTest builds each control with an EventCounter advised on its events, next to a
 * QuestionRecorder that scripts the answers to message, input, colour and save dialogs and keeps
 * what was shown. Marker positions are twips at 15 per canvas pixel, so 300,150 lands on pixel
 * (20, 10). SafetyTest switches the module's two safety flags and restores them afterwards, and
 * the last tests call the registry object through dispatch and compare the embedded type library's
 * constants with the code's.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <memory>

#include "controls/formimage/logic/twips.h"
#include "controls/formimage/plenvo_ctrl.h"
#include "controls/formimage/plenvo_module.h"
#include "controls/formimage/registry_object.h"
#include "platform/com/connection_point.h"
#include "platform/com/container_loop.h"
#include "platform/com/member_table.h"
#include "platform/com/object_safety.h"
#include "platform/com/site.h"
#include "platform/com/type_library.h"
#include "platform/helpers/base64.h"
#include "platform/helpers/paths.h"
#include "platform/winapi/prompts.h"
#include "platform/winapi/registry.h"
#include "plenvo_test_support.h"
#include "support/http_server.h"
#include "support/server_process.h"
#include "support/test_env.h"

// The type library as raw bytes and its length, handed to EmbeddedTypeLibrary in the constants
// test.
extern const char kPlenvoTypeLibrary[];
extern const std::size_t kPlenvoTypeLibrarySize;

namespace plenvo {
namespace {

using orvo::com::DispId;
using orvo::com::kOk;
using orvo::com::Variant;
using orvo::reg::Hive;

// Event sink that keeps every event id in arrival order, dropping names and arguments, so a test
// can count how often one event was raised.
class EventCounter : public orvo::com::EventSink {
public:
    void OnEvent(DispId id, const std::string&, std::vector<Variant>&) override { ids.push_back(id); }
    int Count(DispId id) const { return static_cast<int>(std::count(ids.begin(), ids.end(), id)); }
    std::vector<DispId> ids;
};

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override { orvo::test::ResetTestEnvironment(); }
    std::shared_ptr<PlenvoCtrl> Make() {
        auto control = std::make_shared<PlenvoCtrl>();
        uint32_t cookie = 0;
        // Advising the shared counter on each new control makes every event it raises countable
        // through events; the cookie is needed only for the call.
        control->Events().Advise(events, &cookie);
        return control;
    }
    // Fails the test, naming the property, when the get does not answer kOk, yet still hands back
    // the Variant as it stands.
    Variant Get(PlenvoCtrl& c, const char* name) {
        Variant v;
        EXPECT_EQ(c.GetProperty(name, &v), kOk) << name;
        return v;
    }
    // Its fields both queue the answers a dialog will get (answers, inputAnswers, colour,
    // saveFile) and keep what was asked (boxes, inputs, viewed).
    test::QuestionRecorder host;
    std::shared_ptr<EventCounter> events = std::make_shared<EventCounter>();
};

TEST_F(ControlTest, FreshControlHasTheDefaults) {
    auto c = Make();
    EXPECT_EQ(Get(*c, "CurrentShape").i4(), 1);
    EXPECT_EQ(Get(*c, "CurrentSize").i4(), 4);
    EXPECT_EQ(Get(*c, "CircleRadius").i4(), 44);
    EXPECT_EQ(Get(*c, "DELIM1").bstr(), ":");
    EXPECT_EQ(Get(*c, "DELIM2").bstr(), "|");
    EXPECT_EQ(Get(*c, "SizeMultiplier").i2(), 25);
    EXPECT_EQ(Get(*c, "SquareMod").r8(), 1.5);
    EXPECT_EQ(Get(*c, "LineDrawWidth").i2(), 2);
    EXPECT_EQ(Get(*c, "CurrentLabel").bstr(), "AZ");
    EXPECT_EQ(Get(*c, "InkInputMode").i2(), 1);
    EXPECT_TRUE(Get(*c, "CurrentFill").IsTrue());
    EXPECT_FALSE(Get(*c, "EnableLogging").IsTrue());
    EXPECT_EQ(Get(*c, "Version").bstr(), "4.24.1");
    // Without registry values, as in the Nothing case of InitTable, these are the install folder
    // and trace paths the control falls back to.
    EXPECT_EQ(c->InstallPath(), "C:\\Program Files\\Orvo\\Velmora");
    EXPECT_EQ(c->Trace().logFilePath, "C:\\temp\\plenvox.txt");
    EXPECT_EQ(c->DebugImagePrefix(), "C:\\temp\\plenvox");
}

// Every class the module registers must name this library and its version, and every member of
// _Plenvo must resolve by name to the same dispatch id. Equal counts then rule out members served
// beyond the library, and __Plenvo must list exactly as many events as the control raises.
TEST_F(ControlTest, EveryTypeLibraryMemberIsServedUnderItsId) {
    orvo::com::TypeLibrary library;
    ASSERT_EQ(orvo::com::LoadTypeLibrary(PlenvoApp().TypeLibraryResource(), &library), kOk);
    for (const orvo::com::ClassRegistration& registered : PlenvoApp().Classes()) {
        EXPECT_EQ(registered.typeLibId, library.libId) << registered.progId;
        EXPECT_EQ(registered.typeLibVersion, library.VersionKey()) << registered.progId;
    }
    auto c = Make();
    const orvo::com::TypeInterface* control = library.FindInterface("_Plenvo");
    ASSERT_TRUE(control);
    for (const auto& member : control->members) {
        DispId id = 0;
        EXPECT_EQ(c->GetIDsOfNames(member.name, &id), kOk) << member.name;
        EXPECT_EQ(id, member.id) << member.name;
    }
    EXPECT_EQ(c->Members().Entries().size(), control->members.size());
    EXPECT_EQ(c->MemberProblems(), std::vector<std::string>{});
    EXPECT_EQ(RegistryObject().MemberProblems(), std::vector<std::string>{});
    const orvo::com::TypeInterface* source = library.FindInterface("__Plenvo");
    ASSERT_TRUE(source);
    ASSERT_EQ(source->members.size(), c->Events().Events().size());
}

// One registry state: null fields are values left unwritten, while logging and installPath are
// what the constructor should derive from them.
struct InitCase {
    const char* name;
    const char* logFile;  // nullptr: missing
    const char* userPath;
    const char* machinePath;
    bool logging;
    const char* installPath;
};

class InitTable : public ::testing::TestWithParam<InitCase> {
protected:
    void SetUp() override { orvo::test::ResetTestEnvironment(); }
};

// Only non-null fields are written, then a fresh control reads the registry in its constructor.
TEST_P(InitTable, ReadsTheRegistry) {
    const InitCase& c = GetParam();
    const char* key = "Software\\Orvo\\Velmora";
    if (c.logFile) orvo::reg::SetString(Hive::CurrentUser, key, "LogFile", c.logFile);
    if (c.userPath) orvo::reg::SetString(Hive::CurrentUser, key, "Path", c.userPath);
    if (c.machinePath) orvo::reg::SetString(Hive::LocalMachine, key, "Path", c.machinePath);
    PlenvoCtrl control;
    EXPECT_EQ(control.Trace().enabled, c.logging);
    // The log path never follows the LogFile value: in LogFileIsASwitchOnly the value
    // D:\elsewhere.txt only turns tracing on, and an empty value leaves it off.
    EXPECT_EQ(control.Trace().logFilePath, "C:\\temp\\plenvox.txt");
    EXPECT_EQ(control.InstallPath(), c.installPath);
}

// The current user's Path wins over the machine's unless it is empty; with neither, the built-in
// install folder is used.
INSTANTIATE_TEST_SUITE_P(
    States, InitTable,
    ::testing::Values(InitCase{"Nothing", nullptr, nullptr, nullptr, false, "C:\\Program Files\\Orvo\\Velmora"},
                      InitCase{"LogFileIsASwitchOnly", "D:\\elsewhere.txt", nullptr, nullptr, true,
                               "C:\\Program Files\\Orvo\\Velmora"},
                      InitCase{"EmptyLogFile", "", nullptr, nullptr, false, "C:\\Program Files\\Orvo\\Velmora"},
                      InitCase{"UserPathFirst", nullptr, "D:\\User", "D:\\Machine", false, "D:\\User"},
                      InitCase{"MachinePath", nullptr, nullptr, "D:\\Machine", false, "D:\\Machine"},
                      InitCase{"EmptyUserPath", nullptr, "", "D:\\Machine", false, "D:\\Machine"}),
    [](const ::testing::TestParamInfo<InitCase>& info) { return std::string(info.param.name); });

TEST_F(ControlTest, InitResetsTheMarkerSettingsButNotTheCanvas) {
    auto c = Make();
    c->PutProperty("CurrentShape", Variant::I4(2));
    c->CallMethod("SetMarkers", {Variant::BStr("1500,1500:-1,-1:4:1:0:True:|")});
    c->PutProperty("DELIM1", Variant::BStr(";"));
    // Init must undo the shape, delimiter and marker changes made just above.
    c->CallMethod("Init", {});
    EXPECT_EQ(Get(*c, "CurrentShape").i4(), 1);
    EXPECT_EQ(Get(*c, "DELIM1").bstr(), ":");
    EXPECT_EQ(Get(*c, "MarkerString").bstr(), "");
    // The marker drawn before Init is now part of the clean page.
    c->CallMethod("ClearMarkers", {});
    // 1500 twips over 15 is pixel 100, so (95, 100) falls inside the marker drawn in colour 0, and
    // that pixel still reads 0 after ClearMarkers.
    EXPECT_EQ(c->Canvas().Image().Pixel(100 - 5, 100), 0u);
}

// One DisplayMessage call: withStyle false and a null title pass those arguments as missing;
// caption, buttons and icon are what the recorded box must show.
struct MessageCase {
    int16_t style;
    bool withStyle;
    const char* title;
    const char* caption;
    orvo::msgbox::Buttons buttons;
    orvo::msgbox::Icon icon;
};

TEST_F(ControlTest, DisplayMessageStylesAndCaptions) {
    using B = orvo::msgbox::Buttons;
    using I = orvo::msgbox::Icon;
    // Styles are sums: the low value picks the buttons (0 Ok, 1 OkCancel, 2 AbortRetryIgnore, 3
    // YesNoCancel, 4 YesNo, 5 RetryCancel) and 16, 32, 48, 64 add the Error, Question, Warning and
    // Information icons, so 36 is 4 + 32, YesNo with a question. An empty or missing title falls
    // back to the caption Plenvo, and -5 gives a plain Ok box.
    const MessageCase cases[] = {
        {-5, true, "", "Plenvo", B::Ok, I::None},          {0, false, nullptr, "Plenvo", B::Ok, I::None},
        {4, true, "Ask", "Ask", B::YesNo, I::None},         {36, true, "Q", "Q", B::YesNo, I::Question},
        {1 + 48, true, "W", "W", B::OkCancel, I::Warning}, {64, true, "", "Plenvo", B::Ok, I::Information},
        {16, true, "E", "E", B::Ok, I::Error},             {2, true, "A", "A", B::AbortRetryIgnore, I::None},
        {2 + 48, true, "", "Plenvo", B::AbortRetryIgnore, I::Warning},
        {3, true, "C", "C", B::YesNoCancel, I::None},       {5, true, "R", "R", B::RetryCancel, I::None},
    };
    auto c = Make();
    for (const MessageCase& m : cases) {
        std::vector<Variant> args = {Variant::BStr("text")};
        args.push_back(m.withStyle ? Variant::I2(m.style) : Variant::Missing());
        args.push_back(m.title ? Variant::BStr(m.title) : Variant::Missing());
        ASSERT_EQ(c->CallMethod("DisplayMessage", args), kOk);
        ASSERT_FALSE(host.boxes.empty());
        EXPECT_EQ(host.boxes.back().caption, m.caption) << m.style;
        EXPECT_EQ(host.boxes.back().text, "text");
        EXPECT_EQ(host.boxes.back().buttons, m.buttons) << m.style;
        EXPECT_EQ(host.boxes.back().icon, m.icon) << m.style;
    }
}

TEST_F(ControlTest, CanvasMenuEntriesChangeTheSettings) {
    struct Case {
        const char* path;
        const char* property;
        Variant expected;
    };
    const Case cases[] = {
        {"Shape/{none}", "CurrentShape", Variant::I4(0)},     {"Shape/Line", "CurrentShape", Variant::I4(3)},
        {"Size/25", "CurrentSize", Variant::I4(25)},           {"Fill/Outline", "CurrentFill", Variant::Bool(false)},
        {"Label/Auto [1-9]", "CurrentLabel", Variant::BStr("19")}, {"Label/{none}", "CurrentLabel", Variant::BStr("")},
        {"Label/K", "CurrentLabel", Variant::BStr("K")},        {"Label/0", "CurrentLabel", Variant::BStr("0")},
    };
    // Each case gets a fresh control so that one menu choice cannot hide another's effect; Auto
    // [1-9] stores the label 19.
    for (const Case& m : cases) {
        auto c = Make();
        ASSERT_TRUE(c->ChooseMenuPath(false, m.path)) << m.path;
        EXPECT_EQ(Get(*c, m.property), m.expected) << m.path;
    }
    auto c = Make();
    // A path naming a submenu rather than an entry, or a size the menu does not offer, is refused
    // with false.
    EXPECT_FALSE(c->ChooseMenuPath(false, "Shape"));
    EXPECT_FALSE(c->ChooseMenuPath(false, "Size/13"));
    // The Color entry takes the colour the recorder answers in place of a colour dialog.
    host.colour = 0x00FF00;
    ASSERT_TRUE(c->ChooseMenuPath(false, "Color"));
    EXPECT_EQ(Get(*c, "CurrentColor").i4(), 0x00FF00);
    ASSERT_TRUE(c->ChooseMenuPath(false, "Version"));
    EXPECT_EQ(host.boxes.back().caption, "Control Version");
    EXPECT_EQ(host.boxes.back().text, "4.24.1");
    EXPECT_EQ(host.boxes.back().icon, orvo::msgbox::Icon::Information);
    // Clear All must empty a marker list that SetMarkers has just filled.
    c->CallMethod("SetMarkers", {Variant::BStr("1,1:-1,-1:4:1:0:True:AZ|")});
    ASSERT_TRUE(c->ChooseMenuPath(false, "Clear All"));
    EXPECT_EQ(Get(*c, "MarkerString").bstr(), "");
}

TEST_F(ControlTest, SignatureMenuPenWidthAndLogging) {
    auto c = Make();
    // Pen width entries form a group: checking Large unchecks Small, and Large sets the width 3.
    ASSERT_TRUE(c->ChooseMenuPath(true, "Pen Width/Large"));
    EXPECT_EQ(Get(*c, "CurrentPenWidth").i4(), 3);
    EXPECT_TRUE(FindMenuEntry(c->SignatureMenu(), "Pen Width/Large")->checked);
    EXPECT_FALSE(FindMenuEntry(c->SignatureMenu(), "Pen Width/Small")->checked);

    // The queued answer goes to the input box the first Enable Logging raises, whose default text
    // is the current log path.
    host.inputAnswers.push_back(std::string("C:\\temp\\mine.txt"));
    ASSERT_TRUE(c->ChooseMenuPath(true, "Debug Logging/Enable Logging"));
    // Recorded inputs join caption, prompt and default text with a bar.
    EXPECT_EQ(host.inputs.back(), "Log File|Enter logfile:|C:\\temp\\plenvox.txt");
    EXPECT_TRUE(Get(*c, "EnableLogging").IsTrue());
    EXPECT_EQ(c->Trace().logFilePath, "C:\\temp\\mine.txt");
    // The chosen file is written to the LogFile value; choosing the entry again turns tracing off
    // and empties that value.
    EXPECT_EQ(orvo::reg::GetString(Hive::CurrentUser, "Software\\Orvo\\Velmora", "LogFile"), "C:\\temp\\mine.txt");
    EXPECT_TRUE(FindMenuEntry(c->SignatureMenu(), "Debug Logging/Enable Logging")->checked);
    ASSERT_TRUE(c->ChooseMenuPath(true, "Debug Logging/Enable Logging"));
    EXPECT_FALSE(Get(*c, "EnableLogging").IsTrue());
    EXPECT_EQ(orvo::reg::GetString(Hive::CurrentUser, "Software\\Orvo\\Velmora", "LogFile"), "");

    // Cancelling the input box leaves tracing on with no file; the next
    // Init starts with tracing off and the default name.
    host.inputAnswers.push_back(std::nullopt);
    ASSERT_TRUE(c->ChooseMenuPath(true, "Debug Logging/Enable Logging"));
    EXPECT_EQ(c->Trace().logFilePath, "");
    EXPECT_EQ(orvo::reg::GetString(Hive::CurrentUser, "Software\\Orvo\\Velmora", "LogFile"), "");
    c->Init();
    EXPECT_FALSE(c->Trace().enabled);
    EXPECT_EQ(c->Trace().logFilePath, "C:\\temp\\plenvox.txt");

    // View Log hands the recorder the whole trace text, once per choice.
    ASSERT_TRUE(c->ChooseMenuPath(true, "Debug Logging/View Log"));
    ASSERT_EQ(host.viewed.size(), 1u);
    EXPECT_EQ(host.viewed[0], c->Trace().Text());
}

// Without a window of its own the control asks every question through the
// platform's prompt seam: a presenter sees each request whole.
TEST_F(ControlTest, WithoutAWindowQuestionsGoThroughThePromptSeam) {
    // Every request the control makes is captured whole; answers are taken in order, and an empty
    // queue answers as a cancel.
    std::vector<orvo::prompt::Request> asked;
    std::deque<std::optional<std::string>> answers;
    orvo::prompt::SetScriptedAnswers({});
    orvo::prompt::InstallPresenter([&](const orvo::prompt::Request& request) -> std::optional<std::string> {
        asked.push_back(request);
        if (answers.empty()) return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    });
    // Removing the presenter in a destructor keeps it from outliving the test when an ASSERT
    // returns early, since the lambda refers to this test's locals.
    struct Uninstall {
        ~Uninstall() { orvo::prompt::InstallPresenter(nullptr); }
    } uninstall;
    auto c = std::make_shared<PlenvoCtrl>();
    const std::string folder = orvo::test::MakeTempFolder();

    // PSCPDebug shows the command; the answer is ignored.
    answers.push_back("something else");
    // With PSCPDebug on, SendFileToHost shows its command line in an input box before anything
    // else.
    c->PutProperty("PSCPDebug", Variant::Bool(true));
    Variant copied;
    c->CallMethod("SendFileToHost", {Variant::BStr("1234"), Variant::BStr("4022"), Variant::BStr("alpha"),
                                     Variant::BStr("page1.jpg"), Variant::BStr("/tmp/page1.jpg")},
                  &copied);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, orvo::prompt::Kind::Input);
    EXPECT_EQ(asked[0].caption, "Exe String");
    EXPECT_EQ(asked[0].text, "PSCP Debug Enabled");
    // The first argument lands after -cust, the second after -P, the working folder is joined with
    // the fourth, and the third and fifth are joined by a colon.
    EXPECT_EQ(asked[0].defaultText, "\"C:\\Program Files\\Orvo\\Velmora\\pscp.exe\" -2 -P 4022 -batch -cust 1234 \"" +
                                        c->WorkingFolder() + "/page1.jpg\" \"alpha:/tmp/page1.jpg\"");
    EXPECT_FALSE(copied.IsTrue());  // no copy program in this test's install folder

    // The log file's input box, cancelled: tracing on without a file.
    answers.push_back(std::nullopt);
    ASSERT_TRUE(c->ChooseMenuPath(true, "Debug Logging/Enable Logging"));
    EXPECT_EQ(asked.back().caption, "Log File");
    EXPECT_EQ(asked.back().text, "Enter logfile:");
    EXPECT_EQ(asked.back().defaultText, "C:\\temp\\plenvox.txt");
    EXPECT_EQ(c->Trace().logFilePath, "");

    // The colour dialog: a colour as the page's long; anything else keeps the colour.
    for (const auto& [answer, expected] : std::vector<std::pair<std::optional<std::string>, int32_t>>{
             {"255", 255}, {"red", 255}, {"0x00FF00", 0x00FF00}, {"16777216", 0x00FF00}, {std::nullopt, 0x00FF00}}) {
        answers.push_back(answer);
        c->CallMethod("ShowColor", {});
        EXPECT_EQ(Get(*c, "CurrentColor").i4(), expected) << answer.value_or("<cancel>");
    }
    EXPECT_EQ(asked.back().caption, "Color");
    // A colour chooser of the toolkit's presenter, answered by scripts as an input box is.
    EXPECT_EQ(asked.back().kind, orvo::prompt::Kind::Colour);
    // The default text is the current colour in decimal: 0x00FF00 is 65280.
    EXPECT_EQ(asked.back().defaultText, "65280");

    // The file dialog of SaveImageFile.
    answers.push_back(folder + "/asked.jpg");
    ASSERT_EQ(c->CallMethod("SaveImageFile", {}), kOk);
    EXPECT_EQ(asked.back().caption, "Save As");
    EXPECT_EQ(asked.back().form, kSaveAsFormName);
    EXPECT_TRUE(orvo::test::FileExists(folder + "/asked.jpg"));

    // The log viewer, a form with its one text box.
    ASSERT_TRUE(c->ChooseMenuPath(true, "Debug Logging/View Log"));
    EXPECT_EQ(asked.back().kind, orvo::prompt::Kind::Form);
    EXPECT_EQ(asked.back().caption, "Log File Viewer");
    EXPECT_EQ(asked.back().form, kLogViewerFormName);  // a windowed container shows the control's viewer
    // The form's field arrives as txtLogFile= followed by the whole trace text.
    EXPECT_EQ(asked.back().choices, std::vector<std::string>{"txtLogFile=" + c->Trace().Text()});

    // The pad selection dialog, a named form with its option and its model.
    answers.push_back(std::nullopt);
    // A cancelled pad dialog still reports its form's values: the option on and an empty model.
    ASSERT_EQ(c->CallMethod("QuilletSetWexmoorModel", {}), kOk);
    EXPECT_EQ(asked.back().caption, "Wexmoor Device Auto-Detection");
    EXPECT_EQ(asked.back().form, kPadModelFormName);
    EXPECT_EQ(asked.back().choices, (std::vector<std::string>{"optEnable=1", "txtModel="}));
}

TEST_F(ControlTest, DisableTracesAndStopsMarkerClicks) {
    // The trace file lives in the mapped C:\temp, so the folder must exist for Disable's trace
    // line to reach the file.
    ASSERT_TRUE(orvo::paths::MakeFolders(orvo::paths::MapWindowsPath("C:\\temp")));
    auto c = Make();
    c->PutProperty("EnableLogging", Variant::Bool(true));
    ASSERT_EQ(c->CallMethod("Disable", {}), kOk);
    EXPECT_NE(c->Trace().Text().find(" - Disable!!!!!!!!!!!!!!!!\r\n"), std::string::npos);
    EXPECT_NE(orvo::test::ReadFile(orvo::paths::MapWindowsPath("C:\\temp\\plenvox.txt")).find("Disable!!!!"),
              std::string::npos);
    // A click places a marker at the last mouse-move position; while disabled it adds nothing and
    // raises no event, so the one change counted comes from the click after Enable.
    c->CanvasMouseMove(300, 300);
    c->CanvasClick();
    EXPECT_EQ(Get(*c, "MarkerString").bstr(), "");
    EXPECT_TRUE(c->ControlDisabled());
    ASSERT_EQ(c->CallMethod("Enable", {}), kOk);
    c->CanvasMouseMove(300, 300);
    c->CanvasClick();
    EXPECT_EQ(Get(*c, "MarkerString").bstr(), "300,300:-1,-1:4:1:0:True:AZ|");
    EXPECT_EQ(events->Count(kEventMarkerChange), 1);
}

TEST_F(ControlTest, TraceFailureWithoutTheTempFolderReachesThePage) {
    auto c = Make();
    c->PutProperty("EnableLogging", Variant::Bool(true));
    orvo::com::ExceptionInfo error;
    // Without C:\temp the trace write fails and Disable answers kException with code 76 in the
    // error info.
    EXPECT_EQ(c->CallMethod("Disable", {}, nullptr, &error), orvo::com::kException);
    EXPECT_EQ(error.code, 76);
    EXPECT_TRUE(c->ControlDisabled());  // the switch itself still happened
}

TEST_F(ControlTest, SetImageChoosesTheSurface) {
    auto c = Make();
    ASSERT_EQ(c->CallMethod("SetImage", {Variant::I4(5)}), kOk);
    EXPECT_EQ(Get(*c, "CurrentImage").i4(), 5);
    EXPECT_TRUE(c->PictureVisible());
    EXPECT_FALSE(c->Signature().Capture().PadShown());
    EXPECT_FALSE(c->Signature().Capture().IconsShown());
    // 999 selects the signature ink surface and hides the picture, while numbers such as 5 show
    // the picture with pad and icons hidden.
    ASSERT_EQ(c->PutProperty("CurrentImage", Variant::I4(999)), kOk);
    EXPECT_EQ(Get(*c, "CurrentImage").i4(), 999);
    EXPECT_EQ(Get(*c, "InkInputMode").i2(), 1);
    EXPECT_TRUE(c->Signature().Ink().Visible());
    EXPECT_FALSE(c->PictureVisible());
    c->CallMethod("SetImage", {Variant::I4(1)});
    EXPECT_TRUE(c->Signature().Ink().Visible());  // only the signature request changes the ink surface
}

TEST_F(ControlTest, PictureFromUrlStartsAReadOnlyInAPage) {
    auto c = Make();
    // The page's container: its user mode, its size and its notifications.
    orvo::com::RecordingSite site;
    // The recording site plays the page's container: it supplies the user-mode ambient and logs
    // change notices and size requests as lines.
    site.Attach(c, orvo::com::Rect{0, 0, 10, 10});
    auto has = [&site](const std::string& line) {
        return std::find(site.Lines().begin(), site.Lines().end(), line) != site.Lines().end();
    };
    std::vector<std::string> reads;
    // Reads go to this starter instead of being fetched, so each started read shows up as its name
    // and then its URL.
    c->SetReadStarter([&](const std::string& url, const std::string& name) { reads.push_back(name + " " + url); });
    // An empty URL starts no read but still notifies the container of the property change.
    ASSERT_EQ(c->PutProperty("PictureFromURL", Variant::BStr("")), kOk);
    EXPECT_TRUE(reads.empty());
    EXPECT_TRUE(has("changed PictureFromURL"));
    // In design mode, user mode false, the URL is kept for the property yet no read starts.
    site.SetAmbient(orvo::com::kAmbientUserMode, Variant::Bool(false));
    c->PutProperty("PictureFromURL", Variant::BStr("http://127.0.0.1/x.jpg"));
    EXPECT_TRUE(reads.empty());
    EXPECT_EQ(Get(*c, "PictureFromURL").bstr(), "http://127.0.0.1/x.jpg");
    site.SetAmbient(orvo::com::kAmbientUserMode, Variant::Bool(true));
    c->PutProperty("PictureFromURL", Variant::BStr("page.jpg"));
    ASSERT_EQ(reads, std::vector<std::string>{"PictureFromURL page.jpg"});
    EXPECT_TRUE(c->PictureLoading());
    // Only a completion named PictureFromURL ends the wait; other names leave it pending.
    c->OnReadComplete("Other", Picture(10, 10));
    EXPECT_TRUE(c->PictureLoading());
    c->OnReadComplete("PictureFromURL", std::nullopt);  // a failed read ends the wait too
    EXPECT_FALSE(c->PictureLoading());
    c->CallMethod("SetMarkers", {Variant::BStr("1,1:-1,-1:4:1:0:True:AZ|")});
    // A 40 x 30 picture makes the control 40 * 15 = 600 twips wide and asks the site for 40 by 30.
    c->OnReadComplete("PictureFromURL", Picture(40, 30, 0x00FF00));
    EXPECT_EQ(Get(*c, "MarkerString").bstr(), "");  // a new page clears the markers
    EXPECT_EQ(c->WidthTwips(), 600);
    EXPECT_TRUE(has("size 40 30"));
    site.Detach();
}

// A read that fails still completes: the markers go first (and the page
// hears of it), the old page stays, clean.
TEST_F(ControlTest, AFailedPageReadClearsTheMarkersAndKeepsThePage) {
    const std::string folder = orvo::test::MakeTempFolder();
    auto c = Make();
    c->OnReadComplete("PictureFromURL", Picture(40, 30, 0x00FF00));
    // A marker at 300,150 twips covers pixel (20, 10) and draws 0xFF0000 for colour 255, which
    // keeps red in its low byte.
    ASSERT_EQ(c->CallMethod("SetMarkers", {Variant::BStr("300,150:-1,-1:1:2:255:True:|")}), kOk);
    ASSERT_EQ(c->Canvas().Image().Pixel(20, 10), 0xFF0000u);
    const int changesBefore = events->Count(kEventMarkerChange);
    ASSERT_EQ(c->PutProperty("PictureFromURL", Variant::BStr(folder + "/missing.png")), kOk);
    // The read completes through the container loop, which must be pumped until the wait ends; the
    // failed read then brings back the green page pixel and the 600 twip width.
    ASSERT_TRUE(orvo::com::ContainerLoop().WaitFor([&] { return !c->PictureLoading(); }, 60000));
    EXPECT_EQ(Get(*c, "MarkerString").bstr(), "");
    EXPECT_EQ(events->Count(kEventMarkerChange), changesBefore + 1);
    EXPECT_EQ(c->Canvas().Image().Pixel(20, 10), 0x00FF00u);
    EXPECT_EQ(c->WidthTwips(), 600);
}

// Pages come through the container's data path: files, file: URLs and http
// on loopback; every read completes and ends the wait, failed ones too.
TEST_F(ControlTest, PagesLoadThroughTheContainersDataPath) {
    const std::string folder = orvo::test::MakeTempFolder();
    ASSERT_EQ(orvo::test::RunProgram({"convert", "-size", "40x20", "xc:blue", folder + "/p.png"}), 0);
    ASSERT_EQ(orvo::test::RunProgram({"convert", "-size", "80x60", "xc:red", folder + "/big.png"}), 0);
    const std::string png = orvo::test::ReadFile(folder + "/p.png");
    orvo::test::LoopbackHttpServer server;
    // Route takes the status, the body, the value that makes slow.png slow, and the flag that
    // makes cut.png close halfway.
    server.Route("/p.png", {200, png, 0, false});
    server.Route("/cut.png", {200, png, 0, true});
    server.Route("/text", {200, "not an image", 0, false});
    server.Route("/gone.png", {410, png, 0, false});
    // A free port with nothing listening, so the connection is refused.
    const int closedPort = orvo::test::FreeLoopbackPort();

    struct Case {
        std::string url;
        bool loads;
    };
    const Case cases[] = {
        {folder + "/p.png", true},
        {"file://" + folder + "/p.png", true},
        {server.Url("/p.png"), true},
        {server.Url("/missing.png"), false},  // 404
        {server.Url("/gone.png"), false},     // an error status with an image body
        {server.Url("/cut.png"), false},      // the server closes halfway through
        {server.Url("/text"), false},
        {"http://127.0.0.1:" + std::to_string(closedPort) + "/p.png", false},
        {"ftp://127.0.0.1/p.png", false},
    };
    for (const Case& c : cases) {
        auto control = Make();
        ASSERT_EQ(control->PutProperty("PictureFromURL", Variant::BStr(c.url)), kOk);
        EXPECT_TRUE(control->PictureLoading()) << c.url;
        ASSERT_TRUE(orvo::com::ContainerLoop().WaitFor([&] { return !control->PictureLoading(); }, 60000)) << c.url;
        // A 40-pixel page gives 600 twips; a failed read leaves the default canvas, kDefaultWidth
        // pixels times 15.
        if (c.loads) {
            EXPECT_EQ(control->WidthTwips(), 600) << c.url;
            EXPECT_EQ(control->Canvas().Image().Pixel(5, 5), 0x0000FFu) << c.url;
        } else {
            EXPECT_EQ(control->WidthTwips(), PageCanvas::kDefaultWidth * 15) << c.url;
        }
    }

    // Markers set right after the property wait for the page and land on it.
    auto c = Make();
    c->PutProperty("PictureFromURL", Variant::BStr(server.Url("/p.png")));
    // SetMarkers waits for the pending page, so the width is already 600 and the marker draws red
    // at (20, 10) on it.
    ASSERT_EQ(c->CallMethod("SetMarkers", {Variant::BStr("300,150:-1,-1:1:2:255:True:|")}), kOk);
    EXPECT_EQ(c->WidthTwips(), 600);
    EXPECT_EQ(Get(*c, "MarkerString").bstr(), "300,150:-1,-1:1:2:255:True:|");
    EXPECT_EQ(c->Canvas().Image().Pixel(20, 10), 0xFF0000u);

    // A slow first page that ends after a second one is dropped.
    server.Route("/slow.png", {200, orvo::test::ReadFile(folder + "/big.png"), 300, false});
    const int before = server.Served();
    c->PutProperty("PictureFromURL", Variant::BStr(server.Url("/slow.png")));
    c->PutProperty("PictureFromURL", Variant::BStr(server.Url("/p.png")));
    ASSERT_TRUE(orvo::com::ContainerLoop().WaitFor([&] { return server.Served() == before + 2; }, 60000));
    // Served rising by two means both requests were answered; this wait never succeeds and only
    // pumps the loop for 300 ms, so a late completion of slow.png would be handled before the
    // checks.
    orvo::com::ContainerLoop().WaitFor([] { return false; }, 300);
    EXPECT_FALSE(c->PictureLoading());
    EXPECT_EQ(c->WidthTwips(), 600);
}

// A picture whose header promises more pixels than a picture may have: a
// page file is refused with the invalid-picture error naming its size, a
// signature ends in the error ending (cleared, no error to the page).
TEST_F(ControlTest, PicturesBeyondThePixelCapAreRefused) {
    const std::string folder = orvo::test::MakeTempFolder();
    // Writes a 32-bit value as four little-endian bytes, the byte order of a BMP header.
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    // 123 bytes that claim 20000 x 15000 pixels of 24 bits.
    std::string bmp = "BM" + le32(123) + le32(0) + le32(54) + le32(40) + le32(20000) + le32(15000) +
                      std::string("\x01\x00\x18\x00", 4) + le32(0) + le32(0) + le32(2835) + le32(2835) + le32(0) +
                      le32(0) + std::string(69, '\0');
    ASSERT_EQ(bmp.size(), 123u);
    orvo::test::WriteFile(folder + "/huge.bmp", bmp);
    auto c = Make();
    orvo::com::ExceptionInfo error;
    // The load is refused from the header's size alone with code 481, whose description names the
    // pixel size, and the canvas keeps its default width.
    EXPECT_NE(c->CallMethod("LoadImageFile", {Variant::BStr(folder + "/huge.bmp")}, nullptr, &error), kOk);
    EXPECT_EQ(error.code, 481);
    EXPECT_NE(error.description.find("20000 x 15000 pixels"), std::string::npos) << error.description;
    EXPECT_EQ(c->WidthTwips(), PageCanvas::kDefaultWidth * 15);

    c->PutProperty("EnableLogging", Variant::Bool(true));
    // As a Base64Signature text the same bytes fail inside SetSignature: the call still answers
    // kOk, the trace records the error and a ClearSignature, and one signature change is raised.
    ASSERT_EQ(c->CallMethod("SetSignature", {Variant::BStr("Base64Signature:" + orvo::base64::Encode(bmp))}), kOk);
    EXPECT_NE(c->Trace().Text().find("  >>SetSignature Error: 481 Invalid picture: 20000 x 15000 pixels"),
              std::string::npos)
        << c->Trace().Text();
    EXPECT_NE(c->Trace().Text().find("ClearSignature"), std::string::npos);
    EXPECT_EQ(events->Count(kEventSignatureChange), 1);
}

TEST_F(ControlTest, SavesTheCanvasWithMarkersAsAnUprightJpeg) {
    const std::string folder = orvo::test::MakeTempFolder();
    ASSERT_EQ(orvo::test::RunProgram({"convert", "-size", "200x100", "xc:white", folder + "/page.png"}), 0);
    auto c = Make();
    ASSERT_EQ(c->CallMethod("LoadImageFile", {Variant::BStr(folder + "/page.png")}), kOk);
    // 200 pixels times 15 is 3000 twips.
    EXPECT_EQ(c->WidthTwips(), 3000);
    // Colour 255 at 300,300 twips lands red at (20, 20); 16711680, 0xFF0000 with blue in its top
    // byte, lands blue at (180, 80).
    c->CallMethod("SetMarkers", {Variant::BStr("300,300:-1,-1:4:2:255:True:|2700,1200:-1,-1:4:1:16711680:True:|")});
    ASSERT_EQ(c->CallMethod("SaveImageFile", {Variant::BStr(folder + "/out.jpg")}), kOk);
    std::string ppm;
    ASSERT_EQ(orvo::test::RunProgram({"djpeg", "-pnm", folder + "/out.jpg"}, &ppm), 0);
    // djpeg writes a binary PPM whose header P6\n200 100\n255\n is 15 bytes, hence the offset
    // below; the size shows the saved image kept the page's 200 by 100.
    ASSERT_EQ(ppm.rfind("P6\n200 100\n255\n", 0), 0u) << ppm.substr(0, 20);
    auto at = [&](int x, int y) {
        // Three bytes per pixel in rows of 200: pixel (20, 20) starts at 15 + (20 * 200 + 20) * 3
        // = 12075.
        size_t i = 15 + (static_cast<size_t>(y) * 200 + x) * 3;
        return std::array<int, 3>{uint8_t(ppm[i]), uint8_t(ppm[i + 1]), uint8_t(ppm[i + 2])};
    };
    auto red = at(20, 20), blue = at(180, 80), white = at(100, 50);
    // Bounds are loose because JPEG compression shifts colours.
    EXPECT_GT(red[0], 200);
    EXPECT_LT(red[2], 60);
    EXPECT_GT(blue[2], 200);
    EXPECT_LT(blue[0], 60);
    EXPECT_GT(white[1], 230);

    host.saveFile = std::nullopt;  // a cancelled dialog leaves no usable name
    orvo::com::ExceptionInfo error;
    // With no name from the dialog the save fails as code 26001 with its JPG error text.
    EXPECT_EQ(c->CallMethod("SaveImageFile", {Variant::Missing()}, nullptr, &error), orvo::com::kException);
    EXPECT_EQ(error.code, 26001);
    EXPECT_EQ(error.description, "Failed to save to JPG -10");
    // A file that does not exist answers code 53.
    EXPECT_EQ(c->CallMethod("LoadImageFile", {Variant::BStr(folder + "/none.png")}, nullptr, &error),
              orvo::com::kException);
    EXPECT_EQ(error.code, 53);
}

TEST_F(ControlTest, DoubleClickOnTheCanvasAsksToClear) {
    auto c = Make();
    host.answers.push_back(orvo::msgbox::Answer::Yes);
    c->CanvasMouseMove(200, 200);
    c->CanvasClick();
    // The click adds a marker and the double click asks through the CLEAR box; the queued Yes
    // clears it, so two marker change events follow.
    c->CanvasDoubleClick();
    c->CanvasMouseUp();
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].caption, "CLEAR");
    EXPECT_EQ(host.boxes[0].text, "Are you sure you wish to clear the marks?");
    EXPECT_EQ(Get(*c, "MarkerString").bstr(), "");
    EXPECT_EQ(events->Count(kEventMarkerChange), 2);
}

class SafetyTest : public ::testing::Test {
protected:
    // The safety flags are module-wide, so they go back to true after each test instead of
    // carrying into the next.
    void TearDown() override {
        SafeForScripting() = true;
        SafeForInitialising() = true;
    }
    // Sets both flags before handing out the control's safety object, whose answers follow them.
    orvo::com::ObjectSafety* Answers(bool scripting, bool initialising) {
        SafeForScripting() = scripting;
        SafeForInitialising() = initialising;
        return control.Safety();
    }
    PlenvoCtrl control;
};

// Interface ids as strings for the safety calls; kUnknown is one the control answers kNoInterface
// for.
const char kDispatch[] = "{00020400-0000-0000-C000-000000000046}";
const char kPersistStream[] = "{00000109-0000-0000-c000-000000000046}";
const char kPersistStorage[] = "{0000010A-0000-0000-C000-000000000046}";
const char kPersistBag[] = "{37D84F60-42CB-11CE-8135-00AA004BB851}";
const char kUnknown[] = "{00000000-0000-0000-C000-000000000046}";

// One GetInterfaceSafetyOptions call: the flags to set, the expected result and the enabled
// options, where 99 means left as it was.
struct GetCase {
    const char* iid;
    bool scripting;
    bool initialising;
    int32_t result;
    uint32_t enabled;
};

TEST_F(SafetyTest, GetAnswersPerInterfaceAndFlag) {
    const GetCase cases[] = {
        {kDispatch, true, true, orvo::com::kOk, 1},        {kDispatch, false, true, orvo::com::kOk, 0},
        {kPersistStream, true, true, orvo::com::kOk, 2},   {kPersistStorage, true, true, orvo::com::kOk, 2},
        {kPersistBag, true, false, orvo::com::kOk, 0},     {kUnknown, true, true, orvo::com::kNoInterface, 99},
        {"", true, true, orvo::com::kOk, 99},
    };
    for (const GetCase& c : cases) {
        uint32_t supported = 0, enabled = 99;
        // An empty iid is passed as a null id, which answers kOk without touching enabled;
        // supported is 3 in every case, while enabled is 1 for dispatch when the scripting flag is
        // on, 2 for the persistence ids when the initialising flag is on, and 0 when that flag is
        // off.
        EXPECT_EQ(Answers(c.scripting, c.initialising)->GetInterfaceSafetyOptions(*c.iid ? c.iid : nullptr, &supported, &enabled), c.result)
            << c.iid;
        EXPECT_EQ(supported, 3u);
        EXPECT_EQ(enabled, c.enabled) << c.iid;
    }
}

// One SetInterfaceSafetyOptions call, with both flags set to flags.
struct SetCase {
    const char* iid;
    uint32_t mask;
    uint32_t enabled;
    bool flags;
    int32_t result;
};

TEST_F(SafetyTest, SetSucceedsOnlyForTheMatchingOption) {
    // Only the interface's own option succeeds: 1 for dispatch, 2 for the property bag, each with
    // a mask covering it and the flag on; a different or extra enabled bit, or the flag off,
    // fails.
    const SetCase cases[] = {
        {kDispatch, 3, 1, true, orvo::com::kOk},       {kDispatch, 1, 0, true, orvo::com::kFail},
        {kDispatch, 3, 3, true, orvo::com::kFail},     {kDispatch, 1, 1, false, orvo::com::kFail},
        {kPersistBag, 2, 2, true, orvo::com::kOk},     {kPersistStream, 3, 1, true, orvo::com::kFail},
        {kUnknown, 1, 1, true, orvo::com::kNoInterface},
    };
    for (const SetCase& c : cases) {
        EXPECT_EQ(Answers(c.flags, c.flags)->SetInterfaceSafetyOptions(c.iid, c.mask, c.enabled), c.result)
            << c.iid << " " << c.mask << " " << c.enabled;
    }
}

TEST(PlenvoModule, ServingObjectsMakesThemSafe) {
    // PlenvoApp sets up the module first; a control made afterwards reports the dispatch option as
    // enabled (1).
    PlenvoApp();
    uint32_t supported = 0, enabled = 0;
    PlenvoCtrl control;
    EXPECT_EQ(control.Safety()->GetInterfaceSafetyOptions(orvo::com::kIidDispatch, &supported, &enabled), kOk);
    EXPECT_EQ(enabled, 1u);
}

}  // namespace
}  // namespace plenvo

namespace plenvo {
namespace {

TEST(RegistryObjectCalls, ArraysAndReferencesThroughDispatch) {
    orvo::test::ResetTestEnvironment();
    RegistryObject reg;
    // Each put sets one part of the address (hive, key path, value name, type), then Value writes
    // the bytes there.
    ASSERT_EQ(reg.PutProperty("ClassKey", Variant::I4(static_cast<int32_t>(kHkeyCurrentUser))), kOk);
    ASSERT_EQ(reg.PutProperty("SectionKey", Variant::BStr("Software\\Orvo\\Arrays")), kOk);
    ASSERT_EQ(reg.PutProperty("ValueKey", Variant::BStr("bin")), kOk);
    ASSERT_EQ(reg.PutProperty("ValueType", Variant::I4(kRegBinary)), kOk);
    // The embedded zero byte must survive, so the stored value is compared as a four-byte string.
    ASSERT_EQ(reg.PutProperty("Value", Variant::Array(orvo::com::SafeArray::Bytes(std::string("\1\2\0\3", 4)))), kOk);
    auto stored = orvo::reg::GetValue(Hive::CurrentUser, "Software\\Orvo\\Arrays", "bin");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->data, std::string("\1\2\0\3", 4));
    Variant read;
    ASSERT_EQ(reg.GetProperty("Value", &read), kOk);
    ASSERT_TRUE(read.array());
    EXPECT_EQ(read.array()->bytes(), std::string("\1\2\0\3\0", 5));  // one byte more than the value

    orvo::reg::CreateKey(Hive::CurrentUser, "Software\\Orvo\\Arrays\\Sub");
    // As a page's script declares them: a string array and a long.
    Variant names = Variant::Array(orvo::com::SafeArray::Strings({}));
    Variant count = Variant::I4(0);
    Variant result;
    ASSERT_EQ(reg.CallMethod("EnumerateValues", {Variant::ByRef(&names), Variant::ByRef(&count)}, &result),
              kOk);
    EXPECT_TRUE(result.IsTrue());
    EXPECT_EQ(count.i4(), 1);
    ASSERT_TRUE(names.array());
    EXPECT_EQ(names.array()->lowerBound(), 1);
    EXPECT_EQ(names.array()->ToStrings(), std::vector<std::string>{"bin"});
    // Sections list the subkey created above.
    ASSERT_EQ(reg.CallMethod("EnumerateSections", {Variant::ByRef(&names), Variant::ByRef(&count)}, &result),
              kOk);
    EXPECT_EQ(names.array()->ToStrings(), std::vector<std::string>{"Sub"});

    Variant items = Variant::Array(orvo::com::SafeArray::Variants({Variant::BStr("a"), Variant::BStr("b")}));
    orvo::com::ExceptionInfo error;
    // This method is refused with error 26001 under the source Plenvo.cRegistry.
    EXPECT_EQ(reg.CallMethod("CreateAdditionalEXEAssociations", {Variant::BStr("X"), Variant::ByRef(&items)},
                             nullptr, &error),
              orvo::com::kException);
    EXPECT_EQ(error.code, 26001);
    EXPECT_EQ(error.source, "Plenvo.cRegistry");
}

// ValueEx addresses the value by its arguments (the new value last on a put)
// and leaves them behind as the members.
TEST(RegistryObjectCalls, ValueExSetsTheAddressThenReadsOrWrites) {
    orvo::test::ResetTestEnvironment();
    RegistryObject reg;
    // Looks up valueex in lower case, which must resolve to 0x68030001, then invokes it as a get
    // or a put with the given arguments.
    auto invoke = [&reg](unsigned kind, std::vector<Variant> args, Variant* result = nullptr) {
        orvo::com::DispId id = 0;
        EXPECT_EQ(reg.GetIDsOfNames("valueex", &id), kOk);
        EXPECT_EQ(id, 0x68030001);
        return reg.Invoke(id, kind, args, result, nullptr);
    };
    const Variant hkcu = Variant::I4(static_cast<int32_t>(kHkeyCurrentUser));
    Variant fallback = Variant::BStr("x");
    Variant read;
    // A get passes hive, key path, value name, type and a by-reference default.
    ASSERT_EQ(invoke(orvo::com::kInvokePropertyGet,
                     {hkcu, Variant::BStr("Software\\Orvo\\Ex"), Variant::BStr("missing"), Variant::I4(kRegSz),
                      Variant::ByRef(&fallback)},
                     &read),
              kOk);
    EXPECT_EQ(read.bstr(), "x");  // a missing value answers the default
    EXPECT_EQ(reg.Registry().sectionKey, "Software\\Orvo\\Ex");

    ASSERT_EQ(invoke(orvo::com::kInvokePropertyPut,
                     {hkcu, Variant::BStr("Software\\Orvo\\Ex"), Variant::BStr("temp"), Variant::I4(kRegSz),
                      Variant::ByRef(&fallback), Variant::BStr("%TEMP%\\a")}),
              kOk);
    auto stored = orvo::reg::GetValue(Hive::CurrentUser, "Software\\Orvo\\Ex", "temp");
    ASSERT_TRUE(stored);
    // A REG_SZ put of text holding %TEMP% is stored as an expanding string.
    EXPECT_EQ(stored->type, orvo::reg::ValueType::ExpandString);
    EXPECT_EQ(reg.Registry().valueKey, "temp");

    ASSERT_EQ(invoke(orvo::com::kInvokePropertyPut,
                     {hkcu, Variant::BStr("Software\\Orvo\\Ex"), Variant::BStr("n"), Variant::I4(kRegDwordBigEndian),
                      Variant::ByRef(&fallback), Variant::I4(5)}),
              kOk);
    // The big-endian dword 5 reads back as 5 even though the read asks for REG_SZ.
    ASSERT_EQ(invoke(orvo::com::kInvokePropertyGet,
                     {hkcu, Variant::BStr("Software\\Orvo\\Ex"), Variant::BStr("n"), Variant::I4(kRegSz),
                      Variant::ByRef(&fallback)},
                     &read),
              kOk);
    EXPECT_EQ(read.i4(), 5);
    EXPECT_EQ(reg.Registry().valueType, kRegDword);  // a read takes the type it found

    // The value alone, or the address without the value, is not a put.
    EXPECT_EQ(invoke(orvo::com::kInvokePropertyPut, {Variant::I4(5)}), orvo::com::kBadParamCount);
    EXPECT_EQ(invoke(orvo::com::kInvokePropertyGet, {}), orvo::com::kBadParamCount);
}

// Scripts pass the library's constants; the code must read them as the same
// hive and value type.
TEST(RegistryObjectCalls, TypeLibraryConstantsAreTheCodes) {
    const orvo::com::TypeLibrary* library =
        orvo::com::EmbeddedTypeLibrary({kPlenvoTypeLibrary, kPlenvoTypeLibrarySize});
    ASSERT_NE(library, nullptr);
    const orvo::com::TypeEnum* hives = library->FindEnum("ERegistryClassConstants");
    const orvo::com::TypeEnum* types = library->FindEnum("ERegistryValueTypes");
    ASSERT_TRUE(hives && types);
    // Expected code for each constant name; REG_DWORD and REG_DWORD_LITTLE_ENDIAN share one code.
    const std::map<std::string, int64_t> codes = {
        {"HKEY_CLASSES_ROOT", kHkeyClassesRoot},
        {"HKEY_CURRENT_USER", kHkeyCurrentUser},
        {"HKEY_LOCAL_MACHINE", kHkeyLocalMachine},
        {"HKEY_USERS", kHkeyUsers},
        {"REG_NONE", kRegNone},
        {"REG_SZ", kRegSz},
        {"REG_EXPAND_SZ", kRegExpandSz},
        {"REG_BINARY", kRegBinary},
        {"REG_DWORD", kRegDword},
        {"REG_DWORD_LITTLE_ENDIAN", kRegDword},
        {"REG_DWORD_BIG_ENDIAN", kRegDwordBigEndian},
        {"REG_LINK", kRegLink},
        {"REG_MULTI_SZ", kRegMultiSz},
        {"REG_RESOURCE_LIST", kRegResourceList},
        {"REG_FULL_RESOURCE_DESCRIPTOR", kRegFullResourceDescriptor},
        {"Description", kRegResourceRequirementsList},
        {"REG_RESOURCE_REQUIREMENTS_LIST", kRegResourceRequirementsList}};
    std::set<std::string> seen;
    // Both directions are checked: each library constant must have an entry with an equal value,
    // and each entry must appear in the library.
    for (const orvo::com::TypeEnum* constants : {hives, types}) {
        for (const auto& [name, value] : constants->values) {
            const auto code = codes.find(name);
            ASSERT_NE(code, codes.end()) << name << " has no code";
            EXPECT_EQ(value, static_cast<int32_t>(code->second)) << name;
            seen.insert(name);
        }
    }
    for (const auto& [name, code] : codes) EXPECT_TRUE(seen.count(name)) << name << " is missing from the library";
    // The member with id 0x68030004 must declare the hive enum as its type.
    const orvo::com::TypeMember* classKey = library->FindInterface("_cRegistry")->Find(0x68030004);
    EXPECT_EQ(classKey->enumType, "ERegistryClassConstants");
}

}  // namespace
}  // namespace plenvo
