// Host copies through the "pscp.exe" stand-in against a private sshd on
// loopback: one server for the whole group.
#include <gtest/gtest.h>

#include "controls/formimage/plenvo_ctrl.h"
#include "platform/helpers/paths.h"
#include "platform/winapi/registry.h"
#include "plenvo_test_support.h"
#include "support/ssh_server.h"
#include "support/test_env.h"

namespace plenvo {
namespace {

using orvo::com::Variant;
using orvo::test::FileExists;
using orvo::test::ReadFile;
using orvo::test::WriteFile;

// Fixture whose tests share one SshServer, started once in SetUpTestSuite and deleted in
// TearDownTestSuite. Each test gets its own reset environment, a work folder set as TMP, an
// install folder holding the copy program that writes pscp.log, and a new control.
class HostCopy : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new orvo::test::SshServer;
        // ASSERT here only leaves this function. The server's Error text is printed so the reason
        // a start failed shows in the output.
        ASSERT_TRUE(server->Start()) << server->Error();
    }
    static void TearDownTestSuite() {
        delete server;
        // Clearing the static after delete keeps it from pointing at freed memory if the suite is
        // set up again.
        server = nullptr;
    }
    // The steps run in this order for a reason. TMP must name the work folder before any copy,
    // because plain local names resolve under it: the debug command shows "d.jpg" turning into
    // work + "/d.jpg". The install folder must exist before the program goes into it.
    void SetUp() override {
        orvo::test::ResetTestEnvironment();
        work = orvo::test::MakeTempFolder("work");
        setenv("TMP", work.c_str(), 1);
        install = orvo::paths::MapWindowsPath("C:\\Program Files\\Orvo\\Velmora");
        ASSERT_TRUE(orvo::paths::MakeFolders(install));
        ASSERT_TRUE(server->InstallStandIn(install));
        control = std::make_shared<PlenvoCtrl>();
        // The port text comes from the live server. Tests that need a bad port pass their own text
        // instead of this member.
        port = std::to_string(server->Port());
    }
    void TearDown() override { unsetenv("TMP"); }

    // The COM call must return kOk even when the copy fails. The copy's outcome comes back only
    // through result, read as a truth value. Arguments go in the order customer, port, host,
    // source, destination, and the host defaults to loopback.
    bool Copy(const char* method, const std::string& customer, const std::string& portText, const std::string& source,
              const std::string& destination, const std::string& hostname = "127.0.0.1") {
        Variant result;
        EXPECT_EQ(control->CallMethod(method,
                                      {Variant::BStr(customer), Variant::BStr(portText), Variant::BStr(hostname),
                                       Variant::BStr(source), Variant::BStr(destination)},
                                      &result),
                  orvo::com::kOk);
        return result.IsTrue();
    }
    // The log the copy program writes in the install folder. It is printed after failed checks,
    // and its absence shows the program never started.
    std::string Log() { return ReadFile(install + "/pscp.log"); }

    static orvo::test::SshServer* server;
    // Collects the message boxes and input prompts the control raises, and hands out queued
    // answers to them.
    test::QuestionRecorder host;
    std::shared_ptr<PlenvoCtrl> control;
    std::string work, install, port;
};

orvo::test::SshServer* HostCopy::server = nullptr;

TEST_F(HostCopy, SendsAndFetchesBackUnderAnotherName) {
    // The explicit length 24 keeps the embedded NUL and the bytes after it. This way the round
    // trip is checked on binary content, not just on text up to the first NUL.
    WriteFile(work + "/page1.jpg", std::string("\xff\xd8 page bytes \0 and more", 24));
    EXPECT_TRUE(Copy("SendFileToHost", "1234", port, "page1.jpg", "page1.jpg")) << Log();
    EXPECT_EQ(ReadFile(server->RemoteFolder() + "/page1.jpg"), ReadFile(work + "/page1.jpg"));
    EXPECT_TRUE(Copy("GetFileFromHost", "1234", port, "page1.jpg", "back.jpg")) << Log();
    EXPECT_EQ(ReadFile(work + "/back.jpg"), ReadFile(work + "/page1.jpg"));
    // A remote name with ":" and a local one with "/" are taken as given.
    EXPECT_TRUE(Copy("GetFileFromHost", "1234", port, "127.0.0.1:page1.jpg", work + "/again.jpg"));
    EXPECT_EQ(ReadFile(work + "/again.jpg"), ReadFile(work + "/page1.jpg"));
    // The customer number given to the method must be handed on to the program.
    EXPECT_NE(Log().find("customer 1234"), std::string::npos) << Log();
}

// Each failing copy must answer false and create nothing at the destination.
TEST_F(HostCopy, FailedCopiesAnswerFalseAndLeaveNothingNew) {
    WriteFile(server->RemoteFolder() + "/there.jpg", "remote");
    WriteFile(work + "/kept.jpg", "older file");
    // A missing remote file.
    EXPECT_FALSE(Copy("GetFileFromHost", "1", port, "missing.jpg", "new.jpg"));
    EXPECT_FALSE(FileExists(work + "/new.jpg"));
    // A closed port.
    EXPECT_FALSE(Copy("GetFileFromHost", "1", std::to_string(orvo::test::FreeLoopbackPort()), "there.jpg", "new.jpg"));
    EXPECT_FALSE(FileExists(work + "/new.jpg"));
    // A host key that does not match: an older file at the destination survives.
    ASSERT_TRUE(server->InstallStandIn(install, "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"));
    EXPECT_FALSE(Copy("GetFileFromHost", "1", port, "there.jpg", "kept.jpg"));
    EXPECT_EQ(ReadFile(work + "/kept.jpg"), "older file");
    std::string listing;
    // The -A option lists hidden entries too. An exact match with a single name therefore fails on
    // any leftover file in the work folder, which is also TMP.
    orvo::test::RunProgram({"ls", "-A", work}, &listing);
    EXPECT_EQ(listing, "kept.jpg\n");
    // No program at the install folder at all.
    orvo::reg::SetString(orvo::reg::Hive::CurrentUser, "Software\\Orvo\\Velmora", "Path", work + "/nowhere");
    control->Init();
    EXPECT_FALSE(Copy("SendFileToHost", "1", port, "kept.jpg", "x.jpg"));
}

struct AwkwardCase {
    const char* name;
    const char* customer;
    const char* port;
    const char* source;
    const char* destination;
    // Only the host cases override this default.
    const char* hostname = "127.0.0.1";
};

// Values that would reach the copy program as further options or split its
// operands are refused with a box; the program never starts.
TEST_F(HostCopy, AwkwardValuesAreRefusedBeforePscpRuns) {
    WriteFile(work + "/a.jpg", "a");
    const std::string port = "Port is not a number!";
    const std::string customer = "Customer must not hold blanks or quotes!";
    const std::string names = "Host and file names must not hold quotes, end in a backslash or begin with a dash!";
    // Each case is paired with the reason its box must give. The port must be digits only, within
    // 1 to 65535. The customer may not hold a blank, tab or quote. Names may not hold a quote, end
    // in a backslash, or start with a dash, whether as the host or as the remote name.
    const std::pair<AwkwardCase, std::string> cases[] = {
        {{"OptionsInPort", "1", "22 -pw secret -i key", "a.jpg", "b.jpg"}, port},
        {{"BlankInPort", "1", "22 -v", "a.jpg", "b.jpg"}, port},
        {{"LetterPort", "1", "ssh", "a.jpg", "b.jpg"}, port},
        {{"BlankPort", "1", " ", "a.jpg", "b.jpg"}, port},
        {{"SignedPort", "1", "+22", "a.jpg", "b.jpg"}, port},
        {{"PortZero", "1", "0", "a.jpg", "b.jpg"}, port},
        {{"PortBeyondRange", "1", "65536", "a.jpg", "b.jpg"}, port},
        {{"OptionInCustomer", "1 -sftp", "22", "a.jpg", "b.jpg"}, customer},
        {{"TabInCustomer", "1\t-sftp", "22", "a.jpg", "b.jpg"}, customer},
        {{"QuoteInCustomer", "1\"", "22", "a.jpg", "b.jpg"}, customer},
        {{"QuoteSplitsAnOperand", "1", "22", "a.jpg\" \"x", "b.jpg"}, names},
        {{"TrailingBackslashSwallowsAQuote", "1", "22", "dir\\", "b.jpg"}, names},
        {{"LeadingDashInTheHost", "1", "22", "a.jpg", "b.jpg", "-oProxyCommand=touch pwned"}, names},
        {{"LeadingDashInARemoteName", "1", "22", "a.jpg", "-oProxyCommand=x:b.jpg"}, names},
    };
    for (const auto& [c, reason] : cases) {
        // Boxes are cleared for each case so that exactly one box per refused call is counted.
        host.boxes.clear();
        EXPECT_FALSE(Copy("SendFileToHost", c.customer, c.port, c.source, c.destination, c.hostname)) << c.name;
        ASSERT_EQ(host.boxes.size(), 1u) << c.name;
        EXPECT_EQ(host.boxes[0].text, "Plenvo Control SendFileToHost Error: " + reason) << c.name;
        EXPECT_FALSE(FileExists(install + "/pscp.log")) << c.name << "\n" << Log();
    }
    // GetFileFromHost runs the same checks, and its box names itself.
    EXPECT_FALSE(Copy("GetFileFromHost", "1", "22 -v", "a.jpg", "b.jpg"));
    EXPECT_EQ(host.boxes.back().text, "Plenvo Control GetFileFromHost Error: " + port);
    EXPECT_FALSE(FileExists(server->RemoteFolder() + "/b.jpg"));
    // The file the ProxyCommand host would create must not exist.
    EXPECT_FALSE(FileExists(work + "/pwned"));

    // Plain values still copy.
    WriteFile(work + "/plain.jpg", "plain");
    // The local port here is the reason text, so this->port is needed to reach the fixture's live
    // port.
    EXPECT_TRUE(Copy("SendFileToHost", "1234", this->port, "plain.jpg", "plain.jpg")) << Log();
    EXPECT_EQ(ReadFile(server->RemoteFolder() + "/plain.jpg"), "plain");
}

TEST_F(HostCopy, MissingArgumentsAndTheDebugBox) {
    // An empty port or customer is refused as missing, with its own text and only an Ok button,
    // before any program runs.
    EXPECT_FALSE(Copy("SendFileToHost", "1", "", "a.jpg", "b.jpg"));
    EXPECT_FALSE(Copy("GetFileFromHost", "", "22", "a.jpg", "b.jpg"));
    ASSERT_EQ(host.boxes.size(), 2u);
    EXPECT_EQ(host.boxes[0].text, "Plenvo Control SendFileToHost Error: Missing argument!");
    EXPECT_EQ(host.boxes[1].text, "Plenvo Control GetFileFromHost Error: Missing argument!");
    EXPECT_EQ(host.boxes[0].buttons, orvo::msgbox::Buttons::Ok);
    EXPECT_FALSE(FileExists(install + "/pscp.log"));

    WriteFile(work + "/d.jpg", "debug");
    // With PSCPDebug on, the built command is shown in an input prompt before the copy. The queued
    // answer differs from the command, yet the copy still succeeds with the original names.
    control->PutProperty("PSCPDebug", Variant::Bool(true));
    host.inputAnswers.push_back(std::string("something else entirely"));
    EXPECT_TRUE(Copy("SendFileToHost", "77", port, "d.jpg", "d.jpg"));
    ASSERT_EQ(host.inputs.size(), 1u);
    // The prompt pieces are joined by "|". The last piece is the command: the quoted program path,
    // -2, -P port, -batch, -cust customer, the quoted local path under TMP, and the quoted
    // host:name.
    EXPECT_EQ(host.inputs[0], "Exe String|PSCP Debug Enabled|\"C:\\Program Files\\Orvo\\Velmora\\pscp.exe\" -2 -P " +
                                  port + " -batch -cust 77 \"" + work + "/d.jpg\" \"127.0.0.1:d.jpg\"");
    EXPECT_EQ(ReadFile(server->RemoteFolder() + "/d.jpg"), "debug");
}

}  // namespace
}  // namespace plenvo
