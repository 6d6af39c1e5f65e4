// bench_signing_ftp [--mb M]
//
// Writes one file of M megabytes (default 500), starts pyftpdlib on
// 127.0.0.1 and times, through the signing control (TransferMethod 1):
//   put   SendFileToHost      vs  curl -T
//   get   GetFileFromHost     vs  curl -o
// on the same server, checks the sizes, and prints the times and the
// ratios (below 1: faster than curl). The machine's load shows in every
// figure: compare the ratios of one run.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "controls/signing/nimbrex_ctrl.h"
#include "support/ftp_server.h"
#include "support/test_env.h"

namespace {

using Clock = std::chrono::steady_clock;
using orvo::com::Variant;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

long long SizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

bool Call(nimbrex::NimbrexCtrl& ctrl, const std::string& name, std::vector<Variant> args) {
    Variant result;
    return ctrl.CallMethod(name, std::move(args), &result) == orvo::com::kOk && result.IsTrue();
}

}  // namespace

int main(int argc, char** argv) {
    long long megabytes = 500;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--mb") == 0 && i + 1 < argc) {
            megabytes = std::atoll(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: bench_signing_ftp [--mb M]\n");
            return 2;
        }
    }
    const std::string root = orvo::test::ResetTestEnvironment();
    const std::string boxes = root + "/boxes.log";
    setenv("ORVO_MSGBOX_LOG", boxes.c_str(), 1);
    const std::string user = "webuser";
    const std::string password = "bench-password";
    orvo::test::FtpServer server;
    if (!server.Start(user, password)) {
        std::fprintf(stderr, "FTP server: %s\n", server.Error().c_str());
        return 1;
    }
    const std::string work = orvo::test::MakeTempFolder("work");
    const std::string curlWork = orvo::test::MakeTempFolder("curl");
    const long long bytes = megabytes * 1024 * 1024;
    if (!orvo::test::WriteRandomFile(work + "/big.bin", bytes)) {
        std::fprintf(stderr, "cannot write the test file\n");
        return 1;
    }
    const std::string netrc = root + "/netrc";
    orvo::test::WriteFile(netrc, "machine 127.0.0.1 login " + user + " password " + password + "\n");
    ::chmod(netrc.c_str(), 0600);
    const std::string base = "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/";

    nimbrex::NimbrexCtrl ctrl;
    ctrl.PutProperty("HostName", Variant::BStr("127.0.0.1"));
    ctrl.PutProperty("Port", Variant::I4(server.Port()));
    ctrl.PutProperty("TransferMethod", Variant::I4(1));
    Call(ctrl, "SetFTPAuth", {Variant::BStr(user), Variant::BStr(password)});
    Call(ctrl, "SetCurrentDirectory", {Variant::BStr(work)});

    auto start = Clock::now();
    const bool put = Call(ctrl, "SendFileToHost", {Variant::BStr("big.bin")});
    const double controlPut = Seconds(start);
    const bool putWhole = put && SizeOf(server.Folder() + "/big.bin") == bytes;
    ::unlink((work + "/big.bin").c_str());
    start = Clock::now();
    const bool get = Call(ctrl, "GetFileFromHost", {Variant::BStr("big.bin")});
    const double controlGet = Seconds(start);
    const bool getWhole = get && SizeOf(work + "/big.bin") == bytes;

    start = Clock::now();
    const int curlPutStatus = orvo::test::RunProgram(
        {"curl", "-s", "--netrc-file", netrc, "-T", work + "/big.bin", base + "curl.bin"});
    const double curlPut = Seconds(start);
    start = Clock::now();
    const int curlGetStatus = orvo::test::RunProgram(
        {"curl", "-s", "--netrc-file", netrc, "-o", curlWork + "/curl.bin", base + "curl.bin"});
    const double curlGet = Seconds(start);

    std::printf("FTP of %lld MB on loopback (pyftpdlib)\n", megabytes);
    std::printf("  put  control %7.2f s%s   curl %7.2f s%s   ratio %.2f\n", controlPut, putWhole ? "" : " (FAILED)",
                curlPut, curlPutStatus == 0 ? "" : " (FAILED)", controlPut / curlPut);
    std::printf("  get  control %7.2f s%s   curl %7.2f s%s   ratio %.2f\n", controlGet, getWhole ? "" : " (FAILED)",
                curlGet, curlGetStatus == 0 ? "" : " (FAILED)", controlGet / curlGet);
    server.Stop();
    orvo::test::RunProgram({"rm", "-rf", root});
    return putWhole && getWhole && curlPutStatus == 0 && curlGetStatus == 0 ? 0 : 1;
}
