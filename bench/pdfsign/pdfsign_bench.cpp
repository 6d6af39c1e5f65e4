// Signs and validates a large PDF through the stand-in viewer and the pad
// stand-in, and prints the times beside qpdf rewriting the same file.
//   pdfsign_bench [MEGABYTES]      (default 100)
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"

namespace {

std::string Bin() { return ORVO_BIN_DIR; }
std::string Lib() { return ORVO_LIB_DIR; }
std::string Source() { return ORVO_SOURCE_DIR; }

// A one-page PDF whose page carries an unused form of `megabytes` of comment lines.
std::string MakePdf(size_t megabytes) {
    std::mt19937 random(7);
    std::string filler;
    filler.reserve(megabytes << 20);
    while (filler.size() < (megabytes << 20)) {
        filler += "% ";
        for (int i = 0; i < 76; ++i) filler.push_back(static_cast<char>('A' + random() % 26));
        filler += "\n";
    }
    const std::string content = "BT /F1 24 Tf 72 700 Td (Contract) Tj ET";
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> /XObject << /Bulk 6 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Length " + std::to_string(filler.size()) +
            " >>\nstream\n" + filler + "\nendstream",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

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
    if (!orvo::files::WriteFileAtomic(in, MakePdf(megabytes))) return 1;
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
