// comhost's own commands, run as the program: the clock and its timers,
// scripted prompt answers, typed values against an out-of-process object,
// and the placement commands on the recording site (no display).
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/com/class_registration.h"
#include "platform/winapi/registry.h"
#include "support/comhost_script.h"
#include "support/test_env.h"

namespace {

const std::string kControl = std::string(ORVO_LIB_DIR) + "/orvo-test-control.so";
const std::string kServer = std::string(ORVO_BIN_DIR) + "/orvo-test-dispatch-server";

std::vector<std::string> WithControl(std::vector<std::string> lines) {
    lines.insert(lines.begin(), {"register " + kControl, "create OrvoTest.WindowedControl.1"});
    return lines;
}

// Greedy subsequence match: other output may fall between the expected lines, but their order must
// hold, and an expected line that repeats needs as many separate occurrences. On failure it names
// the first expected line never reached and dumps the whole run.
void ExpectInOrder(const orvo::test::ComhostRun& run, const std::vector<std::string>& expected) {
    size_t at = 0;
    for (const std::string& line : run.lines) {
        if (at < expected.size() && line == expected[at]) ++at;
    }
    EXPECT_EQ(at, expected.size()) << "missing from here: " << (at < expected.size() ? expected[at] : "")
                                   << "\n" << run.output;
}

TEST(ComhostCommands, HelpPrintsTheUsage) {
    std::string out;
    EXPECT_EQ(orvo::test::RunProgram({std::string(ORVO_BIN_DIR) + "/comhost", "--help"}, &out), 0);
    // rfind from position 0 only tests whether the output starts with the usage line.
    EXPECT_EQ(out.rfind("usage: comhost [--window] SCRIPT|-\n", 0), 0u) << out;
    EXPECT_NE(out.find("tools/comhost/README.md"), std::string::npos) << out;
}

TEST(ComhostCommands, TheClockMovesOnlyWhenTheScriptAdvancesIt) {
    orvo::test::ResetTestEnvironment();
    // Ticks every 200 ms: "advance 199" reaches no tick, and "advance 401" from 199 crosses 200,
    // 400 and 600. Those events are printed before the advance's own "now 600" line. After
    // StopTicking the clock still moves to 1600, but no fourth tick is printed.
    auto run = orvo::test::RunComhostScript(WithControl({
        "call StartTicking 200",
        "timers",
        "advance 199",
        "advance 401",
        "call StopTicking",
        "timers",
        "advance 1000",
    }));
    EXPECT_EQ(run.status, 0) << run.output;
    ExpectInOrder(run, {"timers 1", "advance 199 now 199", "event Tick I4 1 I4 200", "event Tick I4 2 I4 400",
                        "event Tick I4 3 I4 600", "advance 401 now 600", "timers 0", "advance 1000 now 1600"});
    EXPECT_EQ(run.Count("event Tick I4 4 I4 800"), 0);

    // 200 ms for 25 s: 125 ticks, the last at 25000.
    run = orvo::test::RunComhostScript(WithControl({"quiet Tick", "call StartTicking 200", "advance 24800", "show Tick",
                                                    "advance 200"}));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("event Tick I4 125 I4 25000")) << run.output;
}

TEST(ComhostCommands, PromptsTakeTheScriptsAnswersInOrder) {
    orvo::test::ResetTestEnvironment();
    const std::string log = orvo::test::TestRoot() + "/prompts.log";
    // Set before the run so the comhost child inherits it, and unset right after so later runs do
    // not keep writing to this log.
    setenv("ORVO_PROMPT_LOG", log.c_str(), 1);
    // Two answers for three prompts: the queue is taken in order, and once it is empty the prompt
    // is answered "<cancel>". In both cancel cases Ask returns "Test" rather than the answer text.
    auto run = orvo::test::RunComhostScript(WithControl({
        "answer Ann Lee",
        "answer <cancel>",
        "call Ask \"Name?\"",
        "call Ask \"Again?\"",
        "call Ask \"Unanswered?\"",
    }));
    unsetenv("ORVO_PROMPT_LOG");
    EXPECT_EQ(run.status, 0) << run.output;
    ExpectInOrder(run, {"event Answered BSTR \"Ann Lee\"", "call Ask = BSTR \"Ann Lee\"",
                        "event Answered BSTR \"<cancel>\"", "call Ask = BSTR \"Test\"",
                        "event Answered BSTR \"<cancel>\"", "call Ask = BSTR \"Test\""});
    // Every prompt is recorded with its caption and question.
    const std::string recorded = orvo::test::ReadFile(log);
    // A log entry is tab-separated: kind, caption, question, buttons, icon, then the answer given.
    // The unanswered prompt is logged with "<cancel>".
    EXPECT_NE(recorded.find("input\tTest control\tName?\tOkCancel\tQuestion\tAnn Lee"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("input\tTest control\tUnanswered?\tOkCancel\tQuestion\t<cancel>"), std::string::npos)
        << recorded;
}

TEST(ComhostCommands, TypedValuesCrossToALocalServerAndBack) {
    orvo::test::ResetTestEnvironment();
    // Each argument is TYPE:value and comes back tagged with that type in capitals. "ref:"
    // arguments are printed after the call as "ref N", showing what Bump did: 7 becomes 8, "x"
    // gains "+", and the byte array 01 grows to 0100. Item asks for index 5 of a one-element
    // array.
    const auto run = orvo::test::RunComhostScript({
        "create-local " + kServer,
        "call Echo ui1:200",
        "call Echo i1:-5",
        "call Echo ui2:65535",
        "call Echo ui4:4000000000",
        "call Echo i8:-9000000000",
        "call Echo ui8:18000000000000000000",
        "call Echo r4:0.5",
        "call Echo cy:1.25",
        "call Echo bytes:0a0bff",
        "call Echo strings:\"a\",\"b c\"",
        "call Bump ref:ui2:7",
        "call Bump ref:\"x\"",
        "call Bump ref:bytes:01",
        "call Item strings:\"a\" 5",
        "release",
    });
    EXPECT_EQ(run.status, 0) << run.output;
    // 0x00000000 after create-local is the success status; the Item line shows the failure HRESULT
    // with the exception's code, source and text.
    ExpectInOrder(run, {
        "create-local " + kServer + " 0x00000000",
        "call Echo = UI1 200",
        "call Echo = I1 -5",
        "call Echo = UI2 65535",
        "call Echo = UI4 4000000000",
        "call Echo = I8 -9000000000",
        "call Echo = UI8 18000000000000000000",
        "call Echo = R4 0.5",
        "call Echo = CY 1.25",
        "call Echo = UI1[0..2] 0a0bff",
        "call Echo = BSTR[0..1] {BSTR \"a\", BSTR \"b c\"}",
        "ref 0 = BYREF UI2 8",
        "ref 0 = BYREF BSTR \"x+\"",
        "ref 0 = BYREF UI1[0..1] 0100",
        "call Item 0x80020009 code=9 source=\"Item\" text=\"Subscript out of range\"",
        "release",
    });
}

// A queued menu answer is a path (bare, or written as a text when it has
// spaces) or a command; one the menu lacks dismisses it and says so.
TEST(ComhostCommands, AMenuAnswerTakesAQuotedPathAndNamesOneTheMenuLacks) {
    // Menu items are numbered from 1 over Red, Green and Ask, skipping the "-" separator, so
    // Colour/Green is choice 2. Choice 0 is the dismissed menu.
    struct Case {
        const char* queued;
        std::vector<std::string> printed;  // after the menu's own line
    } cases[] = {
        {"menu Colour/Green", {"site menu choice 2", "event MenuChosen I4 2"}},
        {"menu \"Colour/Green\"", {"site menu choice 2", "event MenuChosen I4 2"}},
        {"menu 1", {"site menu choice 1", "event MenuChosen I4 1"}},
        {"menu Colour/Purple", {"site menu has no item \"Colour/Purple\"", "site menu choice 0"}},
        {"menu \"Colour/Green\" extra", {}},
        {"menu 0", {"site menu choice 0", "event MenuChosen I4 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queued);
        orvo::test::ResetTestEnvironment();
        const auto run = orvo::test::RunComhostScript(WithControl({"place 0 0 200 100", c.queued, "click 5 5 right"}));
        // An empty printed list marks the case whose extra word after the path makes the whole
        // script fail.
        if (c.printed.empty()) {
            EXPECT_EQ(run.status, 1) << run.output;
            EXPECT_TRUE(run.Has("error line 4: usage: menu PATH|COMMAND")) << run.output;
            continue;
        }
        EXPECT_EQ(run.status, 0) << run.output;
        std::vector<std::string> expected = {"site menu 5 5 Colour{Red|Green}|-|Ask"};
        expected.insert(expected.end(), c.printed.begin(), c.printed.end());
        ExpectInOrder(run, expected);
        // ExpectInOrder cannot show that a line is absent, so the "has no item" note is counted:
        // zero times, or once for Colour/Purple.
        const auto notes = std::count_if(run.lines.begin(), run.lines.end(), [](const std::string& line) {
            return line.rfind("site menu has no item", 0) == 0;
        });
        EXPECT_EQ(notes, std::count(c.printed.begin(), c.printed.end(), "site menu has no item \"Colour/Purple\""))
            << run.output;
    }
}

TEST(ComhostCommands, PlacedControlsTakeInputAndAnswerMenusOnARecordingSite) {
    orvo::test::ResetTestEnvironment();
    // Fill 65280 is the green chosen from the menu, which later draws as #00ff00. The second
    // right-click finds Green ticked and, with no menu answer queued, is dismissed as choice 0.
    // Choosing Ask raises the prompt that takes "Typed in" and sets Caption. Return adds nothing
    // to Typed, and the click after "extender Enabled false" leaves Clicks at 1.
    const auto run = orvo::test::RunComhostScript(WithControl({
        "place 0 0 200 100",
        "click 12 34",
        "get Clicks",
        "key a",
        "key Return",
        "type \"Hi!\"",
        "get Typed",
        "menu Colour/Green",
        "click 5 5 right",
        "get Fill",
        "click 5 5 right",
        "answer Typed in",
        "menu Ask",
        "click 5 5 right",
        "get Caption",
        "call Grow 150 60",
        "extender Width",
        "extender Left 30",
        "extender Left",
        "get UserMode",
        "ambient usermode false",
        "get UserMode",
        "extender Enabled false",
        "click 1 1",
        "get Clicks",
        "call TakeFocus",
        "draw 20 10",
        "screenshot nowhere.png",
    }));
    EXPECT_EQ(run.status, 0) << run.output;
    ExpectInOrder(run, {
        "event Click I4 12 I4 34",
        "get Clicks = I4 1",
        "event KeyDown I4 65 I4 0",
        "event KeyDown I4 13 I4 0",
        "event KeyDown I4 72 I4 1",
        "get Typed = BSTR \"aHi!\"",
        "site menu 5 5 Colour{Red|Green}|-|Ask",
        "site menu choice 2",
        "event MenuChosen I4 2",
        "site changed Fill",
        "get Fill = I4 65280",
        "site menu 5 5 Colour{Red|Green [x]}|-|Ask",
        "site menu choice 0",
        "event MenuChosen I4 0",
        "site menu choice 3",
        "event Answered BSTR \"Typed in\"",
        "site changed Caption",
        "get Caption = BSTR \"Typed in\"",
        "site size 150 60",
        "extender Width = I4 150",
        "extender Left 0x00000000",
        "extender Left = I4 30",
        "get UserMode = BOOL true",
        "ambient usermode = BOOL false",
        "get UserMode = BOOL false",
        "extender Enabled 0x00000000",
        "get Clicks = I4 1",
        "site focus refused",
        "call TakeFocus = BOOL false",
        "draw fill 0 0 20 10 #00ff00",
        "screenshot nowhere.png failed: no window (run comhost --window)",
    });
}

TEST(ComhostCommands, BadPlacementLinesStopTheScriptWithAReason) {
    orvo::test::ResetTestEnvironment();
    // Each case runs in its own comhost process and must stop with status 1, naming the first bad
    // line.
    struct Case {
        std::vector<std::string> script;
        const char* error;
    } cases[] = {
        {{"click 1 1"}, "error line 1: no placed control"},
        {WithControl({"click 1 1 sideways"}), "error line 3: usage: click X Y [right|middle] [double]"},
        {WithControl({"key NoSuchKey"}), "error line 3: usage: key NAME [shift] [ctrl] [alt]"},
        {WithControl({"key F13"}), "error line 3: usage: key NAME [shift] [ctrl] [alt]"},
        {WithControl({"ambient colourful 1"}), "error line 3: unknown ambient property colourful"},
        {WithControl({"place 0 0 0 10"}), "error line 3: usage: place X Y WIDTH HEIGHT"},
        {WithControl({"type unquoted"}), "error line 3: usage: type \"TEXT\""},
        // A value that does not fit its type.
        {{"create-local " + kServer, "call Echo ui1:300"}, "error line 2: bad value ui1:300"},
    };
    for (const Case& c : cases) {
        const auto run = orvo::test::RunComhostScript(c.script);
        EXPECT_EQ(run.status, 1) << c.error;
        EXPECT_TRUE(run.Has(c.error)) << run.output;
    }
}

TEST(ComhostCommands, ThePropertiesVerbAsksThePromptAndThePagesExchangeReachesTheControl) {
    orvo::test::ResetTestEnvironment();
    // Each Apply or OK exchange changes the caption, so two answers give "applied 2" and an OK
    // close. The second create brings a control whose count starts again. Its single Apply leaves
    // the frame open when the answers run out, so it closes as Cancel at "applied 1", and the
    // later press finds no frame.
    const auto run = orvo::test::RunComhostScript(WithControl({
        "answer Apply",
        "answer OK",
        "verb Properties",
        "get Caption",
        "create OrvoTest.WindowedControl.1",
        "answer Apply",
        "verb Properties",  // the answers end with the frame open: cancelled after one exchange
        "get Caption",
        "press OK",
    }));
    EXPECT_EQ(run.status, 0) << run.output;
    ExpectInOrder(run, {"frame \"Windowed test control Properties\" tabs \"Look\"", "site changed Caption",
                        "site changed Caption", "verb Properties 0x00000000 OK", "get Caption = BSTR \"applied 2\"",
                        "frame \"Windowed test control Properties\" tabs \"Look\"", "site changed Caption",
                        "verb Properties 0x00000000 Cancel", "get Caption = BSTR \"applied 1\"",
                        "press OK failed: no property frame open"});
}

}  // namespace

namespace {

// As a page's container comhost scripts only a control that says it is safe
// for untrusted callers: the test control says nothing, so it is refused
// until its class is registered as safely scriptable. A test's trusted
// container scripts it either way.
TEST(ComhostSafety, AControlNotSafeForScriptingIsRefusedUnlessTrusted) {
    orvo::test::ResetTestEnvironment();
    const std::vector<std::string> script = {"register " + kControl, "create OrvoTest.WindowedControl.1",
                                             "get Clicks"};
    // The two false arguments give the run that refuses the control; the default arguments, used
    // just below, let the same script through.
    const auto refused = orvo::test::RunComhostScript(script, false, false);
    EXPECT_TRUE(refused.Has("create OrvoTest.WindowedControl.1 0x80004005 not safe for scripting")) << refused.output;
    EXPECT_FALSE(refused.Has("get Clicks = I4 0")) << refused.output;

    const auto trusted = orvo::test::RunComhostScript(script);
    EXPECT_TRUE(trusted.Has("create OrvoTest.WindowedControl.1 0x00000000")) << trusted.output;

    std::string clsid;
    ASSERT_EQ(orvo::com::ClassIdFromProgId("OrvoTest.WindowedControl.1", &clsid), orvo::com::kOk);
    // Adding this category key under the class's CLSID is the only change between the refused run
    // and the "marked" run that succeeds.
    ASSERT_TRUE(orvo::reg::CreateKey(orvo::reg::Hive::ClassesRoot,
                                     "CLSID\\" + clsid + "\\Implemented Categories\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}"));
    const auto marked = orvo::test::RunComhostScript(script, false, false);
    EXPECT_TRUE(marked.Has("create OrvoTest.WindowedControl.1 0x00000000")) << marked.output;
    EXPECT_TRUE(marked.Has("get Clicks = I4 0")) << marked.output;

    // An object of a program of its own is asked the same: the test server
    // says nothing for its safety and has no registered class.
    const std::vector<std::string> local = {"create-local " + kServer, "call Echo 5"};
    // The server has no registered class, so no category can mark it; only the default run reaches
    // Echo.
    const auto localRefused = orvo::test::RunComhostScript(local, false, false);
    EXPECT_TRUE(localRefused.Has("create-local " + kServer + " 0x80004005 not safe for scripting"))
        << localRefused.output;
    EXPECT_FALSE(localRefused.Has("call Echo = I4 5")) << localRefused.output;
    EXPECT_TRUE(orvo::test::RunComhostScript(local).Has("call Echo = I4 5"));
}

}  // namespace
