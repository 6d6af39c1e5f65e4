// Host copies of the signing control: the name rules, the SSH copy
// program's command and exit statuses (through a recorder standing in for
// it), real copies through the "pscp.exe" stand-in and sshd, and the FTP
// method's answers against pyftpdlib.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "controls/signing/logic/folder_paths.h"
#include "controls/signing/logic/host_transfer.h"
#include "platform/helpers/paths.h"
#include "status_recorder.h"
#include "support/ftp_server.h"
#include "support/scripted_ftp_server.h"
#include "support/ssh_server.h"
#include "support/test_env.h"

namespace nimbrex {
namespace {

using orvo::test::FileExists;
using orvo::test::ReadFile;
using orvo::test::WriteFile;
using Texts = std::vector<std::string>;

// One row of the name table: the file name a page hands over, the expected local path as a suffix
// appended to the working folder ("" when PathInWorkFolder must refuse the name), and the remote
// that DefaultRemoteFile builds for host "alpha".
struct NameCase {
    const char* fileName;
    const char* local;   // under the working folder W; "" when refused
    const char* remote;  // default remote file on host alpha
};

// The local file is always one of the working folder: a name that would
// lead out of it (absolute, a drive, "..") is refused.
TEST(TransferNames, LocalAndDefaultRemote) {
    // A temporary folder stands in for the working folder, and each expected local path is built
    // by appending the row's suffix to it, so "docs/a.rtf" must give work + "/docs/a.rtf".
    const std::string work = orvo::test::MakeTempFolder("work");
    const NameCase cases[] = {
        {"a.rtf", "/a.rtf", "alpha:a.rtf"},
        {"docs/a.rtf", "/docs/a.rtf", "alpha:a.rtf"},
        {"docs\\a.rtf", "/docs\\a.rtf", "alpha:a.rtf"},
        {"a.rtf \t", "/a.rtf \t", "alpha:a.rtf"},
        {"d/e\\f.rtf", "/d/e\\f.rtf", "alpha:e\\f.rtf"},  // "/" decides the base name before "\"
        {"C:\\in\\x.rtf", "", "alpha:x.rtf"},
        {"x:y.rtf", "", "alpha:x:y.rtf"},
        {"/abs/x.rtf", "", "alpha:/abs/x.rtf"},  // a leading "/" is not "after the first character"
        {"\\x.rtf", "", "alpha:\\x.rtf"},
        {"../escape.txt", "", "alpha:escape.txt"},
        {"docs/../../escape.txt", "", "alpha:escape.txt"},
    };
    for (const NameCase& c : cases) {
        const std::optional<std::string> local = PathInWorkFolder(work, c.fileName);
        // A refused name must yield no value at all. value_or("") turns nullopt into "", and the
        // expected side is "" exactly when the row's local is empty, so an accepted name that
        // mapped to the bare folder would still fail here.
        EXPECT_EQ(local.value_or(""), *c.local ? work + c.local : "") << c.fileName;
        // The rows show the remote keeping only the part after the last "/", or after the last "\"
        // when there is no "/". "docs/../../escape.txt" becomes "alpha:escape.txt", while a name
        // that begins with a separator, or has none ("x:y.rtf"), travels whole after "alpha:".
        EXPECT_EQ(DefaultRemoteFile("alpha", c.fileName), c.remote) << c.fileName;
    }
}

// A remote the page gives is kept only when it is longer than one character and has a ":" or "\"
// that is not its first character, and trailing blanks are trimmed. Anything else answers nullopt,
// and the transfer then uses DefaultRemoteFile instead, as the one-character case in
// OperandsFollowTheNameRules shows.
TEST(TransferNames, GivenRemote) {
    const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
        {std::nullopt, std::nullopt},
        {"x", std::nullopt},                        // one character
        {"plain.rtf", std::nullopt},                // neither ":" nor "\"
        {":abs.rtf", std::nullopt},                 // ":" first
        {"beta:/d/x.rtf  ", "beta:/d/x.rtf"},
        {"d\\x.rtf", "d\\x.rtf"},
        {"ab:", "ab:"},
    };
    // An absent value is printed as "-" so that a failing nullopt row can still be told apart in
    // the output.
    for (const auto& [given, expected] : cases) EXPECT_EQ(GivenRemoteFile(given), expected) << given.value_or("-");
}

// Quotes and spaces in the operands stay untouched because each value is its own element of the
// argument vector, not part of one shell line. The program path is the mapped install folder plus
// "/pscp.exe", and the negative customer number passes through as "-7" right after "-cust".
TEST(TransferNames, PscpCommandIsOneArgumentPerValue) {
    NimbrexProperties p;
    p.installPath = "C:\\Program Files\\Orvo\\Tarsel";
    p.port = 4022;
    p.customerNumber = -7;
    EXPECT_EQ(PscpCommand(p, "/w/my \"file\".rtf", "alpha:my \"file\".rtf"),
              (std::vector<std::string>{orvo::paths::MapWindowsPath("C:\\Program Files\\Orvo\\Tarsel") + "/pscp.exe",
                                        "-2", "-P", "4022", "-batch", "-cust", "-7", "/w/my \"file\".rtf",
                                        "alpha:my \"file\".rtf"}));
}

// The recorder stands in for "pscp.exe": it records its arguments and ends
// with the status it is told.
class RecordedCopy : public ::testing::Test {
protected:
    // Each test links the argument recorder in as "pscp.exe" inside its install folder, which is
    // where PscpCommand looks. ORVO_RECORD_FILE points at a file in that folder, so every start of
    // the copy program leaves its arguments there.
    void SetUp() override {
        install = orvo::test::MakeTempFolder("install");
        work = orvo::test::MakeTempFolder("work");
        record = install + "/record.txt";
        ASSERT_EQ(symlink((std::string(ORVO_BIN_DIR) + "/argv-recorder").c_str(), (install + "/pscp.exe").c_str()), 0);
        setenv("ORVO_RECORD_FILE", record.c_str(), 1);
        p.installPath = install;
        p.workFolder = work;
        p.hostName = "alpha";
        p.customerNumber = 42;
    }
    // Both variables are process-wide, so they are removed to keep the record file and the forced
    // exit status from reaching later tests.
    void TearDown() override {
        unsetenv("ORVO_RECORD_FILE");
        unsetenv("ORVO_RECORD_EXIT");
    }
    // The arguments of the last start.
    Texts Arguments() {
        // Only the arguments after the last "start " line count: each "\narg " line after it gives
        // one value, cut at its newline. For "start x\narg -2\narg -P\n" the result is {"-2",
        // "-P"}. When no start was recorded, rfind gives npos, the search from npos fails and the
        // list is empty.
        Texts args;
        const std::string text = ReadFile(record);
        const size_t start = text.rfind("start ");
        size_t at = start;
        while ((at = text.find("\narg ", at)) != std::string::npos) {
            at += 5;
            args.push_back(text.substr(at, text.find('\n', at) - at));
        }
        return args;
    }

    std::string install, work, record;
    NimbrexProperties p;
    test::RecordingStatus status;
};

// One exit-status row: the method called ('g', 's' or 't'), the transfer method set, the status
// the recorder exits with, whether send errors are ignored, the expected ok answer and the exact
// status texts in order.
struct StatusCase {
    const char* name;
    char method;  // g get, s send, t toolbar
    int32_t transferMethod;
    int exitStatus;
    bool ignoreSendErrors;
    bool answer;
    Texts texts;
};

TEST_F(RecordedCopy, ExitStatusesGiveTheTexts) {
    const StatusCase cases[] = {
        {"get", 'g', 0, 0, false, true,
         {"NOTICE: Retrieving file a.rtf via SSH...", "NOTICE: SSH file (a.rtf) RECEIVE complete."}},
        {"get fails", 'g', 2, 3, false, false,
         {"NOTICE: Retrieving file a.rtf via SSH...", "ERROR: SSH file (a.rtf) RECEIVE failed with exit status 3"}},
        {"send", 's', 0, 0, false, true, {"NOTICE: Sending file a.rtf via SSH...", "NOTICE: Send File To Host Complete."}},
        {"send fails", 's', 0, 1, false, false,
         {"NOTICE: Sending file a.rtf via SSH...", "ERROR: SSH file (a.rtf) SEND failed with exit status 1"}},
        {"send fails, ignored", 's', 0, 1, true, true, {"NOTICE: Sending file a.rtf via SSH..."}},
        {"toolbar with FTP chosen", 't', 1, 0, false, true, {"NOTICE: Toolbar retrieve complete."}},
        {"toolbar fails", 't', 0, 255, false, false, {"ERROR: SSH TOOLBAR retrieve failed with exit status 255"}},
    };
    for (const StatusCase& c : cases) {
        // The status is set before each call, so the copy program started by that call ends with
        // this case's value.
        setenv("ORVO_RECORD_EXIT", std::to_string(c.exitStatus).c_str(), 1);
        p.transferMethod = c.transferMethod;
        p.ignoreSendFileErrors = c.ignoreSendErrors;
        // The texts are cleared per case so that each row compares only what its own call
        // reported.
        status.texts.clear();
        HostTransfer transfer(&p, &status);
        const TransferAnswer answer = c.method == 'g'   ? transfer.GetFileFromHost("a.rtf", std::nullopt)
                                      : c.method == 's' ? transfer.SendFileToHost("a.rtf", std::nullopt)
                                                        : transfer.GetToolbar();
        // No exit status raises an automation error. A failing copy answers ok false with an "exit
        // status N" text, and with ignoreSendFileErrors a failed send answers true and reports
        // neither the error nor a completion notice.
        EXPECT_FALSE(answer.raise) << c.name;
        EXPECT_EQ(answer.ok, c.answer) << c.name;
        EXPECT_EQ(status.texts, c.texts) << c.name;
    }
    // The last case is the failed toolbar fetch, so these are its arguments. With no port set in
    // SetUp, the command carries 22, and the toolbar file is fetched from a fixed remote path into
    // the working folder.
    EXPECT_EQ(Arguments(), (Texts{"-2", "-P", "22", "-batch", "-cust", "42", "alpha:/usr/dos/orvotoolbar.dot",
                                  work + "/orvotoolbar.dot"}));
}

TEST_F(RecordedCopy, OperandsFollowTheNameRules) {
    HostTransfer transfer(&p, &status);
    // With debug on, the second reported text is a DEBUG line naming the method and the file name
    // as given.
    status.debug = true;
    EXPECT_TRUE(transfer.GetFileFromHost("docs/a.rtf", std::nullopt).ok);
    // For a get, the remote operand comes first and the local one second. "docs/a.rtf" keeps its
    // folder locally but only its base name on the host.
    EXPECT_EQ(Arguments(), (Texts{"-2", "-P", "22", "-batch", "-cust", "42", "alpha:a.rtf", work + "/docs/a.rtf"}));
    EXPECT_EQ(status.texts[1], "DEBUG: (Nimbrex Internal) GetFileFromHost docs/a.rtf");
    EXPECT_TRUE(transfer.GetFileFromHost("a.rtf", std::string("x")).ok);  // one character: ignored
    EXPECT_EQ(Arguments().at(6), "alpha:a.rtf");
    // The trailing blank is trimmed before the given remote becomes index 6, the first operand
    // after the six option values.
    EXPECT_TRUE(transfer.GetFileFromHost("a.rtf", std::string("beta:/data/b.rtf ")).ok);
    EXPECT_EQ(Arguments().at(6), "beta:/data/b.rtf");
    // For a send the order flips: the local file is index 6 and the given remote is index 7.
    EXPECT_TRUE(transfer.SendFileToHost("b.rtf", std::string("beta:/in/b.rtf")).ok);
    EXPECT_EQ(Arguments().at(6), work + "/b.rtf");
    EXPECT_EQ(Arguments().at(7), "beta:/in/b.rtf");
}

// Every local name a page hands over stays in the working folder, by SSH
// and by FTP alike: nothing is fetched to or sent from anywhere else.
TEST_F(RecordedCopy, NamesLeadingOutOfTheWorkingFolderAreRefused) {
    // The outside folder is reached from inside the working folder through a folder link ("away")
    // and a file link ("s2.txt"). This shows that refusal follows where a name leads, not only its
    // text.
    const std::string outside = orvo::test::MakeTempFolder("outside");
    WriteFile(outside + "/secret.txt", "not for the host");
    ASSERT_EQ(symlink(outside.c_str(), (work + "/away").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/secret.txt").c_str(), (work + "/s2.txt").c_str()), 0);
    // A running FTP server that serves "from the host" would record any session opened by mistake
    // in its command log, and it could overwrite the secret file.
    orvo::test::ScriptedFtpServer ftp;
    orvo::test::ScriptedFtpServer::Script script;
    script.file = "from the host";
    ASSERT_TRUE(ftp.Start(script));
    // The names cover relative escapes, an absolute path, a drive path and the two links; each
    // must be refused before any copy starts.
    const std::string names[] = {"../escape.txt", "docs/../../escape.txt", outside + "/secret.txt",
                                 "C:\\escape.txt", "away/secret.txt", "s2.txt"};
    // Method 0 copies through the recorder, and method 1 through the scripted FTP server on
    // loopback; the same names are tried with both.
    for (int32_t method : {0, 1}) {
        p.transferMethod = method;
        p.port = method == 1 ? ftp.Port() : 22;
        p.hostName = method == 1 ? "127.0.0.1" : "alpha";
        for (const std::string& name : names) {
            status.texts.clear();
            HostTransfer transfer(&p, &status);
            EXPECT_FALSE(transfer.GetFileFromHost(name, std::nullopt).ok) << name;
            EXPECT_FALSE(transfer.SendFileToHost(name, std::nullopt).ok) << name;
            // The get reports its notice and then this refusal, so the refusal is the second text;
            // the send's refusal is the last text.
            const std::string refused = "ERROR: File (" + name + ") refused: the name leads out of the working folder";
            EXPECT_EQ(status.texts.at(1), refused) << name;
            EXPECT_EQ(status.texts.back(), refused) << name;
        }
    }
    // The record file is written only by a started recorder, so its absence shows that no copy
    // program ran for any name.
    EXPECT_FALSE(FileExists(record)) << "the copy program never ran";
    EXPECT_TRUE(ftp.Commands().empty()) << "no FTP session was opened";
    EXPECT_FALSE(FileExists(work + "/../escape.txt"));
    // The secret keeps its content, so no FTP get wrote the server's file over it through the
    // link.
    EXPECT_EQ(ReadFile(outside + "/secret.txt"), "not for the host");
}

// The install folder has no pscp.exe. Get and send report only their opening notice and answer
// false with no error text, and the toolbar fetch reports nothing at all.
TEST_F(RecordedCopy, AProgramThatCannotStartAnswersFalseSilently) {
    p.installPath = work + "/nowhere";
    HostTransfer transfer(&p, &status);
    EXPECT_FALSE(transfer.GetFileFromHost("a.rtf", std::nullopt).ok);
    EXPECT_FALSE(transfer.SendFileToHost("a.rtf", std::nullopt).ok);
    EXPECT_FALSE(transfer.GetToolbar().ok);
    EXPECT_EQ(status.texts, (Texts{"NOTICE: Retrieving file a.rtf via SSH...", "NOTICE: Sending file a.rtf via SSH..."}));
}

// Awkward names travel as single arguments through the stand-in to sshd and back.
TEST(SshCopy, AwkwardNamesArriveWhole) {
    orvo::test::SshServer server;
    ASSERT_TRUE(server.Start()) << server.Error();
    const std::string install = orvo::test::MakeTempFolder("install");
    ASSERT_TRUE(server.InstallStandIn(install));
    const std::string work = orvo::test::MakeTempFolder("work");
    NimbrexProperties p;
    p.installPath = install;
    p.workFolder = work;
    p.hostName = "127.0.0.1";
    p.port = server.Port();
    test::RecordingStatus status;
    HostTransfer transfer(&p, &status);
    // These names contain quotes and shell syntax. If any were passed through a shell, "touch
    // pwned" would create a "pwned" file, and the checks below look for one in every folder
    // involved.
    const char* names[] = {"my file.rtf", "quo\"te.rtf", "$(touch pwned).rtf", "`touch pwned`.rtf", "semi;colon&.rtf"};
    for (const char* name : names) {
        WriteFile(work + "/" + name, std::string("body of ") + name);
        ASSERT_TRUE(transfer.SendFileToHost(name, std::nullopt).ok) << name << "\n" << ReadFile(install + "/pscp.log");
        EXPECT_EQ(ReadFile(server.RemoteFolder() + "/" + name), std::string("body of ") + name);
        // The local copy is removed so that the following get must bring the file back from the
        // host.
        std::remove((work + "/" + name).c_str());
        ASSERT_TRUE(transfer.GetFileFromHost(name, std::nullopt).ok) << name;
        EXPECT_EQ(ReadFile(work + "/" + name), std::string("body of ") + name);
    }
    EXPECT_FALSE(FileExists(work + "/pwned"));
    EXPECT_FALSE(FileExists(server.RemoteFolder() + "/pwned"));
    EXPECT_FALSE(FileExists(install + "/pwned"));
    // A missing remote file: FALSE with the status, nothing left behind.
    EXPECT_FALSE(transfer.GetFileFromHost("missing.rtf", std::nullopt).ok);
    EXPECT_FALSE(FileExists(work + "/missing.rtf"));
    EXPECT_EQ(status.texts.back(), "ERROR: SSH file (missing.rtf) RECEIVE failed with exit status 1");
}

TEST(FtpCopy, AnswersOfTheFtpMethod) {
    orvo::test::FtpServer server;
    // The server accepts only this user and password; the properties below carry the password.
    ASSERT_TRUE(server.Start("webuser", "BasePassword42")) << server.Error();
    const std::string work = orvo::test::MakeTempFolder("work");
    NimbrexProperties p;
    p.workFolder = work;
    p.hostName = "127.0.0.1";
    p.port = server.Port();
    // Method 1 selects FTP. With it, a given remote such as "ignored:x" or "other:name" is not
    // used, and the file travels under its own name to and from the server's folder.
    p.transferMethod = 1;
    p.ftpPassword = "BasePassword42";
    test::RecordingStatus status;
    HostTransfer transfer(&p, &status);

    WriteFile(server.Folder() + "/a.rtf", "from the host");
    TransferAnswer answer = transfer.GetFileFromHost("a.rtf", std::string("ignored:x"));
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(ReadFile(work + "/a.rtf"), "from the host");
    EXPECT_EQ(status.texts, (Texts{"NOTICE: Retrieving file a.rtf via FTP...", "NOTICE: Get File From Host Complete."}));

    status.texts.clear();
    WriteFile(work + "/b.rtf", "to the host");
    EXPECT_TRUE(transfer.SendFileToHost("b.rtf", std::string("other:name")).ok);
    EXPECT_EQ(ReadFile(server.Folder() + "/b.rtf"), "to the host");
    EXPECT_EQ(status.texts, (Texts{"NOTICE: Sending file b.rtf via FTP...", "NOTICE: Send File To Host Complete."}));

    // A missing file: FALSE after the "complete" notice.
    status.texts.clear();
    // A file the server does not have answers false without raising. It still ends with the
    // completion notice and leaves no local file behind.
    answer = transfer.GetFileFromHost("missing.rtf", std::nullopt);
    EXPECT_FALSE(answer.ok);
    EXPECT_FALSE(answer.raise);
    EXPECT_EQ(status.texts.back(), "NOTICE: Get File From Host Complete.");
    EXPECT_FALSE(FileExists(work + "/missing.rtf"));

    // A refused login: an automation error, and no text beyond the first notice.
    status.texts.clear();
    // The same transfer object now fails the login, so the password is read at each call.
    p.ftpPassword = "wrong";
    answer = transfer.GetFileFromHost("a.rtf", std::nullopt);
    EXPECT_TRUE(answer.raise);
    // The exact code of a refused login is checked, and the description must not echo the
    // password.
    EXPECT_EQ(answer.code, 12014);
    EXPECT_EQ(answer.description.find("wrong"), std::string::npos);
    EXPECT_EQ(status.texts, (Texts{"NOTICE: Retrieving file a.rtf via FTP..."}));

    // No host name: the text, FALSE, for both directions (send tells it first).
    p.hostName.clear();
    // With no host name, the get reports its notice and then the missing-host text. The send
    // reports that text without its own sending notice.
    status.texts.clear();
    EXPECT_FALSE(transfer.GetFileFromHost("a.rtf", std::nullopt).ok);
    EXPECT_FALSE(transfer.SendFileToHost("b.rtf", std::nullopt).ok);
    const std::string missing = "You must provide a hostname via FTPHostName property to call this method!";
    EXPECT_EQ(status.texts, (Texts{"NOTICE: Retrieving file a.rtf via FTP...", missing, missing}));
}

// A host that stalls ends the method with a clear text and FALSE (a get
// still tells its "complete" notice); one that never lets the login
// through is the failed connection's automation error.
TEST(FtpCopy, AStallingHostEndsTheMethod) {
    using Fault = orvo::test::ScriptedFtpServer::Fault;
    const std::string work = orvo::test::MakeTempFolder("work");
    NimbrexProperties p;
    p.workFolder = work;
    p.hostName = "127.0.0.1";
    p.transferMethod = 1;
    test::RecordingStatus status;
    HostTransfer transfer(&p, &status);
    // Short timeouts make each stall end within seconds; the texts below show one second both for
    // the stalled data and for the unfinished login.
    transfer.SetFtpTimeouts({2, 1, 1});

    orvo::test::ScriptedFtpServer server;
    orvo::test::ScriptedFtpServer::Script script;
    // The scripted server lets the data stall. The get reports the stop and then its completion
    // notice, and answers false without raising.
    script.fault = Fault::StallData;
    script.file = "thirteen bytes and more";
    ASSERT_TRUE(server.Start(script));
    p.port = server.Port();
    const TransferAnswer answer = transfer.GetFileFromHost("a.rtf", std::nullopt);
    EXPECT_FALSE(answer.ok);
    EXPECT_FALSE(answer.raise);
    EXPECT_EQ(status.texts, (Texts{"NOTICE: Retrieving file a.rtf via FTP...",
                                   "ERROR: FTP file (a.rtf) RECEIVE stopped: no data moved for 1 seconds",
                                   "NOTICE: Get File From Host Complete."}));
    // A stalled get leaves no partial local file.
    EXPECT_FALSE(FileExists(work + "/a.rtf"));

    // The same server object is started again with a greeting that never comes, and its new port
    // is taken before the send.
    script.fault = Fault::SilentGreeting;
    ASSERT_TRUE(server.Start(script));
    p.port = server.Port();
    status.texts.clear();
    WriteFile(work + "/b.rtf", "to send");
    // A login that never completes raises instead of answering false, with only the sending notice
    // reported.
    const TransferAnswer raised = transfer.SendFileToHost("b.rtf", std::nullopt);
    EXPECT_TRUE(raised.raise);
    EXPECT_EQ(raised.code, 12002);
    EXPECT_EQ(raised.description, "the host did not complete the login within 1 seconds");
    EXPECT_EQ(status.texts, (Texts{"NOTICE: Sending file b.rtf via FTP..."}));
}

}  // namespace
}  // namespace nimbrex
