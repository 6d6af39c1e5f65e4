// Signs and validates a large PDF through the stand-in viewer and the pad
// stand-in, and prints the times beside qpdf rewriting the same file.
//   pdfsign_bench [MEGABYTES]      (default 100)
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "tools/pdfhost/sample_pdf.h"

namespace {

std::string Bin() { return ORVO_BIN_DIR; }
std::string Lib() { return ORVO_LIB_DIR; }
std::string Source() { return ORVO_SOURCE_DIR; }

// Seconds the program took, or -1 when it failed.
double Timed(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env = {}) {
    orvo::process::StartOptions options;
    options.argv = argv;
    options.environment = env;
    options.makeExecutable = false;
    const auto start = std::chrono::steady_clock::now();
    const auto started = orvo::process::Start(options);
    if (!started.ok()) return -1;
    const auto waited = orvo::process::Wait(started.pid, -1);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return waited.exitCode == 0 ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
    std::string root = "/tmp/pdfsign-bench-XXXXXX";
    if (!mkdtemp(root.data())) return 1;
    setenv("ORVO_ROOT", root.c_str(), 1);
    setenv("HOME", root.c_str(), 1);
    const std::string in = root + "/big.pdf";
    if (!orvo::files::WriteFileAtomic(in, pdfhost::SamplePdf(0, megabytes << 20))) return 1;
    orvo::files::WriteFileAtomic(root + "/register.script", "register " + Lib() + "/padcontrol.so\n");
    orvo::files::WriteFileAtomic(root + "/pad.script", "capture = accept\nstrokes = 100,100 400,500 800,100\n");
    const std::vector<std::pair<std::string, std::string>> env = {{"ORVO_PAD_SCRIPT", root + "/pad.script"}};
    // The programs' own reports would bury the figures.
    std::fflush(stdout);
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    const std::string tables = Source() + "/tools/pdfhost/tables/full.tables";
    if (Timed({Bin() + "/comhost", root + "/register.script"}) < 0) return 1;
    const double qpdf = Timed({"qpdf", in, root + "/rewritten.pdf"});
    const double sign = Timed({Bin() + "/pdfhost", "sign", Lib() + "/PenvossPlus.so", tables, in, root + "/signed.pdf"}, env);
    const double validate = Timed({Bin() + "/pdfhost", "validate", Lib() + "/PenvossPlus.so", tables, root + "/signed.pdf"}, env);
    dup2(saved, 1);
    close(null);
    close(saved);
    std::printf("PDF of %zu MB\n", megabytes);
    std::printf("qpdf rewrite      %8.3f s\n", qpdf);
    std::printf("pdfhost sign      %8.3f s  (%.2fx qpdf)\n", sign, qpdf > 0 ? sign / qpdf : 0.0);
    std::printf("pdfhost validate  %8.3f s  (%.2fx qpdf)\n", validate, qpdf > 0 ? validate / qpdf : 0.0);
    Timed({"rm", "-rf", root});
    return sign < 0 || validate < 0 || qpdf < 0 ? 1 : 0;
}
