/*
 * Checks the services a container offers its controls. An EventLoop built with true runs a manual
 * clock, whose Advance and WaitFor jump straight to due timers instead of sleeping. The prompt and
 * message-box functions take scripted answers and write one tab-separated line per question to the
 * files named by ORVO_PROMPT_LOG and ORVO_MSGBOX_LOG. DataPath reads files and URLs up to a size
 * limit, and each read completes through a callback run on the loop.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/com/container_loop.h"
#include "platform/com/data_path.h"
#include "platform/helpers/files.h"
#include "platform/winapi/msgbox.h"
#include "platform/helpers/paths.h"
#include "platform/winapi/prompts.h"
#include "support/http_server.h"
#include "support/server_process.h"
#include "support/test_env.h"

namespace orvo::com {
namespace {

// Over 25000 ms a 200 ms timer fires 25000 / 200 = 125 times and a 1000 ms timer 25 times. Inside
// each callback NowMs equals that tick's due time, so the first slow tick sees 1000 and the last
// 25000.
TEST(ManualClock, TimersRunAtEveryDueTimeInNoRealTime) {
    EventLoop loop(true);
    int fast = 0;
    int slow = 0;
    std::vector<std::string> order;
    uint32_t fastId = loop.SetTimer(200, [&] { ++fast; });
    loop.SetTimer(1000, [&] {
        ++slow;
        order.push_back("slow@" + std::to_string(loop.NowMs()));
    });
    auto started = std::chrono::steady_clock::now();
    loop.Advance(25000);
    EXPECT_EQ(fast, 125);
    EXPECT_EQ(slow, 25);
    EXPECT_EQ(order.front(), "slow@1000");
    EXPECT_EQ(order.back(), "slow@25000");
    EXPECT_EQ(loop.NowMs(), 25000);
    // Five seconds of real time for 25 simulated seconds shows the clock jumped rather than slept.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));

    loop.KillTimer(fastId);
    loop.Advance(1000);
    EXPECT_EQ(fast, 125);

    // A tick that kills its own timer runs once; one that sets another is fine.
    int once = 0;
    // The lambda captures self by reference, so it reads the id that SetTimer returned before any
    // tick could run.
    uint32_t self = 0;
    self = loop.SetTimer(10, [&] {
        ++once;
        loop.KillTimer(self);
        loop.SetTimer(5, [] {});
    });
    // A 10 ms timer would fire ten times in 100 ms, so once == 1 shows a KillTimer from inside its
    // own tick takes effect. The timer that tick sets does not disturb the loop.
    loop.Advance(100);
    EXPECT_EQ(once, 1);
}

TEST(ManualClock, WaitsEndAtTheirDeadlineOrWhenDone) {
    EventLoop loop(true);
    bool flag = false;
    loop.SetTimer(300, [&] { flag = true; });
    // The wait ends at 300, when the timer sets the flag, not at the 1000 deadline.
    EXPECT_TRUE(loop.WaitFor([&] { return flag; }, 1000));
    EXPECT_EQ(loop.NowMs(), 300);
    // The predicate never holds, so the wait runs to its deadline: 300 + 2000 = 2300.
    EXPECT_FALSE(loop.WaitFor([] { return false; }, 2000));
    EXPECT_EQ(loop.NowMs(), 2300);

    // Work posted from another thread ends a wait that has no timer to jump to.
    EventLoop quiet(true);
    std::atomic<bool> arrived{false};
    std::thread poster([&] {
        // The 20 ms pause lets the wait begin before the work is posted.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        quiet.Post([&] { arrived = true; });
    });
    EXPECT_TRUE(quiet.WaitFor([&] { return arrived.load(); }, 60000));
    // The thread captures quiet and arrived by reference, so it is joined before they leave scope.
    poster.join();
}

// Gives each test its own prompt log under the test root. TearDown clears the variable and the
// scripted answers so that leftover answers cannot reach another test.
class Prompts : public ::testing::Test {
protected:
    void SetUp() override {
        orvo::test::ResetTestEnvironment();
        log_ = orvo::test::TestRoot() + "/prompts.log";
        setenv("ORVO_PROMPT_LOG", log_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("ORVO_PROMPT_LOG");
        prompt::SetScriptedAnswers({});
    }
    std::string log_;
};

TEST_F(Prompts, ScriptedAnswersAndRecords) {
    // Answers are used one per question, in order. "<cancel>" gives no answer. "2" picks entry 2,
    // while "9" is beyond the three entries and gives -1. The form answer sets Name, Reason keeps
    // its default "none", and Bogus is dropped because no such field was asked for.
    prompt::SetScriptedAnswers({"typed text", "<cancel>", "2", "9", "Name=Ada\nBogus=x"});
    EXPECT_EQ(prompt::InputBox("Exe String", "PSCP Debug Enabled", "pscp -2"), "typed text");
    EXPECT_EQ(prompt::InputBox("Caption", "Again?"), std::nullopt);
    EXPECT_EQ(prompt::Choose("Pad", "Which pad?", {"a", "b", "c"}), 2);
    EXPECT_EQ(prompt::Choose("Pad", "Which pad?", {"a", "b", "c"}), -1) << "no such entry";
    auto form = prompt::Form("Reason", {{"Name", ""}, {"Reason", "none"}});
    ASSERT_TRUE(form);
    EXPECT_EQ((*form)["Name"], "Ada");
    EXPECT_EQ((*form)["Reason"], "none");
    EXPECT_EQ(form->count("Bogus"), 0u);
    // No answer left and no presenter: cancelled.
    EXPECT_EQ(prompt::InputBox("Caption", "Nobody"), std::nullopt);

    // The message box is logged both to its own file, with the newline escaped as \n, and to the
    // prompt log, with "no" recorded as its YesNo answer.
    setenv("ORVO_MSGBOX_LOG", (orvo::test::TestRoot() + "/msgbox.log").c_str(), 1);
    msgbox::Show("Title", "line1\nline2", msgbox::Buttons::YesNo, msgbox::Icon::Warning);
    unsetenv("ORVO_MSGBOX_LOG");
    EXPECT_EQ(orvo::test::ReadFile(orvo::test::TestRoot() + "/msgbox.log"), "Title\tline1\\nline2\n");

    // Each line holds kind, caption, text, buttons, icon and the answer as given. A choice's text
    // has the entries appended after "|", and a form's text lists "|name=default" for each field.
    EXPECT_EQ(orvo::test::ReadFile(log_),
              "input\tExe String\tPSCP Debug Enabled\tOkCancel\tQuestion\ttyped text\n"
              "input\tCaption\tAgain?\tOkCancel\tQuestion\t<cancel>\n"
              "choice\tPad\tWhich pad?|a|b|c\tOkCancel\tQuestion\t2\n"
              "choice\tPad\tWhich pad?|a|b|c\tOkCancel\tQuestion\t9\n"
              "form\tReason\t|Name=|Reason=none\tOkCancel\tQuestion\tName=Ada\\nBogus=x\n"
              "input\tCaption\tNobody\tOkCancel\tQuestion\t<cancel>\n"
              "msgbox\tTitle\tline1\\nline2\tYesNo\tWarning\tno\n");
}

// A question whose answer may be refused: each refusal is a warning box and
// the question again, until an answer passes or the asking is cancelled;
// a secret answer is never recorded.
TEST_F(Prompts, RefusedAnswersAreAskedAgain) {
    const std::string boxes = orvo::test::TestRoot() + "/refusals.log";
    setenv("ORVO_MSGBOX_LOG", boxes.c_str(), 1);
    prompt::Request request;
    request.caption = "Code";
    request.text = "New code?";
    request.secret = true;
    request.refusalCaption = "Codes";
    // An empty string lets an answer pass, and any other string is the refusal text. Here every
    // answer under 4 characters is refused.
    request.refuse = [](const std::string& answer) { return answer.size() < 4 ? "Too short" : ""; };
    // Traced: "abc" is refused and "abcd" passes, so the first Ask returns "abcd". In the second
    // Ask "ab" is refused, then no answers are left, so it is cancelled. That makes two refusal
    // boxes in all.
    prompt::SetScriptedAnswers({"abc", "abcd", "ab"});
    EXPECT_EQ(prompt::Ask(request), "abcd");
    EXPECT_EQ(prompt::Ask(request), std::nullopt) << "refused, then no answer left";
    unsetenv("ORVO_MSGBOX_LOG");
    EXPECT_EQ(orvo::test::ReadFile(boxes), "Codes\tToo short\nCodes\tToo short\n");
    const std::string asked = "input\tCode\tNew code?\tOkCancel\tQuestion\t";
    const std::string refused = "msgbox\tCodes\tToo short\tOk\tWarning\tok\n";
    // The secret answers appear only as <hidden>, while the final cancel still shows as <cancel>.
    EXPECT_EQ(orvo::test::ReadFile(log_), asked + "<hidden>\n" + refused + asked + "<hidden>\n" + asked +
                                              "<hidden>\n" + refused + asked + "<cancel>\n");
}

// A named dialog's toolkit form goes with the request to the presenter (in
// a module: the container's), which shows it in place of its generic one; a
// module leaves the refusals to its container.
TEST_F(Prompts, NamedFormsTravelWithTheirRequests) {
    // Registers a toolkit form under the name "Greeting". A request whose form names it reaches
    // the presenter with toolkitForm set.
    prompt::SupplyForm("Greeting", [](const prompt::Request& request) {
        return std::optional<std::string>("form for " + request.text);
    });
    auto showForms = [](const prompt::Request& request) -> std::optional<std::string> {
        if (request.toolkitForm) return request.toolkitForm(request);
        return "generic";
    };
    prompt::Request named;
    named.form = "Greeting";
    named.text = "hello";
    named.refuse = [](const std::string&) { return std::string("refused"); };
    // With every request forwarded, the always-refusing check is not applied here, and the
    // forwarded form's answer comes back as is.
    prompt::ForwardAllTo(showForms);
    EXPECT_EQ(prompt::Ask(named), "form for hello");
    // Clearing the forwarder and, below, the presenter keeps either from handling prompts in later
    // tests.
    prompt::ForwardAllTo(nullptr);

    prompt::InstallPresenter(showForms);
    // The refusal check is dropped before asking through the local presenter, so the form's answer
    // is returned unchecked.
    named.refuse = nullptr;
    EXPECT_EQ(prompt::Ask(named), "form for hello");
    prompt::Request unnamed;
    unnamed.form = "Unknown";
    // No form is supplied under "Unknown", so toolkitForm is empty and the presenter falls back to
    // its generic answer.
    EXPECT_EQ(prompt::Ask(unnamed), "generic");
    prompt::InstallPresenter(nullptr);
}

TEST(DataPathReads, EveryReadCompletesOnceOnTheLoop) {
    orvo::test::ResetTestEnvironment();
    const std::string file = orvo::test::TestRoot() + "/page one.jpg";
    orvo::test::WriteFile(file, "jpeg bytes");
    // Maps the drive path onto a local file, so the drive-letter cases below have bytes to read.
    const std::string drivePath = paths::MapWindowsPath("C:\\Pages\\p.jpg");
    ASSERT_TRUE(files::MakeFolders(files::FolderOf(drivePath)));
    orvo::test::WriteFile(drivePath, "drive bytes");
    orvo::test::LoopbackHttpServer server;
    server.Route("/ok", {200, "page", 0, false});
    // Reads stop at their stated size: a body that never ends, a length
    // beyond it, a large file; pipes and devices are not read at all.
    constexpr size_t kLimit = 1 << 20;
    server.Route("/endless", {200, std::string(65536, 'x'), 0, false, true});
    server.Route("/long", {200, std::string(kLimit + 1, 'x'), 0, false});
    server.Route("/exact", {200, std::string(kLimit, 'x'), 0, false});
    const std::string sparse = orvo::test::TestRoot() + "/sparse.jpg";
    orvo::test::WriteFile(sparse, "");
    // off_t{6} << 30 is 6 GiB. Shifting a plain int 6 by 30 would overflow, since the result
    // exceeds 2^31. The file is sparse, so it has that size with nothing written.
    ASSERT_EQ(truncate(sparse.c_str(), off_t{6} << 30), 0);
    const std::string fifo = orvo::test::TestRoot() + "/fifo.jpg";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A free loopback port has nothing listening, so a request to it is refused.
    const int closedPort = orvo::test::FreeLoopbackPort();
    ASSERT_GT(closedPort, 0);
    const std::string refused = "http://127.0.0.1:" + std::to_string(closedPort) + "/x";

    struct Case {
        std::string url;
        bool ok;
        std::string bytes;
    };
    // Hosts are matched without regard to case, so LOCALHOST is accepted, but localhost.example is
    // not. The drive path matches p.jpg even when written P.JPG. The ftp scheme, the FIFO and
    // /dev/zero all fail with an error.
    const Case cases[] = {
        {file, true, "jpeg bytes"},
        {"file://" + orvo::test::TestRoot() + "/page%20one.jpg", true, "jpeg bytes"},
        {"file:///C:/Pages/p.jpg", true, "drive bytes"},
        {"C:\\Pages\\P.JPG", true, "drive bytes"},
        {server.Url("/ok"), true, "page"},
        {server.Url("/missing"), false, ""},
        {refused, false, ""},
        {orvo::test::TestRoot() + "/none.jpg", false, ""},
        {"file://otherhost/x", false, ""},
        {"file://LOCALHOST" + orvo::test::TestRoot() + "/page%20one.jpg", true, "jpeg bytes"},
        {"file://localhost.example" + orvo::test::TestRoot() + "/page%20one.jpg", false, ""},
        {"ftp://127.0.0.1/x", false, ""},
        {server.Url("/endless"), false, ""},
        {server.Url("/long"), false, ""},
        {server.Url("/exact"), true, std::string(kLimit, 'x')},
        {sparse, false, ""},
        {fifo, false, ""},
        {"file:///dev/zero", false, ""},
    };
    EventLoop loop(true);
    std::vector<int> calls(std::size(cases), 0);
    std::vector<DataResult> results(std::size(cases));
    {
        DataPath path(loop);
        for (size_t i = 0; i < std::size(cases); ++i) {
            // i is captured by value, so each callback fills its own slot even though the loop
            // variable moves on.
            path.Read(cases[i].url, kLimit, [&, i](const DataResult& result) {
                ++calls[i];
                results[i] = result;
            });
        }
        auto all = [&] {
            for (int count : calls) {
                if (count == 0) return false;
            }
            return true;
        };
        // On the manual clock a 600000 ms deadline costs no real time while nothing is ready.
        ASSERT_TRUE(loop.WaitFor(all, 600000));
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Each read must report exactly once, never twice and never not at all.
        EXPECT_EQ(calls[i], 1) << cases[i].url;
        EXPECT_EQ(results[i].ok, cases[i].ok) << cases[i].url << " " << results[i].error;
        EXPECT_TRUE(results[i].bytes == cases[i].bytes) << cases[i].url << ": " << results[i].bytes.size() << " bytes";
        if (!cases[i].ok) {
            EXPECT_FALSE(results[i].error.empty()) << cases[i].url;
        }
        if (cases[i].url == server.Url("/endless") || cases[i].url == server.Url("/long") || cases[i].url == sparse) {
            // Oversized bodies and the sparse file all fail with the same message, which names the
            // limit in bytes.
            EXPECT_EQ(results[i].error, "larger than 1048576 bytes") << cases[i].url;
        }
    }
}

// DataPath is destroyed before RunPending runs the loop's queued work, and the callback of its
// pending read never runs.
TEST(DataPathReads, CompletionsOfAPathThatWentAwayAreDropped) {
    orvo::test::ResetTestEnvironment();
    EventLoop loop(true);
    int calls = 0;
    {
        DataPath path(loop);
        path.Read(orvo::test::TestRoot() + "/nothing", 1, [&](const DataResult&) { ++calls; });
    }
    loop.RunPending();
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace orvo::com
