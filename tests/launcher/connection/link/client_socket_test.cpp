/*
 * Drives ClientSocket::Open against a child test host process and checks both ends of each
 * connection: the events a ReportCollector receives on this thread, and the frames the host writes
 * to its record. Each test starts the host with a scenario text and opens a file connection. It
 * then waits for the close event and reads the host's record for the frames on numbered
 * connections, which are counted from 1 for each host. The tests cover the order of identity and
 * request, the greeting limit, keep-alive answers, a large payload to a slow reader, unusable
 * addresses, hostile hosts under short limits, and replies streamed to spool files beside their
 * destination.
 */
#include <gtest/gtest.h>

#include <netdb.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "launcher/app/connection_files.h"
#include "launcher/app/event_target_handler.h"
#include "launcher/connection/client_socket.h"
#include "launcher/connection/md5.h"
#include "platform/helpers/paths.h"
#include "support/test_env.h"
#include "link_support.h"

namespace {

using link_test::RecordLine;

// Each test gets its own host through host_. SetUp puts the cipher settings in place before any
// socket is opened, because they are read when the cipher is first used.
class ClientSocketTest : public ::testing::Test {
protected:
    void SetUp() override { link_test::EnsureCipher(); }

    // Opens a file connection asking for `name`.
    void Fetch(uint32_t target, const std::string& name, const std::vector<int32_t>& awaited = {251, 1201}) {
        // The request is code 250 with an empty string1 and the name as its payload. The session
        // string travels in string2, as the host's record in the first test shows.
        Message request(0, 250, "", "", name);
        request.SetSessionString("SESSION-9");
        // `awaited` lists the reply codes after which the connection ends: 251 or 1201 by default.
        // The user and password are fixed placeholders.
        ClientSocket::Open(target, "u", "p", host_.Address(), std::to_string(host_.Port()), request, "Test Socket", {},
                           awaited);
    }

    // Polls the host's record, for up to the default 20 seconds, for the host's own "closed" event
    // on connection `conn`. The client's close event alone does not show that the host has
    // recorded every incoming frame.
    bool HostClosed(int conn) {
        return host_.WaitFor([conn](const RecordLine& l) { return l.conn == conn && l.event == "closed"; });
    }

    link_test::TestHost host_;
};

// The host sends an extra code 77 and an end mark before its reply. The missing file gives the
// awaited 1201, which ends the connection. The host must see exactly two frames: the identity and
// the plain request.
TEST_F(ClientSocketTest, FileConnectionSendsIdentityThenTheRequestAndEndsOnAnAwaitedCode) {
    ASSERT_TRUE(host_.Start("extra_code = 77\nend_mark = 1", orvo::test::MakeTempFolder("files")));
    link_test::ReportCollector collector;
    Fetch(collector.Id(), "client/missing.dll");
    ASSERT_TRUE(collector.WaitForClosed());
    EXPECT_EQ(collector.connectFailed, 0);
    // 77 is not awaited, yet it still reaches the target ahead of 1201, in the order it arrived.
    EXPECT_EQ(collector.socketMessages, (std::vector<int>{77, 1201})) << "2000 is never passed on";

    ASSERT_TRUE(HostClosed(1));
    const std::vector<RecordLine> in = host_.Frames(1, "in");
    ASSERT_EQ(in.size(), 2u);
    EXPECT_EQ(in[0].code, 1);
    // 175 is the marker that the frame-reader tests also build their headers with.
    EXPECT_EQ(in[0].marker, 175);
    // The identity line is the client id, the version and the protocol text, ended by CRLF.
    EXPECT_EQ(in[0].payload, GetClientId() + " " + GetVersionString() + " protocol 0.21\r\n");
    EXPECT_EQ(in[1].code, 250);
    EXPECT_EQ(in[1].string1, "");
    EXPECT_EQ(in[1].string2, "SESSION-9");
    EXPECT_EQ(in[1].payload, "client/missing.dll") << "file connections carry plain payloads";
}

// The greeting is exactly kGreetingMaxBytes long and has no line feed. The client must stop at the
// limit and treat what follows as frames, or the 1201 would be lost inside the greeting.
TEST_F(ClientSocketTest, GreetingStopsAtItsLimitWithoutALineFeed) {
    ASSERT_TRUE(host_.Start("greeting_raw = 1\ngreeting = " + std::string(ClientSocket::kGreetingMaxBytes, 'G'),
                            orvo::test::MakeTempFolder("files")));
    link_test::ReportCollector collector;
    Fetch(collector.Id(), "x");
    ASSERT_TRUE(collector.WaitForClosed());
    EXPECT_EQ(collector.connectFailed, 0);
    EXPECT_EQ(collector.socketMessages, std::vector<int>{1201}) << "the next bytes were read as frames";
}

// The host pings twice on each connection. The client answers each ping with code 7, echoing its
// id, strings and payload, and never passes the pings to the target. The second fetch has no
// target at all, so the answers cannot depend on a registered handler.
TEST_F(ClientSocketTest, KeepAliveIsAnsweredEvenWithoutAHandlerAndNeverPassedOn) {
    ASSERT_TRUE(host_.Start("file.keepalives = 2", orvo::test::MakeTempFolder("files")));
    link_test::ReportCollector collector;
    Fetch(collector.Id(), "x");
    ASSERT_TRUE(collector.WaitForClosed());
    EXPECT_EQ(collector.socketMessages, std::vector<int>{1201});

    // With kNoEventTarget nothing is collected, so the end is judged only by the host's "closed"
    // event on connection 2.
    Fetch(kNoEventTarget, "y");
    ASSERT_TRUE(HostClosed(2));
    for (int conn : {1, 2}) {
        SCOPED_TRACE(conn);
        std::vector<RecordLine> answers;
        for (const RecordLine& l : host_.Frames(conn, "in")) {
            if (l.code == 7) answers.push_back(l);
        }
        // The ids rise by one, 4242 then 4243, in the order of the pings.
        ASSERT_EQ(answers.size(), 2u);
        EXPECT_EQ(answers[0].id, 4242);
        EXPECT_EQ(answers[1].id, 4243);
        EXPECT_EQ(answers[0].string1, "keep");
        EXPECT_EQ(answers[0].string2, "alive");
        EXPECT_EQ(answers[0].payload, "ping");
    }
}

TEST_F(ClientSocketTest, LargePayloadToASlowReaderArrivesWhole) {
    // The host reads slowly, so a 4 MiB request fills the socket buffers and the client has to
    // keep sending the remainder until all of it is out.
    ASSERT_TRUE(host_.Start("fault.slow_read = 32768:1", orvo::test::MakeTempFolder("files")));
    std::string name(4 * 1024 * 1024, '\0');
    // Letters cycle with stride 7 (i=0 'a', i=1 'h', i=2 'o'), so a block that is dropped or
    // repeated changes the digest.
    for (size_t i = 0; i < name.size(); ++i) name[i] = static_cast<char>('a' + (i * 7) % 26);
    link_test::ReportCollector collector;
    Fetch(collector.Id(), name);
    // The bound is 60 seconds, three times the default, to leave room for the slow transfer.
    ASSERT_TRUE(collector.WaitForClosed(60));
    ASSERT_TRUE(HostClosed(1));
    const std::vector<RecordLine> in = host_.Frames(1, "in");
    ASSERT_EQ(in.size(), 2u);
    // The host's recorded length and MD5 must match the name byte for byte.
    EXPECT_EQ(in[1].payloadLen, name.size());
    EXPECT_EQ(in[1].plainMd5, wxMD5::DigestOfText(name));
    // The host's 1201 echoes the 4 MiB name as its string1: above the cap
    // for a string, so it is refused rather than held.
    EXPECT_TRUE(collector.socketMessages.empty());
}

// Each unusable address must still give exactly one connect-failed event and one closed event, and
// the end reason must name the cause. None of the cases may reach the host.
TEST_F(ClientSocketTest, UnusableAddressesStillReportFailureAndCloseSayingWhy) {
    ASSERT_TRUE(host_.Start("", orvo::test::MakeTempFolder("files")));
    const struct {
        const char* name;
        std::string host;
        std::string port;
        std::string reason;
    } cases[] = {
        {"empty host", "", std::to_string(host_.Port()), "no host name"},
        {"host with its own port", host_.Address() + ":" + std::to_string(host_.Port()), "4000",
         "host text carries a port"},
        {"no port", host_.Address(), "none", "port out of range"},
        {"nothing listening", host_.Address(), std::to_string(link_test::UnusedPort()), std::strerror(ECONNREFUSED)},
        // A name with an empty label is refused by the resolver itself,
        // before any name server is asked.
        {"name that does not resolve", "no..such..host", "4000", gai_strerror(EAI_NONAME)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        link_test::ReportCollector collector;
        Message request(0, 250, "", "", "x");
        // Empty user and password. Only 251 is awaited.
        ClientSocket::Open(collector.Id(), "", "", c.host, c.port, request, "Bad", {}, {251});
        ASSERT_TRUE(collector.WaitForClosed());
        EXPECT_EQ(collector.connectFailed, 1);
        EXPECT_EQ(collector.closed, 1);
        EXPECT_EQ(collector.endReasons, std::vector<std::string>{c.reason});
    }
    // With zero seconds, WaitFor reads the record once and does not wait.
    EXPECT_FALSE(host_.WaitFor([](const RecordLine& l) { return l.event == "accept"; }, 0))
        << "none of them reached the host";
}

}  // namespace

namespace {

// A file connection that streams code 251 beside `beside`, with short limits.
// The gap between the time-out between bytes and the host's trickle is wide,
// so a slow or loaded machine cannot turn one ending into the other.
void FetchWithLimits(const link_test::TestHost& host, uint32_t target, const std::string& name,
                     const std::string& beside) {
    // Sets a 2 s idle time-out between bytes and a 5 s limit for the whole reply. Held payloads
    // are capped at 65536 bytes. Code 251 replies are streamed to a file beside `beside` whatever
    // their size, as the streaming test shows.
    ConnectionLimits limits;
    limits.idleTimeoutMs = 2000;
    limits.replyLimitMs = 5000;
    limits.frames.maxPayloadBytes = 64 * 1024;
    limits.frames.streamCode = 251;
    limits.frames.streamBeside = beside;
    Message request(0, 250, "", "", name);
    ClientSocket::Open(target, "u", "p", host.Address(), std::to_string(host.Port()), request, "Limited Socket", {},
                       {251, 1201}, limits);
}

// Lists the folder with ls -A, so hidden ".part-" spool files are listed too, one name per output
// line. Empty output gives an empty vector.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    std::string listing;
    orvo::test::RunProgram({"/bin/ls", "-A", folder}, &listing);
    // For "a\nb\n": start 0 finds 1 and gives "a", start 2 finds 3 and gives "b", and start 4
    // equals the size, which ends the loop. A last line without '\n' is taken whole through npos.
    for (size_t start = 0; start < listing.size();) {
        const size_t end = listing.find('\n', start);
        names.push_back(listing.substr(start, end - start));
        start = end == std::string::npos ? listing.size() : end + 1;
    }
    return names;
}

}  // namespace

// Each scenario runs against its own fresh host that serves a file, with an empty cache folder as
// the destination. The connection must end with the expected reason, pass on no spool and leave
// nothing in the cache.
TEST_F(ClientSocketTest, HostileHostsEndWithinTheLimitsSayWhyAndLeaveNoFile) {
    // A stall or silence goes past the 2 s idle limit. A trickle every 100 ms stays under that
    // limit but runs past the 5 s reply limit, as does an endless reply. An oversized string is
    // refused as a frame.
    const struct {
        const char* scenario;
        int reason;
    } cases[] = {
        {"fault.stall_mid_frame = file", ClientSocket::kIdleTimeout},
        {"fault.silence = file", ClientSocket::kIdleTimeout},
        {"fault.trickle = file\nfault.trickle_ms = 100", ClientSocket::kReplyTimeout},
        {"fault.endless = file", ClientSocket::kReplyTimeout},
        {"fault.oversized_string = file", ClientSocket::kRefusedFrame},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        link_test::TestHost host;
        const std::string files = orvo::test::MakeTempFolder("files");
        ASSERT_TRUE(orvo::paths::MakeFolders(files + "/client"));
        orvo::test::WriteFile(files + "/client/a.bin", "content");
        ASSERT_TRUE(host.Start(c.scenario, files));
        const std::string cache = orvo::test::MakeTempFolder("cache");
        link_test::ReportCollector collector;
        FetchWithLimits(host, collector.Id(), "a.bin", cache + "/a.bin");
        // The 30-second bound leaves room above the 5 s reply limit.
        ASSERT_TRUE(collector.WaitForClosed(30));
        EXPECT_EQ(collector.closeReasons, std::vector<int>{c.reason});
        EXPECT_TRUE(collector.spools.empty()) << "no answer was passed on";
        EXPECT_EQ(Entries(cache), std::vector<std::string>{}) << "a partial file was left";
    }
}

TEST_F(ClientSocketTest, FileRepliesStreamToDiskAroundTheHeldPayloadCap) {
    // Sizes around the cap for payloads held in memory: every one goes to a
    // file beside its destination, with the digest of what arrived.
    const std::string files = orvo::test::MakeTempFolder("files");
    ASSERT_TRUE(orvo::paths::MakeFolders(files + "/client"));
    // The sizes are 0, 1, one byte below, at and one byte above the 64 KiB cap set by
    // FetchWithLimits, and 3 MiB plus an odd tail of 7 bytes.
    const size_t sizes[] = {0, 1, 64 * 1024 - 1, 64 * 1024, 64 * 1024 + 1, 3 * 1024 * 1024 + 7};
    for (size_t size : sizes) {
        std::string bytes(size, '\0');
        // Byte i is (i*31) xor (i>>9), truncated to char. For example, i=512 gives 15872 xor 1 =
        // 0x3E01, whose low byte is 0x01.
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31) ^ (i >> 9));
        orvo::test::WriteFile(files + "/client/f" + std::to_string(size), bytes);
    }
    ASSERT_TRUE(host_.Start("record = none", files));
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        const std::string name = "f" + std::to_string(size);
        const std::string cache = orvo::test::MakeTempFolder("cache");
        link_test::ReportCollector collector;
        FetchWithLimits(host_, collector.Id(), name, cache + "/" + name);
        ASSERT_TRUE(collector.WaitForClosed(30));
        // Only the 251 reply arrives, and it carries exactly one spool.
        ASSERT_EQ(collector.socketMessages, std::vector<int>{251});
        ASSERT_EQ(collector.spools.size(), 1u);
        const PayloadSpool& spool = *collector.spools[0];
        EXPECT_TRUE(spool.IsOk()) << spool.GetError();
        EXPECT_EQ(spool.GetLength(), static_cast<int64_t>(size));
        // The spool's digest must equal the served file's digest, and must also match the bytes it
        // left on disk.
        EXPECT_EQ(spool.GetDigest(), wxMD5::DigestOfFile(files + "/client/" + name));
        EXPECT_EQ(wxMD5::DigestOfFile(spool.GetPath()), spool.GetDigest());
        // The prefix check at position 0 requires a hidden ".name.part-" file directly inside the
        // cache folder.
        EXPECT_EQ(spool.GetPath().rfind(cache + "/." + name + ".part-", 0), 0u) << spool.GetPath();
        // The path is copied before clearing, since the spool cannot be reached afterwards.
        const std::string kept = spool.GetPath();
        collector.spools.clear();
        EXPECT_FALSE(orvo::test::FileExists(kept)) << "a dropped spool removes its file";
    }
}
