#include <gtest/gtest.h>

#include <string>

#include "launcher/app/connection_files.h"
#include "launcher/app/event_target_handler.h"
#include "launcher/connection/client_socket.h"
#include "launcher/connection/md5.h"
#include "support/test_env.h"
#include "link_support.h"

namespace {

using link_test::RecordLine;

class ClientSocketTest : public ::testing::Test {
protected:
    void SetUp() override { link_test::EnsureToolkit(); }

    // Opens a file connection asking for `name`.
    void Fetch(uint32_t target, const std::string& name, const std::vector<int32_t>& awaited = {251, 1201}) {
        Message request(0, 250, "", "", name);
        request.SetSessionString("SESSION-9");
        new ClientSocket(target, "u", "p", host_.Address(), std::to_string(host_.Port()), request, "Test Socket", {},
                         awaited);
    }

    bool HostClosed(int conn) {
        return host_.WaitFor([conn](const RecordLine& l) { return l.conn == conn && l.event == "closed"; });
    }

    link_test::TestHost host_;
};

TEST_F(ClientSocketTest, FileConnectionSendsIdentityThenTheRequestAndEndsOnAnAwaitedCode) {
    ASSERT_TRUE(host_.Start("extra_code = 77\nend_mark = 1", orvo::test::MakeTempFolder("files")));
    link_test::ReportCollector collector;
    Fetch(collector.Id(), "client/missing.dll");
    ASSERT_TRUE(collector.WaitForClosed());
    EXPECT_EQ(collector.connectFailed, 0);
    EXPECT_EQ(collector.socketMessages, (std::vector<int>{77, 1201})) << "2000 is never passed on";

    ASSERT_TRUE(HostClosed(1));
    const std::vector<RecordLine> in = host_.Frames(1, "in");
    ASSERT_EQ(in.size(), 2u);
    EXPECT_EQ(in[0].code, 1);
    EXPECT_EQ(in[0].marker, 175);
    EXPECT_EQ(in[0].payload, GetClientId() + " " + GetVersionString() + " protocol 0.21\r\n");
    EXPECT_EQ(in[1].code, 250);
    EXPECT_EQ(in[1].string1, "");
    EXPECT_EQ(in[1].string2, "SESSION-9");
    EXPECT_EQ(in[1].payload, "client/missing.dll") << "file connections carry plain payloads";
}

TEST_F(ClientSocketTest, GreetingStopsAtItsLimitWithoutALineFeed) {
    ASSERT_TRUE(host_.Start("greeting_raw = 1\ngreeting = " + std::string(ClientSocket::kGreetingMaxBytes, 'G'),
                            orvo::test::MakeTempFolder("files")));
    link_test::ReportCollector collector;
    Fetch(collector.Id(), "x");
    ASSERT_TRUE(collector.WaitForClosed());
    EXPECT_EQ(collector.connectFailed, 0);
    EXPECT_EQ(collector.socketMessages, std::vector<int>{1201}) << "the next bytes were read as frames";
}

TEST_F(ClientSocketTest, KeepAliveIsAnsweredEvenWithoutAHandlerAndNeverPassedOn) {
    ASSERT_TRUE(host_.Start("file.keepalives = 2", orvo::test::MakeTempFolder("files")));
    link_test::ReportCollector collector;
    Fetch(collector.Id(), "x");
    ASSERT_TRUE(collector.WaitForClosed());
    EXPECT_EQ(collector.socketMessages, std::vector<int>{1201});

    Fetch(kNoEventTarget, "y");
    ASSERT_TRUE(HostClosed(2));
    for (int conn : {1, 2}) {
        SCOPED_TRACE(conn);
        std::vector<RecordLine> answers;
        for (const RecordLine& l : host_.Frames(conn, "in")) {
            if (l.code == 7) answers.push_back(l);
        }
        ASSERT_EQ(answers.size(), 2u);
        EXPECT_EQ(answers[0].id, 4242);
        EXPECT_EQ(answers[1].id, 4243);
        EXPECT_EQ(answers[0].string1, "keep");
        EXPECT_EQ(answers[0].string2, "alive");
        EXPECT_EQ(answers[0].payload, "ping");
    }
}

TEST_F(ClientSocketTest, LargePayloadToASlowReaderArrivesWhole) {
    ASSERT_TRUE(host_.Start("fault.slow_read = 32768:1", orvo::test::MakeTempFolder("files")));
    std::string name(4 * 1024 * 1024, '\0');
    for (size_t i = 0; i < name.size(); ++i) name[i] = static_cast<char>('a' + (i * 7) % 26);
    link_test::ReportCollector collector;
    Fetch(collector.Id(), name);
    ASSERT_TRUE(collector.WaitForClosed(60));
    ASSERT_TRUE(HostClosed(1));
    const std::vector<RecordLine> in = host_.Frames(1, "in");
    ASSERT_EQ(in.size(), 2u);
    EXPECT_EQ(in[1].payloadLen, name.size());
    EXPECT_EQ(in[1].plainMd5, wxMD5::DigestOfText(name));
    EXPECT_EQ(collector.socketMessages, std::vector<int>{1201});
}

TEST_F(ClientSocketTest, UnusableAddressesStillReportFailureAndClose) {
    ASSERT_TRUE(host_.Start("", orvo::test::MakeTempFolder("files")));
    const struct {
        const char* name;
        std::string host;
        std::string port;
    } cases[] = {
        {"empty host", "", std::to_string(host_.Port())},
        {"host with its own port", host_.Address() + ":" + std::to_string(host_.Port()), "4000"},
        {"no port", host_.Address(), "none"},
        {"nothing listening", host_.Address(), std::to_string(link_test::UnusedPort())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        link_test::ReportCollector collector;
        Message request(0, 250, "", "", "x");
        new ClientSocket(collector.Id(), "", "", c.host, c.port, request, "Bad", {}, {251});
        ASSERT_TRUE(collector.WaitForClosed());
        EXPECT_EQ(collector.connectFailed, 1);
        EXPECT_EQ(collector.closed, 1);
    }
    EXPECT_FALSE(host_.WaitFor([](const RecordLine& l) { return l.event == "accept"; }, 0))
        << "none of them reached the host";
}

}  // namespace
