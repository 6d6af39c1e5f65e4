// bench_formimage_pscp [--mb M] [--samples N]
//
// Writes one file of M megabytes (default 200), starts a private sshd on
// 127.0.0.1 and times, each way, N rounds (default 5) taken in turn:
//   send  SendFileToHost  (control -> "pscp.exe" stand-in -> pscp)   vs  pscp
//   get   GetFileFromHost (the same, fetched under a temporary name) vs  pscp
// with the same key, host key and options, checks every copy byte for byte,
// and prints the medians with their spread (lowest-highest) and the stand-in's
// overhead as the ratio control time / plain time of each round's pair.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "controls/formimage/plenvo_ctrl.h"
#include "bench/support/samples.h"
#include "platform/helpers/paths.h"
#include "support/ssh_server.h"
#include "support/test_env.h"

namespace {

using orvo::com::Variant;

bool SameBytes(const std::string& a, const std::string& b) {
    return orvo::test::RunProgram({"cmp", "-s", a, b}) == 0;
}

// The seconds `copy` took into `copied` (removed first); -1 when it failed
// or its copy differs from `original`.
double Timed(const std::function<bool()>& copy, const std::string& original, const std::string& copied) {
    ::unlink(copied.c_str());
    const double seconds = orvo::bench::SecondsOf(copy);
    return seconds >= 0 && SameBytes(original, copied) ? seconds : -1;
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
    orvo::bench::SizeAndSamples options{200, 5};
    if (!orvo::bench::ParseSizeAndSamples(argc, argv, "bench_formimage_pscp", &options)) return 2;
    const long long megabytes = options.megabytes;
    const int samples = options.samples;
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
    const std::vector<std::string> pscp = {"/usr/bin/pscp", "-batch", "-q", "-P", port, "-l", server.User(),
                                           "-i", server.UserKeyPpk(), "-hostkey", server.HostKeyFingerprint()};
    auto plain = [&pscp](const std::string& from, const std::string& to) {
        std::vector<std::string> args = pscp;
        args.push_back(from);
        args.push_back(to);
        return orvo::test::RunProgram(args) == 0;
    };
    std::vector<double> controlSend, plainSend, controlGet, plainGet;
    bool whole = true;
    auto add = [&whole](std::vector<double>* side, double seconds) {
        if (seconds < 0) whole = false;
        else side->push_back(seconds);
    };
    for (int round = 0; round < samples && whole; ++round) {
        add(&controlSend, Timed([&] { return Copy(ctrl, "SendFileToHost", port, "big.bin", "big.bin"); }, source,
                                remote + "/big.bin"));
        add(&plainSend, Timed([&] { return plain(source, "127.0.0.1:plain.bin"); }, source, remote + "/plain.bin"));
        add(&controlGet, Timed([&] { return Copy(ctrl, "GetFileFromHost", port, "big.bin", "back.bin"); }, source,
                               work + "/back.bin"));
        add(&plainGet, Timed([&] { return plain("127.0.0.1:plain.bin", work + "/plain-back.bin"); }, source,
                             work + "/plain-back.bin"));
    }

    using orvo::bench::SpreadOf;
    using orvo::bench::Text;
    std::printf("SSH copy of %lld MB on loopback (sshd, pscp), %d rounds, load %s\n", megabytes, samples,
                orvo::bench::LoadAverage().c_str());
    std::printf("  send  control %s s   pscp %s s   ratio %s\n", Text(SpreadOf(controlSend)).c_str(),
                Text(SpreadOf(plainSend)).c_str(),
                Text(SpreadOf(orvo::bench::RoundRatios(controlSend, plainSend))).c_str());
    std::printf("  get   control %s s   pscp %s s   ratio %s\n", Text(SpreadOf(controlGet)).c_str(),
                Text(SpreadOf(plainGet)).c_str(),
                Text(SpreadOf(orvo::bench::RoundRatios(controlGet, plainGet))).c_str());
    std::printf("medians with their spread (lowest-highest); ratio: control / pscp of each round\n");
    if (!whole) std::printf("FAILED: a copy failed or differs from the original\n");
    server.Stop();
    unsetenv("TMP");
    orvo::test::RunProgram({"rm", "-rf", root});
    return whole ? 0 : 1;
}
