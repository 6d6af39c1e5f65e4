// bench_formimage_pscp [--mb M]
//
// Writes one file of M megabytes (default 200), starts a private sshd on
// 127.0.0.1 and times, each way:
//   send  SendFileToHost  (control -> "pscp.exe" stand-in -> pscp)   vs  pscp
//   get   GetFileFromHost (the same, fetched under a temporary name) vs  pscp
// with the same key, host key and options, checks every copy byte for byte,
// and prints the times and the stand-in's overhead as a ratio (control
// time / plain time). The machine's load shows in every figure: compare the
// ratios of one run.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "controls/formimage/plenvo_ctrl.h"
#include "platform/paths.h"
#include "support/ssh_server.h"
#include "support/test_env.h"

namespace {

using Clock = std::chrono::steady_clock;
using orvo::com::Variant;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

bool SameBytes(const std::string& a, const std::string& b) {
    return orvo::test::RunProgram({"cmp", "-s", a, b}) == 0;
}

bool Copy(plenvo::PlenvoCtrl& ctrl, const char* method, const std::string& port, const std::string& source,
          const std::string& destination) {
    Variant result;
    return ctrl.CallMethod(method,
                           {Variant::BStr("1"), Variant::BStr(port), Variant::BStr("127.0.0.1"), Variant::BStr(source),
                            Variant::BStr(destination)},
                           &result) == orvo::com::kOk &&
           result.IsTrue();
}

}  // namespace

int main(int argc, char** argv) {
    long long megabytes = 200;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--mb") == 0 && i + 1 < argc) {
            megabytes = std::atoll(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: bench_formimage_pscp [--mb M]\n");
            return 2;
        }
    }
    const std::string root = orvo::test::ResetTestEnvironment();
    orvo::test::SshServer server;
    if (!server.Start()) {
        std::fprintf(stderr, "sshd: %s\n", server.Error().c_str());
        return 1;
    }
    const std::string work = orvo::test::MakeTempFolder("work");
    setenv("TMP", work.c_str(), 1);  // the control's working folder
    const std::string install = orvo::paths::MapWindowsPath("C:\\Program Files\\Orvo\\Velmora");
    if (!orvo::paths::MakeFolders(install) || !server.InstallStandIn(install)) {
        std::fprintf(stderr, "cannot install the pscp.exe stand-in\n");
        return 1;
    }
    const long long bytes = megabytes * 1024 * 1024;
    const std::string source = work + "/big.bin";
    if (!orvo::test::WriteRandomFile(source, bytes)) {
        std::fprintf(stderr, "cannot write the test file\n");
        return 1;
    }
    const std::string port = std::to_string(server.Port());
    const std::string remote = server.RemoteFolder();

    plenvo::PlenvoCtrl ctrl;
    auto start = Clock::now();
    const bool sent = Copy(ctrl, "SendFileToHost", port, "big.bin", "big.bin");
    const double controlSend = Seconds(start);
    const bool sentWhole = sent && SameBytes(source, remote + "/big.bin");
    start = Clock::now();
    const bool got = Copy(ctrl, "GetFileFromHost", port, "big.bin", "back.bin");
    const double controlGet = Seconds(start);
    const bool gotWhole = got && SameBytes(source, work + "/back.bin");

    const std::vector<std::string> pscp = {"/usr/bin/pscp", "-batch", "-q", "-P", port, "-l", server.User(),
                                           "-i", server.UserKeyPpk(), "-hostkey", server.HostKeyFingerprint()};
    auto plain = [&pscp](const std::string& from, const std::string& to) {
        std::vector<std::string> args = pscp;
        args.push_back(from);
        args.push_back(to);
        return orvo::test::RunProgram(args) == 0;
    };
    start = Clock::now();
    const bool plainSent = plain(source, "127.0.0.1:plain.bin");
    const double plainSend = Seconds(start);
    const bool plainSentWhole = plainSent && SameBytes(source, remote + "/plain.bin");
    start = Clock::now();
    const bool plainGot = plain("127.0.0.1:plain.bin", work + "/plain-back.bin");
    const double plainGet = Seconds(start);
    const bool plainGotWhole = plainGot && SameBytes(source, work + "/plain-back.bin");

    auto failed = [](bool whole) { return whole ? "" : " (FAILED)"; };
    std::printf("SSH copy of %lld MB on loopback (sshd, pscp)\n", megabytes);
    std::printf("  send  control %7.2f s%s   pscp %7.2f s%s   ratio %.2f\n", controlSend, failed(sentWhole), plainSend,
                failed(plainSentWhole), controlSend / plainSend);
    std::printf("  get   control %7.2f s%s   pscp %7.2f s%s   ratio %.2f\n", controlGet, failed(gotWhole), plainGet,
                failed(plainGotWhole), controlGet / plainGet);
    server.Stop();
    unsetenv("TMP");
    orvo::test::RunProgram({"rm", "-rf", root});
    return sentWhole && gotWhole && plainSentWhole && plainGotWhole ? 0 : 1;
}
