// FTP copies against a private pyftpdlib server on loopback: bytes both
// ways in binary, text line ends in ASCII, passive and active, and the two
// kinds of failure.
#include <gtest/gtest.h>

#include <string>

#include "controls/signing/ftp_transfer.h"
#include "support/ftp_server.h"
#include "support/ssh_server.h"
#include "support/test_env.h"

namespace nimbrex {
namespace {

using orvo::test::FileExists;
using orvo::test::ReadFile;
using orvo::test::WriteFile;

const char kUser[] = "webuser";
const char kPassword[] = "test-password-7";

std::string AllBytes() {
    std::string bytes;
    for (int i = 0; i < 200000; ++i) bytes += static_cast<char>((i * 131 + i / 7) & 0xff);
    return bytes + "\r\n\n\r";
}

std::string Listing(const std::string& folder) {
    std::string out;
    orvo::test::RunProgram({"ls", "-A", folder}, &out);
    return out;
}

class FtpTransfer : public ::testing::Test {
protected:
    void SetUp() override {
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
    const ModeCase modes[] = {{"passive", true, "EPSV"}, {"active", false, "EPRT"}};
    const std::string bytes = AllBytes();
    WriteFile(work + "/out.bin", bytes);
    for (const ModeCase& mode : modes) {
        options.passive = mode.passive;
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
    closed.port = orvo::test::FreeLoopbackPort();
    EXPECT_EQ(FtpGet(closed, "kept.rtf", work + "/new.rtf").outcome, FtpOutcome::ConnectFailed);
    FtpOptions badHost = options;
    badHost.host = "127.0.0.1/../x@evil";
    EXPECT_EQ(FtpGet(badHost, "kept.rtf", work + "/new.rtf").outcome, FtpOutcome::ConnectFailed);

    EXPECT_FALSE(FileExists(work + "/new.rtf"));
    EXPECT_EQ(Listing(work), "kept.rtf\n");
    EXPECT_FALSE(FileExists(server.Folder() + "/x.rtf"));
}

}  // namespace
}  // namespace nimbrex
