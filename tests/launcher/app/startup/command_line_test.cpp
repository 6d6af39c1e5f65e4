/*
 * Checks how the launcher turns its argument list into run options, handed-over texts and user
 * messages, and tests the helpers that read a create-session text, create a session and build
 * masked log lines. The parameterised table runs ParseCommandLine on fresh RunnerOptions. It
 * compares a one-line Describe summary and the messages StartupTest collected against each case,
 * so one string states the whole effect of a parse. The remaining tests write real connection and
 * log files under the fixture's root_ and read them back to check what reached disk.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "launcher/app/command_line.h"
#include "launcher/app/connection_files.h"
#include "launcher/app/runner_options.h"
#include "startup_support.h"
#include "support/test_env.h"

namespace {

// The options that differ from a fresh run, in a fixed order, so that a case
// of the table states everything the parse did.
std::string Describe(const RunnerOptions& o, const HandOverTexts& texts) {
    std::vector<std::string> parts;
    // Empty texts and false flags add nothing, so a fresh RunnerOptions with empty texts describes
    // as the empty string, which is what the table's first case expects.
    auto text = [&parts](const char* name, const std::string& value) {
        if (!value.empty()) parts.push_back(std::string(name) + "=" + value);
    };
    auto flag = [&parts](const char* name, bool on) {
        if (on) parts.push_back(name);
    };
    text("token", o.GetTokenId());
    flag("prompt", o.IsPrompt());
    flag("noselfupdate", o.IsNoSelfUpdate());
    flag("shared", o.IsSharedConfig());
    flag("nocache", o.IsNoCache());
    text("session", o.GetSession());
    text("host", o.GetHost());
    // Port and wait pid count as set only when nonzero, so "h1:4001:x" yields "port=4001" while
    // "h1:" yields no port part at all.
    if (o.GetPort() != 0) parts.push_back("port=" + std::to_string(o.GetPort()));
    text("user", o.GetUser());
    text("password", o.GetPassword());
    text("program", o.GetProgram());
    text("wr", o.GetWR());
    text("replace", o.GetReplacePath());
    if (o.GetWaitPid() != 0) parts.push_back("waitpid=" + std::to_string(o.GetWaitPid()));
    text("application", o.GetApplication());
    text("apptext", texts.application);
    text("appstext", texts.supportedApplications);
    // The list is reported only when its titles differ from the built-in default titles. For
    // example, "Clinic:clinic.exe" gives "apps=Clinic", while an untouched or refused list adds
    // nothing.
    const std::string apps = o.GetSupportedApplications()->GetTitlesText(true);
    if (apps != "Solvane,Solvane Portal,Solvane UX") parts.push_back("apps=" + apps);
    std::string env;
    // Entries are joined with commas in the order the parse added them, and duplicates are kept,
    // as the repeated "--env A=1" case shows.
    for (const std::string& entry : o.GetEnvironment()) env += (env.empty() ? "" : ",") + entry;
    text("env", env);
    std::string joined;
    for (const std::string& part : parts) joined += (joined.empty() ? "" : " ") + part;
    return joined;
}

// One table row: the arguments, whether ParseCommandLine should return true, the expected Describe
// text, and the messages expected in order.
struct ParseCase {
    std::vector<std::string> args;
    bool proceeds;
    std::string options;
    std::vector<std::string> messages;
};

// gtest prints a failing parameter with this. Bracketing each argument keeps empty or blank
// arguments visible.
void PrintTo(const ParseCase& c, std::ostream* os) {
    for (const std::string& arg : c.args) *os << '[' << arg << ']';
}

// Expected when an option that takes a value ends the list, as with a lone "--session" or a
// trailing "--password".
const char kUsage[] = "See documentation for valid options.";

// Unknown words such as "--foo" are skipped without a message. "--host" splits at colons, uses
// only the first two fields and also adds SERVER_NAME and SERVER_PORT entries; a non-numeric port
// leaves the port at zero but still sets SERVER_PORT. "-w=" takes everything after the first "=",
// sets WR and turns on nocache, while a bare "-w" changes nothing. A non-numeric "--waitpid"
// leaves zero.
const ParseCase kParseCases[] = {
    {{}, true, "", {}},
    {{"--session"}, false, "", {kUsage}},
    {{"--user", "u", "--password"}, false, "user=u", {kUsage}},
    {{"--foo", "--nocache"}, true, "nocache", {}},
    {{"--Session", "x"}, true, "", {}},  // letter case counts: two unknown words
    {{"--host", "h1:4001:x"}, true, "host=h1 port=4001 env=SERVER_NAME=h1,SERVER_PORT=4001", {}},
    {{"--host", "h1:"}, true, "host=h1 env=SERVER_NAME=h1", {}},
    {{"--host", "h1"}, true, "host=h1 env=SERVER_NAME=h1", {}},
    {{"--clienthost", ":99"}, true, "port=99 env=SERVER_NAME=,SERVER_PORT=99", {}},
    {{"--host", "h1:x1"}, true, "host=h1 env=SERVER_NAME=h1,SERVER_PORT=x1", {}},
    {{"-w=123"}, true, "nocache wr=123", {}},
    {{"-w=a=b"}, true, "nocache wr=a=b", {}},
    {{"-w"}, true, "", {}},
    {{"--wr", "9"}, true, "nocache wr=9", {}},
    {{"--waitpid", "abc"}, true, "", {}},
    {{"--waitpid", "42"}, true, "waitpid=42", {}},
    {{"--user", "--password"}, true, "user=--password", {}},  // a value is taken as it stands
    {{"--user", "a", "--user", "b"}, true, "user=b", {}},
    {{"--env", "A=1", "--env", "A=1"}, true, "env=A=1,A=1", {}},
    {{"--token", "7", "--prompt", "--noselfupdate", "--shared-config", "--session", "S", "--program", "p",
      "--replace", "/x", "--password", "pw"},
     true,
     "token=7 prompt noselfupdate shared session=S password=pw program=p replace=/x",
     {}},
    {{"--application", "Solvane"}, true, "application=Solvane apptext=Solvane", {}},
    {{"--supported_applications", "Clinic:clinic.exe"}, true, "appstext=Clinic:clinic.exe apps=Clinic", {}},
    {{"--supported_applications", "Clinic"},
     true,
     "appstext=Clinic",
     {"--supported_applications argument used with improper values - see documentation."}},
    {{"--createsession", "|hostA"}, false, "", {}},  // no title: nothing written, no select flag
    {{"--createsession", "Main|hostA|u1|y|1", "--user", "z"}, true, "session=Main user=z", {}},
};

// StartupTest supplies root_ and Messages(); the parameter interface hands each table row to the
// test body.
class ParseCommandLineTest : public StartupTest, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(ParseCommandLineTest, SetsOptionsAndShowsMessages) {
    const ParseCase& c = GetParam();
    RunnerOptions options;
    HandOverTexts texts;
    // Fresh options and texts per case ensure that Describe reports only what this parse changed.
    EXPECT_EQ(ParseCommandLine(c.args, options, texts), c.proceeds);
    EXPECT_EQ(Describe(options, texts), c.options);
    EXPECT_EQ(Messages(), c.messages);
}

// Case names from the arguments: letters and digits only, as gtest asks.
std::string CaseName(const ::testing::TestParamInfo<ParseCase>& info) {
    // The index prefix keeps names unique when two argument lists reduce to the same characters.
    // For example, case 10 ["-w=123"] becomes "Case10_w123".
    std::string name = "Case" + std::to_string(info.index);
    for (const std::string& arg : info.param.args) {
        name += '_';
        for (char c : arg) {
            // Cast to unsigned char because passing a negative char value to isalnum is undefined
            // behaviour.
            if (std::isalnum(static_cast<unsigned char>(c))) name += c;
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, ParseCommandLineTest, ::testing::ValuesIn(kParseCases), CaseName);

// Each "--log" creates its file, but the expectations show that only the last one is used: the
// first file exists and stays empty.
TEST_F(StartupTest, LogOptionOpensTheLastFileGiven) {
    const std::string first = root_ + "/first.log";
    const std::string second = root_ + "/second.log";
    RunnerOptions options;
    HandOverTexts texts;
    ASSERT_TRUE(ParseCommandLine({"--log", first, "--log", second}, options, texts));
    EXPECT_TRUE(options.HasLogFile());
    EXPECT_TRUE(orvo::test::FileExists(second));
    EXPECT_TRUE(orvo::test::FileExists(first));
    EXPECT_EQ(orvo::test::ReadFile(first), "");
}

struct CreateSessionTextCase {
    std::string text;
    CreateSessionRequest expected;
};

// Fields split at '|' into title, host, user and three flags. The fourth field accepts "y", "Y" or
// "1", but not "true". The fifth accepts "1", but not "yes". The sixth accepts "1", but not "N". A
// seventh field is ignored, and missing fields read as empty or false.
TEST(CreateSessionText, SplitsSixFieldsAndReadsFlags) {
    const CreateSessionTextCase cases[] = {
        {"Main|hostA|u1|y|1", {"Main", "hostA", "u1", true, true, false}},
        {"Main|hostA", {"Main", "hostA", "", false, false, false}},
        {"a|b|c|Y|yes|1", {"a", "b", "c", true, false, true}},
        {"a|b|c|true|0|N", {"a", "b", "c", false, false, false}},
        {"a|b|c|1|1|1|1", {"a", "b", "c", true, true, true}},
        {"", {"", "", "", false, false, false}},
    };
    for (const CreateSessionTextCase& c : cases) {
        SCOPED_TRACE(c.text);
        const CreateSessionRequest r = ParseCreateSessionText(c.text);
        EXPECT_EQ(r.title, c.expected.title);
        EXPECT_EQ(r.host, c.expected.host);
        EXPECT_EQ(r.user, c.expected.user);
        EXPECT_EQ(r.makeDefault, c.expected.makeDefault);
        EXPECT_EQ(r.select, c.expected.select);
        EXPECT_EQ(r.overwrite, c.expected.overwrite);
    }
}

TEST_F(StartupTest, CreateSessionWritesSelectsAndKeepsWithoutOverwrite) {
    RunnerOptions options;
    // With the select flag the call returns true, names the session in the options and, because of
    // the "y", records it as the default connection.
    EXPECT_TRUE(CreateSession("Main|hostA|u1|y|1", options));
    EXPECT_EQ(options.GetSession(), "Main");
    EXPECT_EQ(ReadSession("Main").at("host"), "hostA");
    EXPECT_EQ(ReadSession("Main").at("user"), "u1");
    EXPECT_EQ(ReadDefaultConnection(), "Main");

    RunnerOptions second;
    // Same title, no overwrite flag: the call returns false, leaves the session unselected and
    // does not touch the stored host.
    EXPECT_FALSE(CreateSession("Main|hostB|u2", second));
    EXPECT_EQ(second.GetSession(), "");
    EXPECT_EQ(ReadSession("Main").at("host"), "hostA");

    // Overwrite replaces the three fields and keeps the others.
    WriteSessions({{{"title", "Main"}, {"host", "hostA"}, {"user", "u1"}, {"wr", "77"}}}, "Main");
    // In "Main|hostC|u3|||1" only the sixth field is set: overwrite without select. Host and user
    // are replaced, the stored wr of 77 survives, and the result is still false.
    EXPECT_FALSE(CreateSession("Main|hostC|u3|||1", second));
    EXPECT_EQ(ReadSession("Main").at("host"), "hostC");
    EXPECT_EQ(ReadSession("Main").at("user"), "u3");
    EXPECT_EQ(ReadSession("Main").at("wr"), "77");
}

TEST_F(StartupTest, SharedConfigCountsOnlyBeforeCreateSession) {
    RunnerOptions before;
    HandOverTexts texts;
    // A create-session text without the select flag ends the run, so both parses return false.
    // Arguments are handled in order, so "--shared-config" only affects a session created after
    // it.
    ASSERT_FALSE(ParseCommandLine({"--shared-config", "--createsession", "S1|h"}, before, texts));
    RunnerOptions after;
    ASSERT_FALSE(ParseCommandLine({"--createsession", "S2|h", "--shared-config"}, after, texts));

    // GetConnectionFilePath(true) names the shared connection file and
    // GetConnectionFilePath(false) the per-user one. S1 must land only in the first and S2 only in
    // the second.
    const std::string shared = orvo::test::ReadFile(GetConnectionFilePath(true));
    const std::string user = orvo::test::ReadFile(GetConnectionFilePath(false));
    EXPECT_NE(shared.find("\"S1\""), std::string::npos);
    EXPECT_EQ(shared.find("\"S2\""), std::string::npos);
    EXPECT_NE(user.find("\"S2\""), std::string::npos);
}

struct LoggedLineCase {
    std::vector<std::string> args;
    std::string line;
};

// Every argument is followed by one space, arguments containing blanks are wrapped in double
// quotes, and the word after "--password" is replaced by eight asterisks whatever its length. A
// trailing "--password" with no value is logged as it stands.
TEST(LoggedCommandLine, QuotesBlanksAndMasksThePassword) {
    const LoggedLineCase cases[] = {
        {{}, ""},
        {{"--user", "bob", "--password", "secret"}, "--user bob --password ******** "},
        {{"--password", "a much longer secret"}, "--password ******** "},
        {{"--session", "My Lab", "--nocache"}, "--session \"My Lab\" --nocache "},
        {{"--user", "--password", "oops"}, "--user --password ******** "},
        {{"--password"}, "--password "},
    };
    for (const LoggedLineCase& c : cases) {
        EXPECT_EQ(BuildLoggedCommandLine(c.args), c.line);
    }
}

// Each key is separated from its value by one separator byte and entries are ended by another;
// these show as "==" and " ;; ". The pass value is masked, and an empty value such as wr appears
// as "wr== ".
TEST(DumpToken, ShowsSeparatorsAndMasksThePassword) {
    EXPECT_EQ(DumpTokenText("user\x1c" "bob\x1e" "pass\x1c" "secret\x1e" "wr\x1c\x1e"),
              "user==bob ;; pass==******** ;; wr== ;; ");
}

}  // namespace
