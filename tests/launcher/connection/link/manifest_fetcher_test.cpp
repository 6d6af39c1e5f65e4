/*
 * Tests ManifestFetcher end to end against the child test host, which plays the login and file
 * servers from a scenario text and serves the files that SetUp writes. Run performs one fetch,
 * delivers events until the kDone report (999) and returns the fetcher's reports in order. The
 * tests compare those codes and texts, then read the host's record of the frames on the login
 * connection and the manifest connection. Connections are numbered per host in the order they are
 * opened: a fetch that logs in opens the login connection first and the manifest connection
 * second. This is why the variant test steps its connection number by two.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "launcher/app/connection.h"
#include "launcher/app/connection_files.h"
#include "launcher/app/runner_options.h"
#include "launcher/connection/manifest.h"
#include "launcher/connection/manifest_fetcher.h"
#include "launcher/connection/md5.h"
#include "link_support.h"
#include "platform/winapi/identity.h"
#include "platform/helpers/paths.h"
#include "support/test_env.h"

namespace {

using link_test::RecordLine;
using Reports = std::vector<std::pair<int, std::string>>;

// The path the host expects to be asked for. It must arrive as the payload of the 250 frame on the
// manifest connection.
constexpr const char* kManifestRequest = "/usr1/manifests/site.xml";
// The leading text of every connect-failure report. Failed appends the address and the reason.
constexpr const char* kConnectFailed = "Failed to connect to remote host.";

class FetchTest : public ::testing::Test {
protected:
    // One of the served files holds a NUL, so the manifest digest is checked against bytes that
    // are not plain text.
    void SetUp() override {
        link_test::EnsureCipher();
        files_ = orvo::test::MakeTempFolder("served");
        orvo::paths::MakeFolders(files_ + "/client/lib");
        orvo::test::WriteFile(files_ + "/client/kelvor.exe", "program bytes");
        orvo::test::WriteFile(files_ + "/client/lib/foo.dll", std::string("lib\0bytes", 9));
    }

    // Every scenario gets the manifest path, the name "site" and the one user alice. `extra` is
    // appended last.
    bool StartHost(const std::string& extra) {
        return host_.Start(std::string("manifest.request = ") + kManifestRequest +
                               "\nmanifest.name = site\nusers = alice:secret\n" + extra,
                           files_);
    }

    // Runs one fetch to its 999 (bounded) and gives the reports in order.
    Reports Run(const std::string& host, const std::string& user, const std::string& password, int port,
                const std::string& wr = "", bool newPassword = false) {
        // The collector lives only for this call, so reports from one run never mix with the next.
        link_test::ReportCollector collector;
        ManifestFetcher fetcher(collector.Id(), nullptr, "Main");
        fetcher.Fetch(host, user, password, port, wr, newPassword);
        EXPECT_TRUE(collector.WaitForReport(ManifestFetcher::kDone)) << "no 999";
        // Receiving kDone must coincide with the fetcher reporting itself finished.
        EXPECT_TRUE(fetcher.IsFinished());
        return collector.reports;
    }

    Reports Run(const std::string& user, const std::string& password) {
        return Run(host_.Address(), user, password, host_.Port());
    }

    std::vector<int> Codes(const Reports& reports) {
        std::vector<int> codes;
        for (const auto& r : reports) codes.push_back(r.first);
        return codes;
    }

    bool HostClosed(int conn) {
        return host_.WaitFor([conn](const RecordLine& l) { return l.conn == conn && l.event == "closed"; });
    }

    std::string files_;
    link_test::TestHost host_;
};

TEST_F(FetchTest, LoginThenManifestReportsInOrderAndTheHostSeesTheWholeRoad) {
    orvo::test::WriteFile(files_ + "/host.xml", "<orvo_runner><hostDisabled>false</hostDisabled></orvo_runner>");
    ASSERT_TRUE(StartHost(
        "session = S-77\nhost_message = Welcome\nhost_settings = " + files_ + "/host.xml\nuser_settings.text = <orvo_runner/>"));
    const Reports reports = Run("alice", "secret");
    // The report order is 3 session, 4 host message, 5 host settings, 6 user settings, 2 manifest
    // name, 1 manifest text, then 999, as the texts checked below show.
    ASSERT_EQ(Codes(reports), (std::vector<int>{3, 4, 5, 6, 2, 1, 999}));
    EXPECT_EQ(reports[0].second, "S-77");
    EXPECT_EQ(reports[1].second, "Welcome");
    EXPECT_EQ(reports[2].second, "<orvo_runner><hostDisabled>false</hostDisabled></orvo_runner>");
    // The user-settings text is prefixed with the name given to the fetcher and the user: "Main" +
    // "~" + "alice" + "@".
    EXPECT_EQ(reports[3].second, "Main~alice@<orvo_runner/>");
    EXPECT_EQ(reports[4].second, "site");
    EXPECT_EQ(reports[6].second, "");

    // The manifest lists the served files with digests the client agrees with.
    Manifest manifest(orvo::test::MakeTempFolder("cache"));
    // reports[5] is the manifest text itself. Parsing it shows that the client agrees with the
    // host on the names and digests.
    ASSERT_TRUE(manifest.Parse(reports[5].second));
    ASSERT_EQ(manifest.GetCount(), 2u);
    EXPECT_EQ(manifest.GetEntry(0)->name, "kelvor.exe");
    EXPECT_EQ(manifest.GetEntry(0)->hash, wxMD5::DigestOfText("program bytes"));
    EXPECT_EQ(manifest.GetEntry(1)->name, "lib/foo.dll");
    EXPECT_EQ(manifest.GetEntry(1)->hash, wxMD5::DigestOfFile(files_ + "/client/lib/foo.dll"));

    ASSERT_TRUE(HostClosed(1));
    ASSERT_TRUE(HostClosed(2));
    // Login connection: identity first, the environment block in order, the login.
    const std::vector<RecordLine> login = host_.Frames(1, "in");
    std::vector<std::string> seen;
    for (const RecordLine& l : login) {
        // Code 95 frames are told apart by the name in their string1, and the other frames by code
        // alone.
        seen.push_back(std::to_string(l.code) + (l.code == 95 ? " " + l.string1 : ""));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "95 SERVER_NAME", "95 SERVER_PORT", "25", "95 CLIENT_VERSION",
                                              "95 CLIENT_IP", "95 CLIENT_PC_NAME", "95 CLIENT_MAC_ADDRESS", "65"}));
    ASSERT_EQ(login.size(), 9u);
    EXPECT_EQ(login[0].payload, GetClientId() + " " + GetVersionString() + " protocol 0.21\r\n");
    EXPECT_FALSE(login[0].decrypted) << "the identity travels plain";
    EXPECT_EQ(login[1].string2, host_.Address());
    EXPECT_EQ(login[2].string2, std::to_string(host_.Port()));
    EXPECT_EQ(login[3].string2, "2");
    EXPECT_EQ(login[4].string2, GetVersionString());
    EXPECT_EQ(login[6].string2, orvo::identity::ComputerName());
    // Frames 1 to 7 carry their values in string2 and have empty payloads.
    for (int i = 1; i < 8; ++i) EXPECT_EQ(login[i].payloadLen, 0u);
    EXPECT_TRUE(login[8].decrypted);
    EXPECT_EQ(login[8].plain, "alice:secret: systemUpdate compat=2056:");
    // The encrypted payload is a whole number of 8-byte blocks, and it differs from the plain text
    // checked above.
    EXPECT_EQ(login[8].payloadLen % 8, 0u);
    EXPECT_NE(login[8].payload, login[8].plain) << "the login travels encrypted";

    // Manifest connection: identity and the fetch, plain, with the session.
    const std::vector<RecordLine> fetch = host_.Frames(2, "in");
    ASSERT_EQ(fetch.size(), 2u);
    EXPECT_EQ(fetch[0].code, 1);
    EXPECT_EQ(fetch[1].code, 250);
    EXPECT_EQ(fetch[1].payload, kManifestRequest);
    EXPECT_EQ(fetch[1].string2, "S-77");
    EXPECT_FALSE(fetch[1].decrypted);
}

TEST_F(FetchTest, ManifestBytesReachTheReportExactlyAsTheHostSentThem) {
    // A name with "é" and a text with "ü": Latin-1 bytes are no UTF-8, and
    // neither kind may be re-encoded on its way to the parser.
    const struct {
        const char* what;
        std::string xml;
        std::string name;
    } cases[] = {
        {"Latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<orvo_manifest><files>"
                    "<file name=\"caf\xE9.dll\" run=\"gr\xFC\xDF\"/></files></orvo_manifest>",
         "caf\xE9.dll"},
        {"UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<orvo_manifest><files>"
                  "<file name=\"caf\xC3\xA9.dll\" run=\"gr\xC3\xBC\xC3\x9F\"/></files></orvo_manifest>",
         "caf\xC3\xA9.dll"},
    };
    // Each case stops and restarts the host so that `manifest.file` takes effect.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string manifestFile = files_ + "/" + c.what + ".xml";
        orvo::test::WriteFile(manifestFile, c.xml);
        host_.Stop();
        ASSERT_TRUE(StartHost("manifest.file = " + manifestFile));
        const Reports reports = Run("alice", "secret");
        // This scenario has no session or host texts, so only the name, the manifest and done are
        // reported.
        ASSERT_EQ(Codes(reports), (std::vector<int>{2, 1, 999}));
        EXPECT_EQ(reports[1].second, c.xml);
        Manifest manifest(orvo::test::MakeTempFolder("cache"));
        ASSERT_TRUE(manifest.Parse(reports[1].second));
        ASSERT_EQ(manifest.GetCount(), 1u);
        EXPECT_EQ(manifest.GetEntry(0)->name, c.name);
        // FileName must keep the raw bytes as well, in either encoding.
        EXPECT_EQ(manifest.GetEntry(0)->FileName(), c.name);
    }
}

TEST_F(FetchTest, LoginRequestVariants) {
    // With an empty user list the host still lets bob log in whatever the password, as every case
    // reaching 2, 1, 999 shows.
    ASSERT_TRUE(StartHost("users ="));
    // A work request puts "zi5sandbox <wr>" before the request text. A password change sends code
    // 64 instead of 65, with the password text passed on as given.
    const struct {
        const char* name;
        std::string wr;
        bool newPassword;
        std::string password;
        int code;
        std::string plain;
    } cases[] = {
        {"plain login", "", false, "pw", 65, "bob:pw: systemUpdate compat=2056:"},
        {"work request", "4711", false, "pw", 65, "bob:pw:zi5sandbox 4711 systemUpdate compat=2056:"},
        {"password change", "", true, std::string("old\x1cnew"), 64,
         std::string("bob:old\x1cnew: systemUpdate compat=2056:")},
    };
    // Each successful fetch opens two connections, login then manifest, so the login of the n-th
    // case is connection 2n-1.
    int conn = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reports reports = Run(host_.Address(), "bob", c.password, host_.Port(), c.wr, c.newPassword);
        EXPECT_EQ(Codes(reports), (std::vector<int>{2, 1, 999}));
        ASSERT_TRUE(HostClosed(conn));
        const std::vector<RecordLine> in = host_.Frames(conn, "in");
        ASSERT_FALSE(in.empty());
        EXPECT_EQ(in.back().code, c.code);
        EXPECT_EQ(in.back().plain, c.plain);
        conn += 2;
    }
}

// The port comes from RunnerOptions, and the host, user, password and work request come from the
// Connection values.
TEST_F(FetchTest, OptionsAndConnectionGiveHostPortUserAndWorkRequest) {
    ASSERT_TRUE(StartHost(""));
    RunnerOptions options;
    options.SetPort(host_.Port());
    Connection connection;
    connection.SetValue("host", host_.Address());
    connection.SetValue("user", "alice");
    connection.SetValue("password", "secret");
    connection.SetValue("wr", "12");
    link_test::ReportCollector collector;
    ManifestFetcher fetcher(collector.Id(), &options, "Main");
    fetcher.Fetch(&connection, false);
    fetcher.Fetch(&connection, false);  // once only
    ASSERT_TRUE(collector.WaitForReport(ManifestFetcher::kDone));
    EXPECT_EQ(Codes(collector.reports), (std::vector<int>{2, 1, 999}));
    ASSERT_TRUE(HostClosed(2));
    EXPECT_EQ(host_.Frames(1, "in").back().plain, "alice:secret:zi5sandbox 12 systemUpdate compat=2056:");
    // Connection 3 would be a third connection. With zero seconds the record is checked once,
    // after connection 2 has already closed.
    EXPECT_FALSE(host_.WaitFor([](const RecordLine& l) { return l.conn == 3; }, 0)) << "a second Fetch sends nothing";
}

TEST_F(FetchTest, PortAndRequestTexts) {
    // A port of zero or below falls back to 4000.
    EXPECT_EQ(ManifestFetcher::PortText(0), "4000");
    EXPECT_EQ(ManifestFetcher::PortText(-5), "4000");
    EXPECT_EQ(ManifestFetcher::PortText(4100), "4100");
    // An empty work request leaves a leading space, which shows up after the password's colon in a
    // login such as "alice:secret: systemUpdate compat=2056:".
    EXPECT_EQ(ManifestFetcher::RequestText(""), " systemUpdate compat=2056");
    EXPECT_EQ(ManifestFetcher::RequestText("9"), "zi5sandbox 9 systemUpdate compat=2056");
}

// Login replies 52, 57 and 58 become reports -1, -2 and -3 with the host's text. An unknown user
// and a manifest name containing ".." also give -1. A missing manifest gives -4 after the name has
// been reported.
TEST_F(FetchTest, RefusalsEndWithTheirCodeAndText) {
    const struct {
        const char* scenario;
        const char* user;
        Reports expected;
    } cases[] = {
        {"login.reply = 52 No access today", "alice", {{-1, "No access today"}, {999, ""}}},
        {"login.reply = 57 Host busy", "alice", {{-2, "Host busy"}, {999, ""}}},
        {"login.reply = 58 Password expired!", "alice", {{-3, "Password expired!"}, {999, ""}}},
        {"", "mallory", {{-1, "Invalid user name or password."}, {999, ""}}},
        {"fault.missing = /usr1/manifests/site.xml",
         "alice",
         {{2, "site"}, {-4, "Failed to locate manifest on server."}, {999, ""}}},
        {"manifest.name = ../outside", "alice", {{-1, "The host named an invalid manifest."}, {999, ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        link_test::TestHost host;
        ASSERT_TRUE(host.Start(std::string("manifest.request = ") + kManifestRequest +
                                   "\nmanifest.name = site\nusers = alice:secret\n" + c.scenario,
                               files_));
        EXPECT_EQ(Run(host.Address(), c.user, "secret", host.Port()), c.expected);
    }
}

// The failure names the address tried and why, after the form's usual text.
Reports Failed(const std::string& address, const std::string& reason) {
    // The address is written as host:port, followed by ": " and the reason.
    return {{-2, std::string(kConnectFailed) + " " + address + ": " + reason}, {999, ""}};
}

// Faults on the login connection end with -2 and a reason. Faults on the manifest connection end
// with just the name and done, with no manifest report.
TEST_F(FetchTest, BrokenHostsEndWithAnErrorThenDone) {
    const struct {
        const char* scenario;
        const char* reason;  // nullptr: the login went through
    } cases[] = {
        {"fault.no_greeting = 1", "the host sent no greeting"},
        {"fault.close_mid_frame = login", "the host closed the connection"},
        {"fault.close_before_reply = login", "the host closed the connection"},
        {"fault.oversized_length = login", "the host sent more than is accepted"},
        {"fault.negative_length = login", "the host sent more than is accepted"},
        // The manifest connection failing is not reported, only its end.
        {"fault.close_mid_frame = file", nullptr},
        {"fault.oversized_length = file", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        link_test::TestHost host;
        ASSERT_TRUE(host.Start(std::string("manifest.request = ") + kManifestRequest + "\nmanifest.name = site\n" +
                                   c.scenario,
                               files_));
        // The address text is built the same way the fetcher builds it, host text + ":" + port.
        const std::string address = host.Address() + ":" + std::to_string(host.Port());
        const Reports expected = c.reason ? Failed(address, c.reason) : Reports{{2, "site"}, {999, ""}};
        EXPECT_EQ(Run(host.Address(), "alice", "secret", host.Port()), expected);
    }
}

// None of these reach the host: a port that refuses connections, a host text that already holds a
// port, and an empty host.
TEST_F(FetchTest, HostsThatCannotBeReachedEndWithAnErrorThenDone) {
    ASSERT_TRUE(StartHost(""));
    const int unused = link_test::UnusedPort();
    const std::string port = std::to_string(host_.Port());
    const struct {
        const char* name;
        std::string host;
        int port;
        Reports expected;
    } cases[] = {
        {"nothing listening", host_.Address(), unused,
         Failed(host_.Address() + ":" + std::to_string(unused), "Connection refused")},
        {"host text with a port", host_.Address() + ":" + port, host_.Port(),
         Failed(host_.Address() + ":" + port + ":" + port, "host text carries a port")},
        {"empty host", "", host_.Port(), Failed(":" + port, "no host name")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c.host, "alice", "secret", c.port), c.expected);
    }
    EXPECT_FALSE(host_.WaitFor([](const RecordLine& l) { return l.event == "accept"; }, 0))
        << "no connection reached the host";
}

// The debug output path is set through the environment before the fetch, so the unknown code 77
// can be found logged as "Received 77". The only extra report is the session (3), ahead of the
// name, the manifest and done.
TEST_F(FetchTest, KeepAlivesEndMarksAndUnknownCodesDoNotDisturbTheLogin) {
    const std::string debugLog = orvo::test::TestRoot() + "/debug.txt";
    setenv("ORVO_DEBUG_OUTPUT", debugLog.c_str(), 1);
    ASSERT_TRUE(StartHost("login.keepalives = 2\nend_mark = 1\nextra_code = 77\nsession = S"));
    EXPECT_EQ(Codes(Run("alice", "secret")), (std::vector<int>{3, 2, 1, 999}));
    ASSERT_TRUE(HostClosed(1));
    std::vector<RecordLine> answers;
    for (const RecordLine& l : host_.Frames(1, "in")) {
        if (l.code == 7) answers.push_back(l);
    }
    ASSERT_EQ(answers.size(), 2u);
    // On the login connection the keep-alive answers travel encrypted, with "ping" as their plain
    // text.
    EXPECT_TRUE(answers[0].decrypted);
    EXPECT_EQ(answers[0].plain, "ping");
    EXPECT_EQ(answers[0].id, 4242);
    EXPECT_EQ(answers[0].string1, "keep");
    EXPECT_NE(orvo::test::ReadFile(debugLog).find("Received 77"), std::string::npos);
    // The variable is removed so later tests write no debug file.
    unsetenv("ORVO_DEBUG_OUTPUT");
}

}  // namespace
