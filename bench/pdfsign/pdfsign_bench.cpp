// Signing and validating PDF files through the stand-in viewer and the pad
// stand-in, each against programs that do the same work, whole process
// against whole process (start, loading and work alike):
//   sign      copy the file, digest it, write the update
//             against  cp IN OUT followed by sha1sum IN (the same-work floor);
//             beside it, labelled, the same with the copy made durable
//             (sync OUT), as signing syncs its output
//   validate  digest the signed bytes and ask the handler
//             against  pdfsig FILE (which digests them too); sha1sum FILE beside it
// Each process is measured by its CPU time (user and system, from the
// kernel's account) and its wall time. Rounds are taken in turn (ours,
// theirs, ours, ...); a round's ratio compares the pair it ran. The report
// gives per size the medians with the spread (lowest-highest), the rounds'
// ratios, and beside them, labelled, pdfhost's own figure for its work after
// it was loaded (PDFHOST_TIMES), and the signing process's peak memory.
// pdfhost is a test tool: the figures are information, no goal is held
// against them.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/child.h"
#include "bench/support/samples.h"
#include "platform/helpers/files.h"
#include "tools/pdfhost/sample_pdf.h"

namespace {

constexpr char kUsage[] =
    "usage: pdfsign_bench [--sizes 1,20,100] [--rounds 5] [--folder DIR]\n"
    "Signs and validates sample PDFs of each size (MB) through pdfhost and the pad stand-in, against\n"
    "cp + sha1sum (signing) and pdfsig (validating), whole process against whole process.\n"
    "DIR (default /tmp) must exist; the work files go into a folder made in it and removed after.\n"
    "Prints what it measured. Exit status 0 when it ran, 2 when it could not or a measured program failed.\n";

std::string Bin() { return ORVO_BIN_DIR; }
std::string Lib() { return ORVO_LIB_DIR; }
std::string Source() { return ORVO_SOURCE_DIR; }

struct Run {
    double wall = -1;  // -1 when the program failed
    double cpu = -1;
    double work = -1;  // what pdfhost said its work took, -1 when it said nothing
    long peakKb = 0;
};

// Runs argv with its output in `said` (dropped without one): its wall and
// CPU time, the work time it says and its peak resident memory.
Run Timed(std::vector<std::string> args, const std::string& said = "") {
    orvo::process::StartOptions options = orvo::bench::Quietly(std::move(args));
    if (!said.empty()) options.stdoutPath = said;
    const orvo::bench::ChildRun child = orvo::bench::Run(options);
    Run run;
    if (child.ok) {
        run.wall = child.seconds;
        run.cpu = child.cpuSeconds;
    }
    run.peakKb = child.peakKiB;
    std::string out;
    if (!said.empty() && orvo::files::ReadFile(said, &out)) {
        const size_t at = out.rfind("\ntime ");
        if (at != std::string::npos) run.work = std::strtod(out.c_str() + at + 6, nullptr);
    }
    return run;
}

// Two processes one after the other, as one side.
Run Sum(const Run& a, const Run& b) {
    Run sum;
    if (a.wall < 0 || b.wall < 0) return sum;
    sum.wall = a.wall + b.wall;
    sum.cpu = a.cpu + b.cpu;
    sum.peakKb = std::max(a.peakKb, b.peakKb);
    return sum;
}

// Writes the sample file from a child process: the benchmark's own memory
// stays small, so the children it starts do not inherit its high-water mark.
bool WriteSample(const std::string& path, size_t megabytes, size_t* size) {
    const bool written = orvo::bench::InChild([&] {
                             const std::string pdf = pdfhost::SamplePdf(0, megabytes << 20);
                             return orvo::files::WriteFileAtomic(path, pdf) ? 0 : 1;
                         }).ok;
    if (!written) return false;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    *size = static_cast<size_t>(st.st_size);
    return true;
}

// One side's rounds.
struct Series {
    std::vector<double> wall, cpu, work;
    long peakKb = 0;
    bool failed = false;

    void Add(const Run& run) {
        failed = failed || run.wall < 0;
        wall.push_back(run.wall);
        cpu.push_back(run.cpu);
        work.push_back(run.work);
        peakKb = std::max(peakKb, run.peakKb);
    }
};

std::string Figures(const std::vector<double>& seconds) {
    return orvo::bench::Text(orvo::bench::SpreadOf(seconds), "%.4f") + " s";
}

orvo::bench::Spread Ratio(const std::vector<double>& ours, const std::vector<double>& theirs) {
    return orvo::bench::SpreadOf(orvo::bench::RoundRatios(ours, theirs));
}

std::string RatioText(const std::vector<double>& ours, const std::vector<double>& theirs) {
    return orvo::bench::Text(Ratio(ours, theirs), "%.3f");
}

// Prints one comparison; true when a run of either side failed.
bool PrintRow(const char* what, const Series& ours, const char* peer, const Series& theirs) {
    const bool failed = ours.failed || theirs.failed;
    std::printf("  %-9s pdfhost  cpu %s, wall %s\n", what, Figures(ours.cpu).c_str(), Figures(ours.wall).c_str());
    std::printf("  %-9s %-8s cpu %s, wall %s\n", "", peer, Figures(theirs.cpu).c_str(), Figures(theirs.wall).c_str());
    std::printf("  %-9s ratio to %s: cpu %s, wall %s%s\n", "", peer, RatioText(ours.cpu, theirs.cpu).c_str(),
                RatioText(ours.wall, theirs.wall).c_str(), failed ? "; FAILED RUNS" : "");
    return failed;
}

bool ParseSizes(const std::string& text, std::vector<size_t>* sizes) {
    sizes->clear();
    std::stringstream list(text);
    for (std::string item; std::getline(list, item, ',');) {
        char* end = nullptr;
        const unsigned long size = std::strtoul(item.c_str(), &end, 10);
        if (item.empty() || *end || size == 0) return false;
        sizes->push_back(size);
    }
    return !sizes->empty();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<size_t> sizes = {1, 20, 100};
    int rounds = 5;
    std::string folder = "/tmp";
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            std::printf("%s", kUsage);
            return 0;
        }
        bool ok = i + 1 < argc;
        if (ok && option == "--sizes") {
            ok = ParseSizes(argv[i + 1], &sizes);
        } else if (ok && option == "--rounds") {
            rounds = std::atoi(argv[i + 1]);
            ok = rounds > 0;
        } else if (ok && option == "--folder") {
            folder = argv[i + 1];
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "%s", kUsage);
            return 2;
        }
        ++i;
    }
    std::string root = folder + "/pdfsign-bench-XXXXXX";
    if (!mkdtemp(root.data())) {
        std::fprintf(stderr, "pdfsign_bench: cannot make a work folder in %s: %s\n", folder.c_str(),
                     std::strerror(errno));
        return 2;
    }
    setenv("ORVO_ROOT", root.c_str(), 1);
    setenv("HOME", root.c_str(), 1);
    orvo::files::WriteFileAtomic(root + "/register.script", "register " + Lib() + "/padcontrol.so\n");
    orvo::files::WriteFileAtomic(root + "/pad.script", "capture = accept\nstrokes = 100,100 400,500 800,100\n");
    setenv("ORVO_PAD_SCRIPT", (root + "/pad.script").c_str(), 1);
    auto finish = [&](int status) {
        Timed({"rm", "-rf", root});
        return status;
    };
    if (Timed({Bin() + "/comhost", root + "/register.script"}).wall < 0) {
        std::fprintf(stderr, "pdfsign_bench: cannot register %s/padcontrol.so with %s/comhost\n", Lib().c_str(),
                     Bin().c_str());
        return finish(2);
    }
    const std::string plugin = Lib() + "/PenvossPlus.so";
    const std::string tables = Source() + "/tools/pdfhost/tables/full.tables";

    setenv("PDFHOST_TIMES", "1", 1);
    const std::string said = root + "/said.txt";
    std::printf("pdfsign_bench: %d rounds, load %s; medians with the lowest-highest in brackets\n", rounds,
                orvo::bench::LoadAverage().c_str());
    bool failed = false;
    for (size_t megabytes : sizes) {
        const std::string in = root + "/in.pdf";
        size_t size = 0;
        if (!WriteSample(in, megabytes, &size)) {
            std::fprintf(stderr, "pdfsign_bench: cannot write a sample of %zu MB in %s\n", megabytes, root.c_str());
            return finish(2);
        }
        const std::string signedPdf = root + "/signed.pdf";
        const std::string copied = root + "/copied.pdf";
        Series sign, floor, durable, validate, pdfsig, sha1sum;
        for (int round = 0; round < rounds; ++round) {
            sign.Add(Timed({Bin() + "/pdfhost", "sign", plugin, tables, in, signedPdf}, said));
            // One after the other: a function's arguments run in no fixed order.
            const Run copy = Timed({"cp", in, copied});
            const Run digest = Timed({"sha1sum", in});
            floor.Add(Sum(copy, digest));
            std::remove(copied.c_str());
            const Run durableCopy = Timed({"cp", in, copied});
            const Run synced = Timed({"sync", copied});
            durable.Add(Sum(Sum(durableCopy, synced), Timed({"sha1sum", in})));
            std::remove(copied.c_str());
            validate.Add(Timed({Bin() + "/pdfhost", "validate", plugin, tables, signedPdf}, said));
            pdfsig.Add(Timed({"pdfsig", signedPdf}));
            sha1sum.Add(Timed({"sha1sum", signedPdf}));
        }
        const double fileMb = static_cast<double>(size) / (1 << 20);
        std::printf("PDF of %.1f MB\n", fileMb);
        failed = PrintRow("sign", sign, "cp+sha1", floor) || failed;
        std::printf("  %-9s in process (pdfhost's work after loading): wall %s, ratio to cp+sha1 wall %s\n", "",
                    Figures(sign.work).c_str(), RatioText(sign.work, floor.wall).c_str());
        std::printf("  %-9s the floor with its copy synced as pdfhost syncs its output:\n", "");
        failed = PrintRow("", sign, "cp+sync+sha1", durable) || failed;
        failed = PrintRow("validate", validate, "pdfsig", pdfsig) || failed;
        failed = PrintRow("", validate, "sha1sum", sha1sum) || failed;
        std::printf("  %-9s in process (pdfhost's work after loading): wall %s, ratio to sha1sum wall %s\n", "",
                    Figures(validate.work).c_str(), RatioText(validate.work, sha1sum.wall).c_str());
        std::printf("  sign peak memory %.1f MB\n", static_cast<double>(sign.peakKb) / 1024);
        std::remove(in.c_str());
        std::remove(signedPdf.c_str());
    }
    // Figures from failed runs are no measurement: a caller must not take them as one.
    if (failed) std::fprintf(stderr, "pdfsign_bench: runs failed; the rows marked FAILED RUNS hold no figures\n");
    return finish(failed ? 2 : 0);
}
