/*
 * Tests how ClientExecuter turns a connection and the runner options into the client's argument
 * string and argv, how it finds the executable below the launcher's bin folder, what it writes
 * into the launch token, and how it starts and watches the client. The start and end of each run
 * are seen as events on an EventRecorder. The sample client is linked into place and driven by
 * ORVO_SAMPLECLIENT_* variables, and it records its argv and token as one JSON line. The fixture
 * fixes the time zone and locale so that the token's environment entries can be predicted.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include <rapidjson/document.h>

#include "event_recorder.h"
#include "launcher/app/events.h"
#include "launcher/app/launch_token.h"
#include "launcher/app/remote_config.h"
#include "launcher/app/runner_options.h"
#include "launcher/app/startup.h"
#include "launcher/connection/client_executer.h"
#include "platform/helpers/crypto.h"
#include "platform/winapi/process.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace {

// Builds a Connection from plain fields plus client tokens, which are stored apart from the fields
// and, as ClientTokenEntries shows, cannot replace the launcher's own entries.
Connection MakeConnection(const std::map<std::string, std::string>& fields,
                          const std::vector<std::pair<std::string, std::string>>& clientTokens = {}) {
    Connection connection;
    for (const auto& [key, value] : fields) connection.SetValue(key, value);
    for (const auto& [key, value] : clientTokens) connection.SetClientToken(key, value);
    return connection;
}

// Wraps the settings in the <orvo_runner> root so they parse as a host configuration, then hands
// them to the options.
void HostSays(RunnerOptions* options, const std::string& settings) {
    RemoteConfig config;
    ASSERT_TRUE(config.Parse("<orvo_runner>" + settings + "</orvo_runner>"));
    options->SetServerSettings(&config);
}

class Executer : public ::testing::Test {
protected:
    // The crypto providers are loaded once for the whole suite, before any token is written.
    static void SetUpTestSuite() { orvo::crypto::LoadDefaultProviders(); }

    void SetUp() override {
        orvo::test::ResetTestEnvironment();
        launcher = orvo::test::MakeTempFolder("launcher");
        fs::create_directories(launcher + "/bin");
        boxes = orvo::test::TestRoot() + "/boxes.log";
        setenv("ORVO_MSGBOX_LOG", boxes.c_str(), 1);
        // This Windows zone name shows up in the token as "America/Chicago" and this LANG as
        // "de-DE". LC_ALL is cleared because it would override LANG.
        setenv("ORVO_WINDOWS_TZ", "Central Standard Time", 1);
        setenv("LANG", "de_DE.UTF-8", 1);
        unsetenv("LC_ALL");
    }
    void TearDown() override {
        // These variables steer the sample client and the time zone; clearing them keeps one
        // test's setup from reaching the next.
        for (const char* name : {"ORVO_WINDOWS_TZ", "LANG", "ORVO_SAMPLECLIENT_RECORD", "ORVO_SAMPLECLIENT_EXIT",
                                 "ORVO_SAMPLECLIENT_SIGNAL", "ORVO_SAMPLECLIENT_WAIT_FOR"})
            unsetenv(name);
    }

    std::unique_ptr<ClientExecuter> Make(const Connection& connection, bool localHost = false,
                                         bool startupMode = false, uint32_t target = 0) {
        // The options object lives in the fixture and is passed by pointer, so it must outlive
        // every executer made here.
        auto executer = std::make_unique<ClientExecuter>(target, &options, connection, localHost, startupMode);
        executer->SetLauncherFolder(launcher);
        return executer;
    }

    // The sample client installed as `relative` below the launcher's bin folder.
    void InstallSampleClient(const std::string& relative) {
        fs::path path = launcher + "/bin/" + relative;
        fs::create_directories(path.parent_path());
        // A symlink to the built sample client stands in for the real executable at the path
        // FindClientBinary resolves.
        fs::create_symlink(std::string(ORVO_BIN_DIR) + "/sampleclient", path);
    }

    std::map<std::string, std::string> LoadToken(int number) {
        LaunchToken token;
        // The token is loaded by its number as text, and GetErrorText explains why a load failed.
        EXPECT_TRUE(token.Load(std::to_string(number))) << token.GetErrorText();
        return token.GetEntries();
    }

    std::string launcher, boxes;
    RunnerOptions options;
};

// --- arguments and the executable ----------------------------------------------

TEST_F(Executer, ClientArguments) {
    // Reading the table: -s appears only for exactly "Solvane", with encryptbv set, on a remote
    // host and outside start-up mode. -w appears only for "Solvane", with the options' work
    // request taking precedence over the connection's. Entries of --env are always added.
    struct Case {
        const char* what;
        const char* application;
        std::vector<std::string> environment;
        bool encryptbv;
        bool localHost, startupMode;
        const char* optionsWr;
        const char* connectionWr;
        const char* expected;
    } cases[] = {
        {"all parts", "Solvane", {"A=1"}, true, false, false, "123", "", " --env \"A=1\" -s  -w=123"},
        {"the connection's work request", "Solvane", {}, false, false, false, "", "55", " -w=55"},
        {"the options' work request wins", "Solvane", {}, false, false, false, "9", "55", " -w=9"},
        {"no work request", "Solvane", {}, false, false, false, "", "", ""},
        {"no -s for a local host", "Solvane", {}, true, true, false, "123", "", " -w=123"},
        {"no -s in the start-up mode", "Solvane", {}, true, false, true, "", "", ""},
        {"the title is case-sensitive", "solvane", {"A=1"}, true, false, false, "123", "", " --env \"A=1\""},
        {"another application", "Solvane UX", {"A=1", "B=2"}, true, false, false, "1", "2",
         " --env \"A=1\" --env \"B=2\""},
    };
    for (const Case& c : cases) {
        // Every case sets the environment, the work request and the server settings again, so
        // nothing carries over from the case before.
        options.SetEnvironment(c.environment);
        options.SetWR(c.optionsWr);
        if (c.encryptbv)
            HostSays(&options, "<encryptbv>true</encryptbv>");
        else
            options.SetServerSettings(nullptr);
        auto executer = Make(MakeConnection({{"application", c.application}, {"wr", c.connectionWr}}),
                             c.localHost, c.startupMode);
        EXPECT_EQ(executer->BuildClientArguments(), c.expected) << c.what;
    }
}

// Unlike the argument string, the argv keeps each value as its own element. Blanks and quotes
// inside an entry therefore never split it into more arguments or add a -s.
TEST_F(Executer, ClientArgvKeepsEveryEntryWhole) {
    struct Case {
        const char* what;
        std::vector<std::string> environment;
        const char* wr;
        std::vector<std::string> expectedTail;
    } cases[] = {
        {"plain", {"A=1"}, "123", {"--env", "A=1", "-w=123"}},
        {"blanks and quotes stay inside their entry", {"SERVER_NAME=x\" -s \"y", "B=a b\\"}, "",
         {"--env", "SERVER_NAME=x\" -s \"y", "--env", "B=a b\\"}},
        {"a work request with a blank is one argument", {}, "1 --evil", {"-w=1 --evil"}},
    };
    for (const Case& c : cases) {
        options.SetEnvironment(c.environment);
        options.SetWR(c.wr);
        auto executer = Make(MakeConnection({{"application", "Solvane"}}));
        // The argv always begins with the given path, "--token" and the token number as text.
        // There is no -s here because this fixture's options carry no server settings.
        std::vector<std::string> expected = {"/x/client", "--token", "7"};
        expected.insert(expected.end(), c.expectedTail.begin(), c.expectedTail.end());
        EXPECT_EQ(executer->BuildClientArgv("/x/client", 7), expected) << c.what;
    }
}

TEST_F(Executer, FindsTheClientExecutable) {
    // The path is the launcher's bin folder, then uname when it is set, then either
    // application_exe or the built-in executable for the application. Any result that would leave
    // the bin folder is refused.
    struct Case {
        const char* what;
        const char* uname;
        const char* exe;
        const char* application;
        const char* expected;  // below the launcher folder; "" when refused
    } cases[] = {
        {"named executable below the remote host", "u1", "app.exe", "Solvane", "/bin/u1/app.exe"},
        {"named executable", "", "app.exe", "Solvane", "/bin/app.exe"},
        {"built-in row", "", "", "Solvane", "/bin/kelvorx.exe"},
        {"built-in row below the remote host", "u1", "", "Solvane UX", "/bin/u1/solvaneux.exe"},
        {"unknown application", "", "", "Clinic", ""},
        {"a remote host that leaves the folder", "..", "app.exe", "Solvane", ""},
        {"an executable that leaves the folder", "", "../../bin/sh", "Solvane", ""},
    };
    for (const Case& c : cases) {
        // The box log is removed before each case so that the line count belongs to this case
        // alone.
        fs::remove(boxes);
        auto executer =
            Make(MakeConnection({{"uname", c.uname}, {"application_exe", c.exe}, {"application", c.application}}));
        // A non-empty expected suffix is joined to the launcher folder; an empty one means the
        // lookup is refused.
        std::string expected = *c.expected ? launcher + c.expected : "";
        EXPECT_EQ(executer->FindClientBinary(), expected) << c.what;
        auto lines = ReadLines(boxes);
        if (*c.expected) {
            EXPECT_TRUE(lines.empty()) << c.what;
        } else {
            ASSERT_EQ(lines.size(), 1u) << c.what;
            // A refused lookup shows exactly one box with the caption "Message" and names the
            // application.
            EXPECT_EQ(lines[0], std::string("Message\tError, could not determine binary for ") + c.application);
        }
    }
}

TEST_F(Executer, WithoutOptionsNothingIsBuilt) {
    // With no options, nothing can be built: the token call returns -1 and Execute fails without
    // showing any box.
    ClientExecuter executer(0, nullptr, MakeConnection({{"application", "Solvane"}}), false, false);
    EXPECT_EQ(executer.FindClientBinary(), "");
    EXPECT_EQ(executer.BuildClientArguments(), "");
    EXPECT_EQ(executer.WriteClientToken(), -1);
    EXPECT_FALSE(executer.Execute(true));
    EXPECT_FALSE(fs::exists(boxes));
}

// --- the client token ------------------------------------------------------------

TEST_F(Executer, ClientTokenEntries) {
    // Each row lists only the entries it checks. entries[key] inserts an empty string for a
    // missing key, so an expected "" passes whether the entry is absent or empty.
    struct Case {
        const char* what;
        std::map<std::string, std::string> fields;
        std::vector<std::pair<std::string, std::string>> clientTokens;
        int port;
        std::map<std::string, std::string> expected;
    } cases[] = {
        {"work request without a program", {{"wr", "77"}}, {}, 0, {{"program", "zi5sandbox 77 default.sh"}}},
        {"work request with a program", {{"wr", "77"}, {"program", "run.sh"}}, {}, 0,
         {{"program", "zi5sandbox 77 run.sh"}, {"wr", "77"}}},
        {"a sandboxed program stays", {{"wr", "77"}, {"program", "zi5sandbox 77 run.sh"}}, {}, 0,
         {{"program", "zi5sandbox 77 run.sh"}}},
        {"no work request", {{"program", "run.sh"}}, {}, 0, {{"program", "run.sh"}, {"wr", ""}}},
        {"default port", {{"host", "h1"}}, {}, 4000, {{"host", "h1"}}},
        {"no port", {{"host", "h1"}}, {}, 0, {{"host", "h1"}}},
        {"another port", {{"host", "h1"}}, {}, 4001, {{"host", "h1:4001"}}},
        {"a row that drops the host's port", {{"host", "h1:5000"}, {"application", "Solvane"}}, {}, 0,
         {{"host", "h1"}}},
        {"a row that keeps it", {{"host", "h1:5000"}, {"application", "Solvane UX"}}, {}, 0,
         {{"host", "h1:5000"}}},
        {"no row keeps it", {{"host", "h1:5000"}, {"application", "Clinic"}}, {}, 0, {{"host", "h1:5000"}}},
        {"the title is the system title", {{"title", "Main"}}, {}, 0,
         {{"session_name", "Main"}, {"system_title", "Main"}}},
        {"a client token names the system", {{"title", "Main"}}, {{"system_title", "Prod"}}, 0,
         {{"system_title", "Prod"}}},
        {"an empty one does not", {{"title", "Main"}}, {{"system_title", ""}}, 0, {{"system_title", "Main"}}},
        {"client tokens add entries but replace none of kelvor's own",
         {{"user", "u1"}, {"password", "pw"}, {"host", "h1"}, {"program", "run.sh"}},
         {{"user", "u2"}, {"pass", "other"}, {"host", "evil"}, {"program", "x.sh"}, {"X", "1"}},
         0,
         {{"user", "u1"}, {"pass", "pw"}, {"host", "h1"}, {"program", "run.sh"}, {"X", "1"}}},
        {"nor who made the token", {}, {{"createdby", "someone"}}, 0, {{"createdby", GetLoginName()}}},
        {"login and environment", {{"user", "u1"}, {"password", "s3cret"}, {"uname", "m1"}}, {}, 0,
         {{"user", "u1"},
          {"pass", "s3cret"},
          {"uname", "m1"},
          {"ENV_CLIENT_TIMEZONE", "America/Chicago"},
          {"ENV_CLIENT_LOCALE", "de-DE"}}},
    };
    for (const Case& c : cases) {
        // The port is set again for every case because the options are shared across the loop.
        options.SetPort(c.port);
        auto executer = Make(MakeConnection(c.fields, c.clientTokens));
        int number = executer->WriteClientToken();
        ASSERT_GT(number, 0) << c.what;
        auto entries = LoadToken(number);
        // The token file is deleted after reading so the next case writes into an empty token
        // folder.
        DeleteTokenFile(std::to_string(number));
        for (const auto& [key, value] : c.expected) EXPECT_EQ(entries[key], value) << c.what << ": " << key;
    }
}

TEST_F(Executer, UnsavedTokenGivesNumberZero) {
    // The token folder cannot be made: a file is in its way.
    fs::create_directories(GetDataFolder());
    orvo::test::WriteFile(GetTokenFolder().substr(0, GetTokenFolder().size() - 1), "in the way");
    auto executer = Make(MakeConnection({{"application", "Solvane"}}));
    EXPECT_EQ(executer->WriteClientToken(), 0);
}

// --- starting and watching the client ----------------------------------------

struct Record {
    // Holds what the sample client wrote about its start: the argv it received, whether the token
    // it was given could be read, and that token's entries.
    std::vector<std::string> argv;
    bool tokenValid = false;
    std::map<std::string, std::string> token;
};

Record ReadRecord(const std::string& path) {
    Record record;
    auto lines = ReadLines(path);
    EXPECT_EQ(lines.size(), 1u);
    if (lines.empty()) return record;
    rapidjson::Document doc;
    // The line is expected to be one JSON object with "argv", "token_valid" and "token" members.
    doc.Parse(lines[0].c_str());
    EXPECT_FALSE(doc.HasParseError());
    // Strings are copied with their stored length rather than up to the first NUL.
    for (const auto& arg : doc["argv"].GetArray()) record.argv.emplace_back(arg.GetString(), arg.GetStringLength());
    record.tokenValid = doc["token_valid"].GetBool();
    for (const auto& entry : doc["token"].GetObject())
        record.token[entry.name.GetString()] = std::string(entry.value.GetString(), entry.value.GetStringLength());
    return record;
}

// Ticks the poll by hand until the client's end is seen.
bool PollUntilEnded(ClientExecuter& executer) {
    // Gives up after 240 calls to PollExit with its default argument, so a client that never ends
    // fails the test instead of hanging it.
    for (int tick = 0; tick < 240; ++tick)
        if (executer.PollExit()) return true;
    return false;
}

TEST_F(Executer, StartsTheClientWithItsTokenAndArguments) {
    // The client is installed under "m1" because the connection's uname puts the executable in
    // that subfolder.
    InstallSampleClient("m1/kelvorx.exe");
    std::string record = orvo::test::TestRoot() + "/record.jsonl";
    setenv("ORVO_SAMPLECLIENT_RECORD", record.c_str(), 1);
    options.AddEnvironment("A=1");
    options.SetWR("123");
    options.SetPort(4001);
    HostSays(&options, "<encryptbv>true</encryptbv>");

    EventRecorder recorder;
    auto executer = Make(MakeConnection({{"title", "Main"},
                                         {"host", "10.0.0.5"},
                                         {"user", "u1"},
                                         {"password", "s3cret"},
                                         {"application", "Solvane"},
                                         {"program", "run.sh"},
                                         {"uname", "m1"},
                                         {"wr", "123"}}),
                         false, false, recorder.Id());
    // After a successful start the exit poll stays active until the client's end has been seen.
    ASSERT_TRUE(executer->Execute(true));
    EXPECT_TRUE(executer->IsExitPollActive());
    ASSERT_TRUE(PollUntilEnded(*executer));
    EXPECT_FALSE(executer->IsExitPollActive());

    const auto& events = recorder.Drain();
    ASSERT_EQ(events.size(), 2u);
    // Code 1, with the start text, comes when the client starts; code 2, with empty text, comes
    // when it ends normally.
    EXPECT_EQ(events[0].code, 1);
    EXPECT_EQ(events[0].text, "Started Solvane...");
    EXPECT_EQ(events[1].code, 2);
    EXPECT_EQ(events[1].text, "");

    Record got = ReadRecord(record);
    ASSERT_GE(got.argv.size(), 2u);
    // argv[1] is the token number, which cannot be known in advance, so the expectation copies it.
    // The rest follows the argument rules: the --env entry, -s from encryptbv, and -w from the
    // options.
    EXPECT_EQ(got.argv, (std::vector<std::string>{"--token", got.argv[1], "--env", "A=1", "-s", "-w=123"}));
    ASSERT_TRUE(got.tokenValid);
    std::map<std::string, std::string> expected = {
        {"session_name", "Main"}, {"host", "10.0.0.5:4001"},
        {"user", "u1"},           {"pass", "s3cret"},
        {"program", "zi5sandbox 123 run.sh"},
        {"uname", "m1"},          {"wr", "123"},
        {"ENV_CLIENT_TIMEZONE", "America/Chicago"},
        {"ENV_CLIENT_LOCALE", "de-DE"},
        {"system_title", "Main"}};
    for (const auto& [key, value] : expected) EXPECT_EQ(got.token[key], value) << key;
}

TEST_F(Executer, HowTheClientEndsDecidesTheCode) {
    InstallSampleClient("kelvorx.exe");
    struct Case {
        // Code 2 is reported for any plain exit, even a failing one. Code 3 is reported for exit
        // code 998, for SIGUSR1 from the client, in start-up mode, or when the back-to-login flag
        // was already set.
        const char* what;
        const char* exitCode;
        bool signal;
        bool startupMode;
        bool flagBefore;
        int code;
    } cases[] = {
        {"ends normally", "0", false, false, false, 2},
        {"ends with an error", "3", false, false, false, 2},
        {"exit code 998", "998", false, false, false, 3},
        {"asks by signal", "0", true, false, false, 3},
        {"start-up mode", "0", false, true, false, 3},
        {"flag already set", "0", false, false, true, 3},
    };
    for (const Case& c : cases) {
        RunnerOptions runOptions;
        runOptions.SetBackToLogin(c.flagBefore);
        // SIGUSR1 must set the flag on this case's own options, which live only inside this loop
        // pass.
        InstallBackToLoginSignal(&runOptions);
        setenv("ORVO_SAMPLECLIENT_EXIT", c.exitCode, 1);
        c.signal ? setenv("ORVO_SAMPLECLIENT_SIGNAL", "1", 1) : unsetenv("ORVO_SAMPLECLIENT_SIGNAL");

        EventRecorder recorder;
        ClientExecuter executer(recorder.Id(), &runOptions, MakeConnection({{"application", "Solvane"}}), false,
                                c.startupMode);
        executer.SetLauncherFolder(launcher);
        ASSERT_TRUE(executer.Execute(false)) << c.what;
        ASSERT_TRUE(PollUntilEnded(executer)) << c.what;
        EXPECT_FALSE(executer.IsRunning());
        // After the end has been reported, a further poll returns false.
        EXPECT_FALSE(executer.PollExit(0)) << "the end is reported once";
        const auto& events = recorder.Drain();
        ASSERT_EQ(events.size(), 2u) << c.what;
        EXPECT_EQ(events[1].code, c.code) << c.what;
        // Removing the handler before runOptions is destroyed keeps a late signal from writing to
        // freed memory.
        InstallBackToLoginSignal(nullptr);
    }
}

TEST_F(Executer, PollWaitsWhileTheClientRuns) {
    InstallSampleClient("kelvorx.exe");
    std::string release = orvo::test::TestRoot() + "/release";
    // The sample client stays running until the release file exists, which keeps the running state
    // observable.
    setenv("ORVO_SAMPLECLIENT_WAIT_FOR", release.c_str(), 1);
    EventRecorder recorder;
    auto executer = Make(MakeConnection({{"application", "Solvane"}}), false, false, recorder.Id());
    ASSERT_TRUE(executer->Execute(true));
    // While the client runs, a poll returns false and only the start event has been sent.
    EXPECT_FALSE(executer->PollExit(0));
    EXPECT_TRUE(executer->IsRunning());
    EXPECT_TRUE(executer->IsExitPollActive());
    EXPECT_EQ(recorder.Drain().size(), 1u);
    orvo::test::WriteFile(release, "");
    ASSERT_TRUE(PollUntilEnded(*executer));
    EXPECT_EQ(recorder.Drain().back().code, 2);
}

TEST_F(Executer, ClientThatCannotStartReportsMinusOne) {
    struct Case {
        const char* what;
        // A function pointer works here because lambdas that capture nothing convert to one.
        void (*prepare)(const std::string& exe);
    } cases[] = {
        {"missing", [](const std::string&) {}},
        {"not a program", [](const std::string& exe) { orvo::test::WriteFile(exe, "\x01\x02 not a program"); }},
        {"a folder", [](const std::string& exe) { fs::create_directories(exe); }},
    };
    for (const Case& c : cases) {
        std::string exe = launcher + "/bin/kelvorx.exe";
        // Whatever an earlier case left at the path is removed before this case's version is
        // prepared.
        fs::remove_all(exe);
        c.prepare(exe);
        EventRecorder recorder;
        auto executer = Make(MakeConnection({{"application", "Solvane"}, {"password", "s3cret"}}), false, false,
                             recorder.Id());
        EXPECT_FALSE(executer->Execute(true)) << c.what;
        EXPECT_FALSE(executer->IsRunning());
        EXPECT_FALSE(executer->IsExitPollActive());
        const auto& events = recorder.Drain();
        ASSERT_EQ(events.size(), 1u) << c.what;
        // A failed start sends a single event with code -1 and the executable's path, and no end
        // event follows.
        EXPECT_EQ(events[0].code, -1);
        EXPECT_EQ(events[0].text, "Failed to start Solvane (" + exe + ")");
        // The login written for it does not stay behind.
        EXPECT_TRUE(!fs::exists(GetTokenFolder()) || fs::is_empty(GetTokenFolder())) << c.what;
    }
}

TEST_F(Executer, UnknownApplicationIsNotStarted) {
    EventRecorder recorder;
    // An application with no executable sends no events; the only report is the one error box from
    // the executable lookup.
    auto executer = Make(MakeConnection({{"application", "Clinic"}}), false, false, recorder.Id());
    EXPECT_FALSE(executer->Execute(true));
    EXPECT_TRUE(recorder.Drain().empty());
    EXPECT_EQ(ReadLines(boxes).size(), 1u);
}

}  // namespace
