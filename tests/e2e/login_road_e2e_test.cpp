// kelvor as a user meets it: the test host on loopback, kelvor started with a
// connection file, Connect pressed on a display of the test's own. The
// sample client records the launch token and argv it was handed.
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>

#include <rapidjson/document.h>

#include "e2e_support.h"
#include "launcher/app/connection_files.h"
#include "launcher/app/connection_store.h"
#include "platform/helpers/crypto.h"
#include "platform/winapi/process.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace {

using Fields = std::map<std::string, std::string>;

// Upper bound in milliseconds for every long wait here: the window appearing, kelvor exiting,
// popups, client records and retries.
constexpr int kWaitMs = 30000;
// The host announces this as manifest.name. The tests then expect it as the session's saved
// "uname", as the token's "uname" and as the cache folder under app/bin.
constexpr char kSiteName[] = "e2esite";
// Title of the site session, which WriteSessions also makes the default connection; the client
// token's "session_name" is compared with it.
constexpr char kSession[] = "E2E site";
// Written to site/usr1/conf/bvrunner.conf. The first test expects the client_token text
// "SITE_TOKEN=from the host" to reach the client as the token member SITE_TOKEN.
constexpr char kRunnerConfig[] =
    "<orvo_runner><savePassword>true</savePassword><efs_required>false</efs_required>"
    "<client_token>SITE_TOKEN=from the host</client_token></orvo_runner>";

// Each test gets a fresh root folder and its own Xvfb display. Tests call StartHost, then
// WriteSessions (which needs host.Address()), then StartKelvor, so kelvor reads sessions that
// already point at the running host.
class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // Every path below hangs off this root, so tests never share files.
        root = orvo::test::ResetTestEnvironment();
        // A fatal failure in SetUp makes gtest skip the test body.
        if (!display.Start()) FAIL() << "Xvfb could not be started";
        orvo::crypto::LoadDefaultProviders();
        InstallCipherSetting();

        // kelvor installed on its own: its bin (the caches) lies in the test's folder.
        fs::create_directories(root + "/app");
        // kelvor is copied rather than run in place, so its caches land in root/app/bin and the
        // self-update test can overwrite root/app/kelvor without touching the build.
        fs::copy_file(std::string(ORVO_BIN_DIR) + "/kelvor", root + "/app/kelvor");
        fs::create_directories(root + "/site/client");
        fs::create_directories(root + "/site/usr1/conf");
        // The sample client is served under the client name the site expects; when launched it
        // appends one JSON line to the record file.
        fs::copy_file(std::string(ORVO_BIN_DIR) + "/sampleclient", root + "/site/client/solvaneux.exe");
        // The usual runner configuration; HostFault cases may overwrite it before the host starts.
        WriteRunnerConfig(kRunnerConfig);

        // log goes to kelvor as --log; debug, boxes and record are passed through the environment
        // in StartKelvor.
        log = root + "/kelvor.log";
        debug = root + "/debug.log";
        boxes = root + "/boxes.log";
        record = root + "/client-record.jsonl";
    }

    void WriteRunnerConfig(const std::string& text) {
        orvo::test::WriteFile(root + "/site/usr1/conf/bvrunner.conf", text);
    }

    // Builds the host's key file: two fixed lines, then the caller's keys, each ending in "\n",
    // e.g. "fault.no_greeting = 1\n".
    bool StartHost(const std::string& extra) {
        return host.Start(root, std::string("manifest.name = ") + kSiteName + "\nsession = e2e-session\n" + extra);
    }

    // The site's session (the default) and another one that no login may touch.
    void WriteSessions() {
        // Two sessions: the site one points at the running host, and "Other" carries extra fields
        // and a client token so the tests can check that a login rewrites none of it.
        ConnectionStore store;
        const Fields site = {{"title", kSession},       {"host", host.Address()},         {"user", "ann"},
                             {"password", "pw"},        {"savePassword", "true"},         {"application", "Solvane UX"}};
        const Fields other = {{"title", "Other"},          {"host", "otherhost"}, {"user", "bob"},
                              {"password", "secret"},      {"program", "p.sh"},   {"setProgram", "true"},
                              {"savePassword", "true"},    {"wr", "5"},           {"application", "Solvane Portal"},
                              {"uname", "othersite"}};
        // Every field, including "title", is stored under that session's own title.
        for (const Fields* fields : {&site, &other}) {
            for (const auto& [key, value] : *fields) store.SetConnectionValue(fields->at("title"), key, value);
        }
        store.SetClientToken("Other", "TOKEN_A", "1");
        // Making the site session the default lets a bare Connect log into it without choosing a
        // row.
        store.SetParameter("default_connection", kSession);
        ASSERT_TRUE(ConnectionFiles::Instance().Save(&store));
        connectionFile = orvo::test::ReadFile(GetConnectionFilePath(false));
    }

    // Reads the file from disk afresh on each call, so it shows what kelvor saved. An unknown
    // title gives an empty map, on which .at() throws and gtest reports the test as failed.
    Fields Saved(const std::string& title) {
        ConnectionStore store;
        ConnectionFiles::Instance().Load(&store);
        const Connection* connection = store.FindConnection(title);
        return connection ? connection->GetFields() : Fields();
    }

    // --log is put first, before the caller's arguments; the three output variables are added
    // after the caller's environment pairs.
    void StartKelvor(std::vector<std::string> args = {},
                     std::vector<std::pair<std::string, std::string>> environment = {}) {
        args.insert(args.begin(), {"--log", log});
        environment.insert(environment.end(), {{"ORVO_DEBUG_OUTPUT", debug},
                                               {"ORVO_MSGBOX_LOG", boxes},
                                               {"ORVO_SAMPLECLIENT_RECORD", record}});
        ASSERT_TRUE(kelvor.Start(root + "/app/kelvor", args, environment));
        // Polls up to kWaitMs for a window owned by kelvor's pid; later key presses go to this
        // window.
        window = xdo::FindWindow(kelvor.Pid(), kWaitMs);
        ASSERT_FALSE(window.empty()) << "the login window did not appear";
    }

    // Return in the login form presses Connect.
    void PressConnect() { xdo::PressKeys(window, {"Return"}); }

    std::vector<std::string> Popups() { return LinesWith(debug, "popup: "); }

    // Matches by prefix: rfind(..., 0) == 0 is true only at position 0. So "Update incomplete"
    // also matches a longer message that starts with it.
    bool WaitForPopup(const std::string& start) {
        return WaitUntil(
            [&] {
                for (const std::string& line : Popups()) {
                    if (line.rfind("popup: " + start, 0) == 0) return true;
                }
                return false;
            },
            kWaitMs);
    }

    // One JSON line per client launch, so the vector's size counts how many times the client was
    // started.
    std::vector<rapidjson::Document> ClientRecords() {
        std::vector<rapidjson::Document> records;
        for (const std::string& line : LinesWith(record, "{")) {
            records.emplace_back();
            records.back().Parse(line.c_str());
        }
        return records;
    }

    // The form takes Connect again: a second attempt reaches the host.
    void ExpectUsableForm(const std::string& hostEvent) {
        const int before = host.CountEvents(hostEvent);
        const bool again = WaitUntil(
            [&] {
                PressConnect();
                return WaitUntil([&] { return host.CountEvents(hostEvent) > before; }, 700);
            },
            kWaitMs);
        EXPECT_TRUE(again) << "Connect did not start a second attempt";
    }

    // A line "<time> " with no text: the executer's return to the form.
    bool LoggedBackToForm() {
        // Matches, e.g., "01-02-2024 10:11:12 ": a date, a time and one trailing space, with no
        // text after it.
        static const std::regex kEmpty(R"(^\d\d-\d\d-\d{4} \d\d:\d\d:\d\d $)");
        for (const std::string& line : LinesWith(log, " ")) {
            if (std::regex_match(line, kEmpty)) return true;
        }
        return false;
    }

    std::string root, log, debug, boxes, record, connectionFile, window;
    VirtualDisplay display;
    TestHost host;
    Kelvor kelvor;
};

// Gives "" when the member is missing or not a string, so a mismatch shows up as a failed
// comparison rather than a rapidjson assertion.
std::string Member(const rapidjson::Value& object, const char* name) {
    return object.HasMember(name) && object[name].IsString() ? object[name].GetString() : std::string();
}

TEST_F(EndToEnd, LoginUpdateAndClientStartThenKelvorEndsWithTheClient) {
    // One archive on the site, unpacked on arrival by the unpacking tool.
    fs::copy_file(std::string(ORVO_BIN_DIR) + "/7zdec.exe", root + "/site/client/7zdec.exe");
    orvo::test::WriteFile(root + "/notes.txt", "notes for the client\n");
    // -bso0 and -bsp0 silence 7zz's output and progress; the archive holds notes.txt, which kelvor
    // must unpack into its cache.
    ASSERT_EQ(orvo::test::RunProgram({"7zz", "a", "-bso0", "-bsp0", root + "/site/client/notes.txt.7z",
                                      root + "/notes.txt"}),
              0);
    std::string digest;
    ASSERT_EQ(orvo::test::RunProgram({"md5sum", root + "/notes.txt"}, &digest), 0);
    // md5sum prints "<32 hex digits>  <path>", so the first 32 characters are the digest of the
    // unpacked file. It is given to the host as the entry's internal_hash.
    ASSERT_TRUE(StartHost("entry.notes.txt.7z.internal_hash = " + digest.substr(0, 32) + "\n"));
    WriteSessions();
    // Snapshot taken before kelvor runs; compared with the file after it exits.
    const Fields otherBefore = Saved("Other");
    StartKelvor();

    PressConnect();

    int status = -1;
    // kelvor must exit on its own once the client is started; the host's record is printed if it
    // does not.
    ASSERT_TRUE(kelvor.WaitForExit(kWaitMs, &status)) << host.RecordText();
    EXPECT_EQ(status, 0);
    const auto records = ClientRecords();
    ASSERT_EQ(records.size(), 1u);
    const rapidjson::Value& token = records[0]["token"];
    EXPECT_TRUE(records[0]["token_valid"].GetBool());
    EXPECT_EQ(Member(token, "user"), "ann");
    EXPECT_EQ(Member(token, "pass"), "pw");
    EXPECT_EQ(Member(token, "session_name"), kSession);
    EXPECT_EQ(Member(token, "host"), host.Address());
    EXPECT_EQ(Member(token, "uname"), kSiteName);
    EXPECT_EQ(Member(token, "SITE_TOKEN"), "from the host");
    const rapidjson::Value& argv = records[0]["argv"];
    ASSERT_EQ(argv.Size(), 2u);
    EXPECT_STREQ(argv[0].GetString(), "--token");
    // The client's second argument must be the same token id the client recorded for the token it
    // received.
    EXPECT_EQ(argv[1].GetString(), Member(records[0], "token_id"));

    // The cache sits beside the copied kelvor, under app/bin/<site name>.
    const std::string cache = root + "/app/bin/" + kSiteName;
    EXPECT_TRUE(orvo::test::FileExists(cache + "/orvo.manifest"));
    EXPECT_TRUE(orvo::test::FileExists(cache + "/solvaneux.exe"));
    EXPECT_EQ(orvo::test::ReadFile(cache + "/notes.txt"), "notes for the client\n");
    EXPECT_EQ(host.CountEvents("login"), 1);

    // The session remembers the site; nothing else in the file changed.
    EXPECT_EQ(Saved(kSession).at("uname"), kSiteName);
    // The password is still saved because the session has savePassword true.
    EXPECT_EQ(Saved(kSession).at("password"), "pw");
    EXPECT_EQ(Saved("Other"), otherBefore);
}

TEST_F(EndToEnd, AnAcceptedSelfUpdateHandsOverAndTheNewProgramLogsIn) {
    // A newer kelvor on the site: another build, so another digest.
    orvo::test::WriteFile(root + "/site/client/kelvor.exe",
                          orvo::test::ReadFile(root + "/app/kelvor") + "\n# a newer build\n");
    ASSERT_TRUE(StartHost(""));
    WriteSessions();
    // Answers "yes" to the update box, so the test needs no clicks.
    StartKelvor({}, {{"ORVO_MSGBOX_ANSWERS", "yes"}});

    PressConnect();

    // The old program ends without fetching on or starting the client.
    int status = -1;
    ASSERT_TRUE(kelvor.WaitForExit(kWaitMs, &status)) << orvo::test::ReadFile(log);
    EXPECT_EQ(status, 0);
    // The box log has "title\ttext" lines.
    EXPECT_FALSE(LinesWith(boxes, "Software Update\tThere is a software update available.").empty());
    EXPECT_TRUE(ClientRecords().empty());

    // The fetched copy moved itself over the old file and started it.
    int newPid = -1;
    // The new program has a new pid, so any window is searched for and its pid returned through
    // newPid.
    const std::string newWindow = xdo::FindAnyWindow(kWaitMs, &newPid);
    ASSERT_FALSE(newWindow.empty()) << orvo::test::ReadFile(debug);
    // The installed file must now have exactly the served bytes.
    EXPECT_EQ(orvo::test::ReadFile(root + "/app/kelvor"), orvo::test::ReadFile(root + "/site/client/kelvor.exe"));

    xdo::PressKeys(newWindow, {"Return"});
    EXPECT_TRUE(WaitUntil([&] { return ClientRecords().size() == 1; }, kWaitMs)) << host.RecordText();
    // Waits for the new program to exit after starting the client; the Terminate below stops it if
    // it is still running.
    EXPECT_TRUE(WaitUntil([&] { return newPid > 0 && !orvo::process::IsRunning(newPid); }, kWaitMs));
    if (newPid > 0) orvo::process::Terminate(newPid);
    // One login from the old program and one from the new.
    EXPECT_EQ(host.CountEvents("login"), 2);
    EXPECT_EQ(ClientRecords().size(), 1u);
}

struct ReturnCase {
    const char* name;
    const char* variable;
    const char* value;
};

// gtest prints a parameter with this, so failure messages show the case name instead of raw bytes.
void PrintTo(const ReturnCase& c, std::ostream* out) { *out << c.name; }

class ClientReturn : public EndToEnd, public ::testing::WithParamInterface<ReturnCase> {};

// The sample client ends with exit code 998 or a signal. kelvor must log its return, show the form
// again and start a second client on the next Connect.
TEST_P(ClientReturn, TheFormComesBackAndConnectsAgain) {
    ASSERT_TRUE(StartHost(""));
    WriteSessions();
    StartKelvor({}, {{GetParam().variable, GetParam().value}});

    PressConnect();
    ASSERT_TRUE(WaitUntil([&] { return ClientRecords().size() == 1; }, kWaitMs)) << host.RecordText();
    // The time-stamped line with no text is written when control returns to the form.
    ASSERT_TRUE(WaitUntil([&] { return LoggedBackToForm(); }, kWaitMs));
    ASSERT_TRUE(WaitUntil([&] { return xdo::IsVisible(kelvor.Pid()); }, kWaitMs));
    EXPECT_TRUE(kelvor.Running());

    PressConnect();
    EXPECT_TRUE(WaitUntil([&] { return ClientRecords().size() == 2; }, kWaitMs)) << orvo::test::ReadFile(log);
    EXPECT_TRUE(kelvor.Running());
}

// The lambda makes each case's name its test name, e.g. ClientReturn/Exit998.
INSTANTIATE_TEST_SUITE_P(ExitOrSignal, ClientReturn,
                         ::testing::Values(ReturnCase{"Exit998", "ORVO_SAMPLECLIENT_EXIT", "998"},
                                           ReturnCase{"Signal", "ORVO_SAMPLECLIENT_SIGNAL", "1"}),
                         [](const auto& info) { return std::string(info.param.name); });

// One host fault: what the host does, what the user must see, and how the site session may change.
struct FaultCase {
    const char* name;
    const char* scenario;       // test-host keys
    const char* runnerConfig;   // nullptr: the site's usual one
    const char* environment;    // NAME=VALUE;... for kelvor, or ""
    const char* popup;          // how the message starts
    const char* box;            // a message box seen too, or ""
    const char* retryEvent;     // what the host sees of a second attempt
    bool manifestNamed;         // the host named the manifest before the fault
    bool configApplied;         // the runner configuration was applied to the session
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class HostFault : public EndToEnd, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(HostFault, EndsWithItsMessageAndAUsableFormAndKeepsTheSessions) {
    const FaultCase& c = GetParam();
    // Written before the host starts, so the fault's configuration replaces the usual one.
    if (c.runnerConfig) WriteRunnerConfig(c.runnerConfig);
    ASSERT_TRUE(StartHost(c.scenario));
    WriteSessions();
    const Fields siteBefore = Saved(kSession);
    const Fields otherBefore = Saved("Other");
    std::vector<std::pair<std::string, std::string>> environment;
    const std::string pairs = c.environment;
    // Splits "A=1;B=2" into {A,1} and {B,2}. std::min turns find's npos into the text's end for
    // the last pair, and an empty text never enters the loop.
    for (size_t start = 0; start < pairs.size();) {
        const size_t end = std::min(pairs.find(';', start), pairs.size());
        const std::string pair = pairs.substr(start, end - start);
        environment.emplace_back(pair.substr(0, pair.find('=')), pair.substr(pair.find('=') + 1));
        start = end + 1;
    }
    StartKelvor({}, environment);

    PressConnect();

    ASSERT_TRUE(WaitForPopup(c.popup)) << orvo::test::ReadFile(debug) << host.RecordText();
    // For the refusal only, a screenshot is copied beside the build. The error_code overloads let
    // a failed copy pass without failing the test.
    if (std::string(c.name) == "Refusal") {
        // What the user sees: the host's own text over the form.
        const std::string shot = root + "/refused-login.png";
        EXPECT_TRUE(xdo::Screenshot(shot));
        std::error_code ignored;
        fs::create_directories(std::string(ORVO_BIN_DIR) + "/../e2e-screens", ignored);
        fs::copy_file(shot, std::string(ORVO_BIN_DIR) + "/../e2e-screens/refused-login.png",
                      fs::copy_options::overwrite_existing, ignored);
    }
    // Checked only when the case names a box.
    if (*c.box) {
        EXPECT_FALSE(LinesWith(boxes, c.box).empty()) << orvo::test::ReadFile(boxes);
    }
    // After any fault, kelvor must still be running and must not have started a client.
    EXPECT_TRUE(kelvor.Running());
    EXPECT_TRUE(ClientRecords().empty());

    ExpectUsableForm(c.retryEvent);

    // Only these two changes are allowed. With manifestNamed the site name is saved as uname, and
    // with configApplied setProgram becomes "false"; MissingFile expects both.
    Fields siteExpected = siteBefore;
    if (c.manifestNamed) siteExpected["uname"] = kSiteName;
    // The host's policy flags are the session's from then on.
    if (c.configApplied) siteExpected["setProgram"] = "false";
    EXPECT_EQ(Saved(kSession), siteExpected);
    EXPECT_EQ(Saved("Other"), otherBefore);
}

// Pairs for the splitting loop above; they shorten the host limits so the stall cases end within
// kWaitMs.
const char kShortLimits[] = "ORVO_HOST_IDLE_TIMEOUT_MS=1500;ORVO_HOST_REPLY_LIMIT_MS=4000";
const char kDisabledConfig[] =
    "<orvo_runner><savePassword>true</savePassword><disabled>true</disabled></orvo_runner>";
const char kEfsConfig[] = "<orvo_runner><savePassword>true</savePassword><efs_required>true</efs_required></orvo_runner>";

// retryEvent is "accept" for NoGreeting, because a host that sends no greeting never sees a login.
INSTANTIATE_TEST_SUITE_P(
    TestHostFaults, HostFault,
    ::testing::Values(
        FaultCase{"Refusal", "login.reply = 52 Access denied for this workstation.\n", nullptr, "",
                  "Access denied for this workstation.", "", "login", false, false},
        FaultCase{"NoGreeting", "fault.no_greeting = 1\n", nullptr, "", "Failed to connect to remote host.", "",
                  "accept", false, false},
        FaultCase{"CloseMidFile", "fault.close_mid_frame = file\n", nullptr, "", "Failed to connect.", "", "login",
                  true, false},
        FaultCase{"MissingFile", "fault.missing = solvaneux.exe\n", nullptr, "", "Update incomplete",
                  "RESOURCE NOT FOUND solvaneux.exe", "login", true, true},
        FaultCase{"HostDisabled", "", kDisabledConfig, "", "This server has been disabled.", "", "login", true, true},
        FaultCase{"EncryptionRequired", "", kEfsConfig, "ORVO_EFS_FAIL=1",
                  "This server requires that your device has EFS encryption enabled to connect.", "", "login", true, true},
        // A host that stalls, trickles, goes silent, talks without answering
        // or announces huge strings: every connection ends within its limits
        // (shortened here) and the road ends with a message.
        FaultCase{"StallMidFrameOnLogin", "fault.stall_mid_frame = login\n", nullptr, kShortLimits,
                  "Failed to connect to remote host.", "", "login", false, false},
        FaultCase{"TrickleOnLogin", "fault.trickle = login\nfault.trickle_ms = 300\n", nullptr, kShortLimits,
                  "Failed to connect to remote host.", "", "login", false, false},
        FaultCase{"OversizedStringsOnLogin", "fault.oversized_string = login\n", nullptr, kShortLimits,
                  "Failed to connect to remote host.", "", "login", false, false},
        FaultCase{"SilentManifest", "fault.silence = file\n", nullptr, kShortLimits, "Failed to connect.", "",
                  "login", true, false},
        FaultCase{"EndlessFramesOnUpdate", "fault.endless = update\n", nullptr, kShortLimits, "Update incomplete",
                  "", "login", true, false},
        FaultCase{"StallMidFileOnUpdate", "fault.stall_mid_frame = update\n", nullptr, kShortLimits,
                  "Update incomplete", "", "login", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EndToEnd, TheHostsMessageIsShownBeforeTheBoxOfAMissingRunnerConfiguration) {
    // Without the runner configuration, kelvor shows a RESOURCE NOT FOUND box after the host's
    // message.
    fs::remove(root + "/site/usr1/conf/bvrunner.conf");
    ASSERT_TRUE(StartHost("host_message = Welcome to the lab.\n"));
    WriteSessions();
    // Set before StartKelvor, which passes boxes in the environment; both streams then interleave
    // in the order they occurred.
    boxes = debug;  // one file: boxes and popups in the order they came
    StartKelvor();

    PressConnect();

    int status = -1;
    ASSERT_TRUE(kelvor.WaitForExit(kWaitMs, &status)) << orvo::test::ReadFile(debug);
    EXPECT_EQ(status, 0);
    const std::vector<std::string> lines = LinesWith(debug, "");
    // Index of the first line starting with the text, or lines.size() when none does; this is why
    // the box's index is asserted below the size first.
    const auto at = [&](const std::string& start) {
        return std::find_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(start, 0) == 0; }) -
               lines.begin();
    };
    const auto popup = at("popup: Welcome to the lab.");
    const auto closed = at("the host's message has closed");
    const auto box = at("Message\tRESOURCE NOT FOUND");
    ASSERT_LT(box, static_cast<long>(lines.size())) << orvo::test::ReadFile(debug);
    EXPECT_LT(popup, closed) << orvo::test::ReadFile(debug);
    EXPECT_LT(closed, box) << orvo::test::ReadFile(debug);
    // The missing configuration does not stop the client from starting.
    EXPECT_EQ(ClientRecords().size(), 1u);
}

TEST_F(EndToEnd, ASessionNamedOnTheCommandLineRemembersTheSiteItLoggedInTo) {
    ASSERT_TRUE(StartHost(""));
    WriteSessions();
    {
        // Load, add and save, so the sessions already on file stay as they were.
        ConnectionStore store;
        ConnectionFiles::Instance().Load(&store);
        const Fields named = {{"title", "Named"}, {"host", host.Address()}, {"user", "ann"}, {"password", "pw"},
                              {"savePassword", "true"}, {"application", "Solvane UX"}, {"uname", "oldsite"}};
        for (const auto& [key, value] : named) store.SetConnectionValue("Named", key, value);
        ASSERT_TRUE(ConnectionFiles::Instance().Save(&store));
    }
    const Fields siteBefore = Saved(kSession);
    const Fields otherBefore = Saved("Other");
    // The login itself given on the command line hides the Session row.
    StartKelvor({"--session", "Named", "--host", host.Address(), "--user", "ann", "--password", "pw"});

    PressConnect();

    int status = -1;
    ASSERT_TRUE(kelvor.WaitForExit(kWaitMs, &status)) << orvo::test::ReadFile(log);
    const auto records = ClientRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Member(records[0]["token"], "session_name"), "Named");
    EXPECT_EQ(Saved("Named").at("uname"), kSiteName);
    EXPECT_EQ(Saved("Named").at("password"), "pw");
    EXPECT_EQ(Saved(kSession), siteBefore);
    EXPECT_EQ(Saved("Other"), otherBefore);
    // A session named on the command line does not become the default.
    EXPECT_EQ(ConnectionFiles::Instance().GetDefaultConnection(), kSession);
}

// A session the command line creates is selected with the focus in User:
// the user types the password and presses Enter. A new user may give the
// host with its port, as the command line takes it: the login goes there.
struct CreatedSession {
    const char* name;
    const char* title;
    const char* port;  // written after the host's address
};

void PrintTo(const CreatedSession& c, std::ostream* out) { *out << c.name; }

class CreatedSessionLogin : public EndToEnd, public ::testing::WithParamInterface<CreatedSession> {};

TEST_P(CreatedSessionLogin, IsSelectedAndAsksForThePassword) {
    const CreatedSession& row = GetParam();
    ASSERT_TRUE(StartHost(""));
    StartKelvor({"--createsession", std::string(row.title) + "|" + host.Address() + row.port + "|ann|y|1"});
    xdo::PressKeys(window, {"Tab"});
    xdo::Type(window, "typed-pw");
    PressConnect();

    int status = -1;
    ASSERT_TRUE(kelvor.WaitForExit(kWaitMs, &status)) << orvo::test::ReadFile(log);
    EXPECT_EQ(status, 0);
    const auto records = ClientRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Member(records[0]["token"], "session_name"), row.title);
    EXPECT_EQ(Member(records[0]["token"], "pass"), "typed-pw");
    // In both rows the token's host is host.Address() alone, without the row's port suffix.
    EXPECT_EQ(Member(records[0]["token"], "host"), host.Address()) << "the default port is not repeated";
    EXPECT_EQ(Saved(row.title).at("uname"), kSiteName);
    // Unlike --session, --createsession makes the new session the default.
    EXPECT_EQ(ConnectionFiles::Instance().GetDefaultConnection(), row.title);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, CreatedSessionLogin,
                         ::testing::Values(CreatedSession{"HostAlone", "Fresh", ""},
                                           CreatedSession{"HostWithItsPort", "Ported", ":4000"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A port where nothing listens ends with a message that names the address
// tried and the system's reason, and the form stays usable.
TEST_F(EndToEnd, AConnectionThatFailsNamesTheAddressAndWhy) {
    ASSERT_TRUE(StartHost(""));
    // Port 1 on loopback has no listener, so the connect is refused.
    StartKelvor({"--createsession", "Nowhere|" + host.Address() + ":1|ann|y|1"});
    xdo::PressKeys(window, {"Tab"});
    xdo::Type(window, "typed-pw");
    PressConnect();

    // The message must give the address with the port as tried, then the system's reason.
    const std::string expected = "Failed to connect to remote host. " + host.Address() + ":1: Connection refused";
    ASSERT_TRUE(WaitForPopup(expected)) << orvo::test::ReadFile(debug);
    const std::string shot = root + "/connect-failed.png";
    EXPECT_TRUE(xdo::Screenshot(shot));
    std::error_code ignored;
    // Errors go to the error_code, so a failed screenshot copy never fails the test.
    fs::create_directories(std::string(ORVO_BIN_DIR) + "/../e2e-screens", ignored);
    fs::copy_file(shot, std::string(ORVO_BIN_DIR) + "/../e2e-screens/connect-failed.png",
                  fs::copy_options::overwrite_existing, ignored);
    EXPECT_TRUE(kelvor.Running());
    EXPECT_TRUE(ClientRecords().empty());
}

}  // namespace
