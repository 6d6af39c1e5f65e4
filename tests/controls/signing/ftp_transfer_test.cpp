// FTP copies against a private pyftpdlib server on loopback: bytes both
// ways in binary, text line ends in ASCII, passive and active, and the two
// kinds of failure.
#include <gtest/gtest.h>

#include <string>

#include "controls/signing/logic/ftp_transfer.h"
#include <sys/time.h>

#include "platform/helpers/files.h"
#include "support/ftp_server.h"
#include "support/scripted_ftp_server.h"
#include "support/ssh_server.h"
#include "support/test_env.h"

namespace nimbrex {
namespace {

using orvo::test::FileExists;
using orvo::test::ReadFile;
using orvo::test::WriteFile;

// These credentials are what the private server accepts. The password is also searched for in the
// server log.
const char kUser[] = "webuser";
const char kPassword[] = "test-password-7";

// Builds 200000 bytes from a formula, then appends "\r\n\n\r", so any line-end translation or lost
// byte in binary mode changes the result. For example, i=1 gives 131 and i=7 gives (917+1)&0xff =
// 150.
std::string AllBytes() {
    std::string bytes;
    for (int i = 0; i < 200000; ++i) bytes += static_cast<char>((i * 131 + i / 7) & 0xff);
    return bytes + "\r\n\n\r";
}

std::string Listing(const std::string& folder) {
    std::string out;
    // -A shows dot-files, so temporary copies would appear in the listing.
    orvo::test::RunProgram({"ls", "-A", folder}, &out);
    return out;
}

class FtpTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        // Fails fast with the server's own error if it cannot start.
        ASSERT_TRUE(server.Start(kUser, kPassword)) << server.Error();
        work = orvo::test::MakeTempFolder("work");
        options.host = "127.0.0.1";
        options.port = server.Port();
        options.user = kUser;
        options.password = kPassword;
    }

    orvo::test::FtpServer server;
    std::string work;
    FtpOptions options;
};

struct ModeCase {
    const char* name;
    bool passive;
    const char* dataCommand;  // what the server's log shows for the data connection
};

TEST_F(FtpTransfer, BinaryBytesGoBothWaysPassiveAndActive) {
    // Passive mode is seen in the log as EPSV and active mode as EPRT.
    const ModeCase modes[] = {{"passive", true, "EPSV"}, {"active", false, "EPRT"}};
    const std::string bytes = AllBytes();
    WriteFile(work + "/out.bin", bytes);
    for (const ModeCase& mode : modes) {
        options.passive = mode.passive;
        // The remote name holds a blank, so names are passed through unsplit.
        const std::string remote = std::string(mode.name) + " copy.bin";
        ASSERT_EQ(FtpPut(options, work + "/out.bin", remote).outcome, FtpOutcome::Done) << mode.name;
        EXPECT_EQ(ReadFile(server.Folder() + "/" + remote), bytes) << mode.name;
        const std::string back = work + "/" + mode.name + ".bin";
        ASSERT_EQ(FtpGet(options, remote, back).outcome, FtpOutcome::Done) << mode.name;
        EXPECT_EQ(ReadFile(back), bytes) << mode.name;
    }
    const std::string log = ReadFile(server.LogPath());
    EXPECT_NE(log.find("EPSV"), std::string::npos);
    EXPECT_NE(log.find("EPRT"), std::string::npos);
    EXPECT_NE(log.find("TYPE I"), std::string::npos);
    EXPECT_EQ(log.find(kPassword), std::string::npos) << "the password never travels in any text";
}

// Text with LF line ends and a final unterminated line comes back byte for byte equal in ASCII
// mode. The server log shows TYPE A.
TEST_F(FtpTransfer, AsciiKeepsLocalTextAsText) {
    options.ascii = true;
    const std::string text = "line one\nline two\n\nlast line without end";
    WriteFile(work + "/note.txt", text);
    ASSERT_EQ(FtpPut(options, work + "/note.txt", "note.txt").outcome, FtpOutcome::Done);
    EXPECT_EQ(ReadFile(server.Folder() + "/note.txt"), text);
    ASSERT_EQ(FtpGet(options, "note.txt", work + "/back.txt").outcome, FtpOutcome::Done);
    EXPECT_EQ(ReadFile(work + "/back.txt"), text);
    EXPECT_NE(ReadFile(server.LogPath()).find("TYPE A"), std::string::npos);
}

TEST_F(FtpTransfer, NamesWithFoldersAndOddCharactersReachTheServerAsGiven) {
    orvo::test::RunProgram({"mkdir", "-p", server.Folder() + "/docs"});
    // The names cover a subfolder, a blank, '%', ';', '#' and '?'. Each one is fetched into the
    // same local file, which is overwritten every round.
    const char* names[] = {"docs/a.rtf", "with blank.rtf", "100%.rtf", "semi;colon#hash?.rtf"};
    for (const char* name : names) {
        WriteFile(server.Folder() + "/" + name, std::string("content of ") + name);
        const std::string local = work + "/got";
        ASSERT_EQ(FtpGet(options, name, local).outcome, FtpOutcome::Done) << name;
        EXPECT_EQ(ReadFile(local), std::string("content of ") + name);
    }
}

TEST_F(FtpTransfer, FailuresTellConnectFromTransferAndLeaveNoHalfFile) {
    WriteFile(work + "/kept.rtf", "older");
    // The file is missing on the host: a transfer failure, the old file stays.
    EXPECT_EQ(FtpGet(options, "missing.rtf", work + "/kept.rtf").outcome, FtpOutcome::TransferFailed);
    EXPECT_EQ(ReadFile(work + "/kept.rtf"), "older");
    EXPECT_EQ(FtpPut(options, work + "/no-such-local.rtf", "x.rtf").outcome, FtpOutcome::TransferFailed);

    FtpOptions wrong = options;
    wrong.password = "not-the-password";
    EXPECT_EQ(FtpGet(wrong, "kept.rtf", work + "/new.rtf").outcome, FtpOutcome::ConnectFailed);
    EXPECT_EQ(FtpPut(wrong, work + "/kept.rtf", "x.rtf").outcome, FtpOutcome::ConnectFailed);
    FtpOptions closed = options;
    // Nothing listens on a freshly chosen free port, so the connection is refused.
    closed.port = orvo::test::FreeLoopbackPort();
    EXPECT_EQ(FtpGet(closed, "kept.rtf", work + "/new.rtf").outcome, FtpOutcome::ConnectFailed);
    FtpOptions badHost = options;
    // A host string holding '/', '..' and '@' ends as ConnectFailed rather than reaching the
    // server.
    badHost.host = "127.0.0.1/../x@evil";
    EXPECT_EQ(FtpGet(badHost, "kept.rtf", work + "/new.rtf").outcome, FtpOutcome::ConnectFailed);

    // None of the failed calls creates new.rtf, a temporary copy in work, or x.rtf on the server.
    EXPECT_FALSE(FileExists(work + "/new.rtf"));
    EXPECT_EQ(Listing(work), "kept.rtf\n");
    EXPECT_FALSE(FileExists(server.Folder() + "/x.rtf"));
}

using Fault = orvo::test::ScriptedFtpServer::Fault;

struct StallCase {
    const char* name;
    Fault fault;
    bool get;
    FtpOutcome outcome;
    const char* error;
};

// A host that stops in the middle ends the transfer after the matching
// wait: the page's thread is never held for ever, and a fetch leaves
// neither half a file nor its temporary copy.
TEST(FtpTimeouts, AStallingHostEndsTheTransfer) {
    // With timeouts {3, 1, 2}, the error texts quote a 1-second wait for the login and the final
    // reply and a 2-second wait for data.
    const StallCase cases[] = {
        {"get, silent greeting", Fault::SilentGreeting, true, FtpOutcome::ConnectFailed,
         "the host did not complete the login within 1 seconds"},
        {"get, 13 bytes and then nothing", Fault::StallData, true, FtpOutcome::TransferFailed,
         "no data moved for 2 seconds"},
        {"get, no final reply", Fault::NoFinalReply, true, FtpOutcome::TransferFailed,
         "the host sent no reply for 1 seconds"},
        {"send, data never read", Fault::StallData, false, FtpOutcome::TransferFailed, "no data moved for 2 seconds"},
        {"send, no final reply", Fault::NoFinalReply, false, FtpOutcome::TransferFailed,
         "the host sent no reply for 1 seconds"},
    };
    const std::string work = orvo::test::MakeTempFolder("work");
    // Large enough to fill the socket buffers of a receiver that never reads.
    ASSERT_TRUE(orvo::test::WriteRandomFile(work + "/big.bin", 64ll << 20));
    for (const StallCase& c : cases) {
        orvo::test::ScriptedFtpServer server;
        orvo::test::ScriptedFtpServer::Script script;
        script.fault = c.fault;
        script.file = "0123456789abcdefghijklmnopqrstuvwxyz";
        ASSERT_TRUE(server.Start(script)) << c.name;
        FtpOptions options;
        options.host = "127.0.0.1";
        options.port = server.Port();
        options.user = kUser;
        options.password = kPassword;
        options.timeouts = {3, 1, 2};
        WriteFile(work + "/kept.rtf", "older");
        const FtpResult result =
            c.get ? FtpGet(options, "a.rtf", work + "/kept.rtf") : FtpPut(options, work + "/big.bin", "big.bin");
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        EXPECT_TRUE(result.timedOut) << c.name;
        EXPECT_EQ(result.error, c.error) << c.name;
        // After a stall, kept.rtf still says "older", and only the two files written by the test
        // remain.
        EXPECT_EQ(ReadFile(work + "/kept.rtf"), "older") << c.name;
        EXPECT_EQ(Listing(work), "big.bin\nkept.rtf\n") << c.name;
    }
}

// Moves both the access and the modification time back by the given number of seconds from now.
void Age(const std::string& path, int seconds) {
    struct timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ASSERT_EQ(utimes(path.c_str(), times), 0);
}

// What a killed fetch left goes with the next fetch into the folder that
// gets through; what a live one holds, a user's own file of a like name,
// and everything when the fetch fails, stay.
TEST_F(FtpTransfer, AFetchSweepsTheLeftoversOfKilledOnesOnly) {
    // Only ".ftp-Ab12Cd" has the ".ftp-" prefix followed by exactly six characters, like the
    // temporary pattern; the three user files differ in length or suffix.
    const char* users[] = {".ftp-notes", ".ftp-Ab12Cd.txt", ".ftp-settings"};
    for (const char* name : {".ftp-Ab12Cd", users[0], users[1], users[2]}) {
        WriteFile(work + "/" + name, "old");
        Age(work + "/" + name, 3600);
    }
    // A live AtomicFile holds a temporary copy of the same pattern. It is aged as well, so only
    // its being live can keep it.
    orvo::files::AtomicFile live(work + "/other.rtf", ".ftp-XXXXXX");
    ASSERT_TRUE(live.ok());
    Age(live.TempPath(), 3600);

    FtpOptions unreachable = options;
    unreachable.port = 1;  // nothing listens there
    EXPECT_NE(FtpGet(unreachable, "a.rtf", work + "/a.rtf").outcome, FtpOutcome::Done);
    // The unreachable fetch fails before sweeping, so the aged leftover is still there.
    EXPECT_TRUE(FileExists(work + "/.ftp-Ab12Cd")) << "a failed fetch sweeps nothing";

    WriteFile(server.Folder() + "/a.rtf", "fetched");
    ASSERT_EQ(FtpGet(options, "a.rtf", work + "/a.rtf").outcome, FtpOutcome::Done);
    EXPECT_EQ(ReadFile(work + "/a.rtf"), "fetched");
    // The successful fetch removed the dead leftover but kept the live temporary copy and every
    // user file.
    EXPECT_FALSE(FileExists(work + "/.ftp-Ab12Cd"));
    EXPECT_TRUE(FileExists(live.TempPath()));
    for (const char* name : users) EXPECT_TRUE(FileExists(work + "/" + name)) << name;
}

}  // namespace
}  // namespace nimbrex
