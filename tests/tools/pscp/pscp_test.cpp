// The "pscp.exe" stand-in: its strict argument check, and real copies
// through it against a private sshd on loopback.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/ssh_server.h"
#include "support/test_env.h"
#include "tools/pscp/pscp_call.h"

namespace {

using orvo::test::FileExists;
using orvo::test::ReadFile;
using orvo::test::WriteFile;

// An operand paired with whether IsRemoteOperand should call it remote.
struct OperandCase {
    const char* operand;
    bool remote;
};

TEST(PscpOperand, RemoteByPscpsColonRule) {
    const OperandCase cases[] = {
        {"alpha:/tmp/page1.jpg", true},
        {"alpha:a.rtf", true},
        {"user@alpha:a.rtf", true},
        {"[::1]:a.rtf", true},
        {"/tmp/work/a.rtf", false},
        {"/tmp/x:y", false},         // the colon comes after a "/"
        {"dir\\x:y", false},         // ... or after a "\"
        {"c:file.txt", false},       // a drive letter
        {":a.rtf", false},           // no host
        {"a.rtf", false},
        {"", false},
    };
    for (const OperandCase& c : cases) {
        EXPECT_EQ(pscp::IsRemoteOperand(c.operand), c.remote) << c.operand;
    }
}

// fetch is checked only for accepted calls; refused ones must give a non-empty reason instead.
struct CallCase {
    const char* name;
    std::vector<std::string> args;
    bool accepted;
    bool fetch;
};

std::vector<std::string> Shape(const std::string& port, const std::string& customer, const std::string& source,
                               const std::string& destination) {
    return {"-2", "-P", port, "-batch", "-cust", customer, source, destination};
}

TEST(PscpCall, AcceptsOnlyTheControlsShape) {
    const CallCase cases[] = {
        {"send", Shape("22", "1234", "/w/page1.jpg", "alpha:/tmp/page1.jpg"), true, false},
        {"fetch", Shape("4022", "0", "beta:/data/x.jpg", "/in/x.jpg"), true, true},
        {"negative customer", Shape("22", "-5", "/w/a", "alpha:a"), true, false},
        {"blank in operand", Shape("22", "1", "/w/my file.rtf", "alpha:my file.rtf"), true, false},
        {"quote in operand", Shape("22", "1", "/w/a\"b", "alpha:a\"b"), true, false},
        {"shell text in operand", Shape("22", "1", "/w/$(id)`id`", "alpha:$(id)`id`"), true, false},
        {"empty port", Shape("", "1", "/w/a", "alpha:a"), false, false},
        {"blank port", Shape(" ", "1", "/w/a", "alpha:a"), false, false},
        {"port with letters", Shape("22x", "1", "/w/a", "alpha:a"), false, false},
        {"port zero", Shape("0", "1", "/w/a", "alpha:a"), false, false},
        {"port too big", Shape("65536", "1", "/w/a", "alpha:a"), false, false},
        {"customer not a number", Shape("22", "1;2", "/w/a", "alpha:a"), false, false},
        {"operand is an option", Shape("22", "1", "-unsafe", "alpha:a"), false, false},
        {"destination is an option", Shape("22", "1", "/w/a", "-r"), false, false},
        {"two locals", Shape("22", "1", "/w/a", "/w/b"), false, false},
        {"two remotes", Shape("22", "1", "alpha:a", "alpha:b"), false, false},
        {"remote without path", Shape("22", "1", "/w/a", "alpha:"), false, false},
        {"empty operand", Shape("22", "1", "", "alpha:a"), false, false},
        {"control character", Shape("22", "1", "/w/a\nb", "alpha:a"), false, false},
        {"missing operand", {"-2", "-P", "22", "-batch", "-cust", "1", "/w/a"}, false, false},
        {"extra operand", {"-2", "-P", "22", "-batch", "-cust", "1", "/w/a", "alpha:a", "alpha:b"}, false, false},
        {"another option", {"-2", "-P", "22", "-batch", "-r", "1", "/w/a", "alpha:a"}, false, false},
        {"options reordered", {"-P", "22", "-2", "-batch", "-cust", "1", "/w/a", "alpha:a"}, false, false},
        {"nothing", {}, false, false},
    };
    for (const CallCase& c : cases) {
        pscp::Call call;
        std::string why;
        // The reason is printed so a wrong verdict shows why the parser decided as it did.
        EXPECT_EQ(pscp::ParseCall(c.args, &call, &why), c.accepted) << c.name << ": " << why;
        if (c.accepted) {
            EXPECT_EQ(call.fetch, c.fetch) << c.name;
        } else {
            EXPECT_FALSE(why.empty()) << c.name;
        }
    }
}

class PscpStandIn : public ::testing::Test {
protected:
    int Copy(const std::string& folder, const std::string& port, const std::string& source,
             const std::string& destination) {
        // The customer number is fixed at 77; the log check at the end looks for it.
        return orvo::test::RunProgram(
            {folder + "/pscp.exe", "-2", "-P", port, "-batch", "-cust", "77", source, destination});
    }
};

// One server for every copy: send, fetch back under another name, and each
// failure leaves nothing new (and nothing older overwritten) at the local end.
TEST_F(PscpStandIn, CopiesBothWaysAndFailuresLeaveNothingBehind) {
    orvo::test::SshServer server;
    ASSERT_TRUE(server.Start()) << server.Error();
    const std::string install = orvo::test::MakeTempFolder("install");
    ASSERT_TRUE(server.InstallStandIn(install));
    const std::string work = orvo::test::MakeTempFolder("work");
    const std::string port = std::to_string(server.Port());
    std::string bytes;
    // A varied byte pattern, so a truncated or shifted copy does not compare equal.
    for (int i = 0; i < 70000; ++i) bytes += static_cast<char>((i * 7919) & 0xff);
    WriteFile(work + "/page 1.jpg", bytes);

    // A name with a blank, relative to the server's start folder, and an absolute one.
    ASSERT_EQ(Copy(install, port, work + "/page 1.jpg", "127.0.0.1:page 1.jpg"), 0) << ReadFile(install + "/pscp.log");
    EXPECT_EQ(ReadFile(server.RemoteFolder() + "/page 1.jpg"), bytes);
    // An absolute remote path for the fetch, saved under a different local name.
    ASSERT_EQ(Copy(install, port, "127.0.0.1:" + server.RemoteFolder() + "/page 1.jpg", work + "/back.jpg"), 0);
    EXPECT_EQ(ReadFile(work + "/back.jpg"), bytes);
    struct stat st {};
    ASSERT_EQ(stat((work + "/back.jpg").c_str(), &st), 0);
    // 0044 covers the group and other read bits; at least one must be set.
    EXPECT_NE(st.st_mode & 0044, 0u) << "a fetched file gets the usual mode";

    // A fetch into a folder takes the remote file's name.
    const std::string into = orvo::test::MakeTempFolder("into");
    ASSERT_EQ(Copy(install, port, "127.0.0.1:page 1.jpg", into), 0);
    EXPECT_EQ(ReadFile(into + "/page 1.jpg"), bytes);

    // Failures: the older local file survives and no temporary is left.
    WriteFile(work + "/old.jpg", "older");
    // A fingerprint in the expected form that is not the server's.
    const std::string wrongKey = "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
    const std::string strict = orvo::test::MakeTempFolder("strict");
    ASSERT_TRUE(server.InstallStandIn(strict, wrongKey));
    struct Failure {
        const char* name;
        std::string folder;
        std::string port;
        std::string source;
    };
    const Failure failures[] = {
        {"missing remote file", install, port, "127.0.0.1:no-such-file.jpg"},
        {"closed port", install, std::to_string(orvo::test::FreeLoopbackPort()), "127.0.0.1:page 1.jpg"},
        {"host key that does not match", strict, port, "127.0.0.1:page 1.jpg"},
    };
    // Each failure is tried twice: once over an existing file and once to a new name.
    for (const Failure& f : failures) {
        EXPECT_NE(Copy(f.folder, f.port, f.source, work + "/old.jpg"), 0) << f.name;
        EXPECT_EQ(ReadFile(work + "/old.jpg"), "older") << f.name;
        EXPECT_NE(Copy(f.folder, f.port, f.source, work + "/new.jpg"), 0) << f.name;
        EXPECT_FALSE(FileExists(work + "/new.jpg")) << f.name;
    }
    std::string listing;
    // "ls -A" also lists dotfiles, so a leftover temporary or a stray "new.jpg" would change this
    // listing.
    orvo::test::RunProgram({"ls", "-A", work}, &listing);
    EXPECT_EQ(listing, "back.jpg\nold.jpg\npage 1.jpg\n");
    // The log records the customer and the direction of each copy.
    EXPECT_NE(ReadFile(install + "/pscp.log").find("customer 77: fetch"), std::string::npos);
}

TEST_F(PscpStandIn, RefusesBeforeAnyCopyAndLogsWhy) {
    const std::string install = orvo::test::MakeTempFolder("install");
    // A settings file whose program would leave a mark if it ever ran.
    const std::string marker = install + "/ran";
    // The user, key and host key here are dummies. touch run on these operands would create
    // `marker`.
    WriteFile(install + "/pscp.conf", "user = u\nkeyfile = k\nhostkey = SHA256:x\nprogram = /usr/bin/touch\n");
    ASSERT_EQ(symlink((std::string(ORVO_BIN_DIR) + "/pscp.exe").c_str(), (install + "/pscp.exe").c_str()), 0);
    // In order, these should log the reasons below: an empty port, "-o" as an operand, two local
    // operands, and seven arguments.
    const std::vector<std::string> refused[] = {
        {"-2", "-P", "", "-batch", "-cust", "1", marker, "alpha:a"},
        {"-2", "-P", "22", "-batch", "-cust", "1", "-o", marker},
        {"-2", "-P", "22", "-batch", "-cust", "1", marker, marker},
        {"-2", "-P", "22", "-batch", "-cust", "1", marker},
    };
    for (const auto& args : refused) {
        std::vector<std::string> argv = {install + "/pscp.exe"};
        argv.insert(argv.end(), args.begin(), args.end());
        // A refused call exits with status 2.
        EXPECT_EQ(orvo::test::RunProgram(argv), 2);
    }
    // The marker is still absent, so the configured program never ran for any refused call.
    EXPECT_FALSE(FileExists(marker));
    const std::string log = ReadFile(install + "/pscp.log");
    for (const char* why : {"port is not a decimal number", "begins with \"-\"", "neither operand is remote",
                            "expected 8 arguments, got 7"}) {
        EXPECT_NE(log.find(why), std::string::npos) << why << "\n" << log;
    }
}

}  // namespace
