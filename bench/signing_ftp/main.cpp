// bench_signing_ftp [--mb M] [--samples N]
//
// Writes one file of M megabytes (default 500), starts pyftpdlib on
// 127.0.0.1 and times, through the signing control (TransferMethod 1), N
// rounds (default 5) taken in turn:
//   put   SendFileToHost      vs  curl -T
//   get   GetFileFromHost     vs  curl -o
// on the same server, each into a file that did not exist, checks the
// sizes, and prints the medians with their spread (lowest-highest) and the
// ratio control / curl of each round's pair (below 1: faster than curl).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/samples.h"
#include "controls/signing/nimbrex_ctrl.h"
#include "support/ftp_server.h"
#include "support/test_env.h"

namespace {

using orvo::com::Variant;

long long SizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// The seconds `transfer` took into `target` (removed first); -1 when it
// failed or the file has not `bytes` bytes.
double Timed(const std::function<bool()>& transfer, const std::string& target, long long bytes) {
    ::unlink(target.c_str());
    const double seconds = orvo::bench::SecondsOf(transfer);
    return seconds >= 0 && SizeOf(target) == bytes ? seconds : -1;
}

bool Call(nimbrex::NimbrexCtrl& ctrl, const std::string& name, std::vector<Variant> args) {
    Variant result;
    return ctrl.CallMethod(name, std::move(args), &result) == orvo::com::kOk && result.IsTrue();
}

}  // namespace

int main(int argc, char** argv) {
    orvo::bench::SizeAndSamples options{500, 5};
    if (!orvo::bench::ParseSizeAndSamples(argc, argv, "bench_signing_ftp", &options)) return 2;
    const long long megabytes = options.megabytes;
    const int samples = options.samples;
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

    // The control puts work/big.bin and gets it back into the same place;
    // curl puts that file as curl.bin and gets it into a folder of its own.
    const std::string local = work + "/big.bin";
    std::vector<double> controlPut, curlPut, controlGet, curlGet;
    bool whole = true;
    auto add = [&whole](std::vector<double>* side, double seconds) {
        if (seconds < 0) whole = false;
        else side->push_back(seconds);
    };
    auto curl = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"curl", "-s", "--netrc-file", netrc});
        return orvo::test::RunProgram(args) == 0;
    };
    for (int round = 0; round < samples && whole; ++round) {
        add(&controlPut, Timed([&] { return Call(ctrl, "SendFileToHost", {Variant::BStr("big.bin")}); },
                               server.Folder() + "/big.bin", bytes));
        add(&controlGet, Timed([&] { return Call(ctrl, "GetFileFromHost", {Variant::BStr("big.bin")}); }, local,
                               bytes));
        add(&curlPut, Timed([&] { return curl({"-T", local, base + "curl.bin"}); }, server.Folder() + "/curl.bin",
                            bytes));
        add(&curlGet, Timed([&] { return curl({"-o", curlWork + "/curl.bin", base + "curl.bin"}); },
                            curlWork + "/curl.bin", bytes));
    }

    using orvo::bench::SpreadOf;
    using orvo::bench::Text;
    std::printf("FTP of %lld MB on loopback (pyftpdlib), %d rounds, load %s\n", megabytes, samples,
                orvo::bench::LoadAverage().c_str());
    std::printf("  put  control %s s   curl %s s   ratio %s\n", Text(SpreadOf(controlPut)).c_str(),
                Text(SpreadOf(curlPut)).c_str(), Text(SpreadOf(orvo::bench::RoundRatios(controlPut, curlPut))).c_str());
    std::printf("  get  control %s s   curl %s s   ratio %s\n", Text(SpreadOf(controlGet)).c_str(),
                Text(SpreadOf(curlGet)).c_str(), Text(SpreadOf(orvo::bench::RoundRatios(controlGet, curlGet))).c_str());
    std::printf("medians with their spread (lowest-highest); ratio: control / curl of each round\n");
    if (!whole) std::printf("FAILED: a transfer failed or its file has the wrong size\n");
    server.Stop();
    orvo::test::RunProgram({"rm", "-rf", root});
    return whole ? 0 : 1;
}
