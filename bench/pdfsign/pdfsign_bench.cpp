// Signing and validating PDF files through the stand-in viewer and the pad
// stand-in, each beside the program that does the same work:
//   sign      an appended update: copy and digest the file, write the update
//             beside   qpdf IN OUT (qpdf's whole rewrite of the same file)
//   validate  digest the signed bytes and ask the handler
//             beside   sha1sum of the signed file
// Rounds are taken in turn (ours, theirs, ours, ...). Each program is timed
// as a whole process; for pdfhost also its work alone as it measures it
// (PDFHOST_TIMES): the viewer runs already when a person signs, so loading
// it, the plug-in and the controls is no part of the wait. The controls'
// module is preloaded for that (LD_PRELOAD): its first load pulls in the
// toolkit's libraries, a cost a viewer pays once a session, not per file. The goals hold the work against
// the peer's whole process (whose start is a millisecond). The report gives
// per size the medians, the spread (lowest and highest), the rounds' ratios
// (median, lowest-highest), and the peak memory of the signing process against the file's size.
//   pdfsign_bench [--sizes 1,20,100] [--rounds 5] [--folder DIR]
// on a display (xvfb-run -a): signing shows the capture window, and without
// one every signing run fails.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/samples.h"
#include "platform/files.h"
#include "tools/pdfhost/sample_pdf.h"

extern char** environ;

namespace {

std::string Bin() { return ORVO_BIN_DIR; }
std::string Lib() { return ORVO_LIB_DIR; }
std::string Source() { return ORVO_SOURCE_DIR; }

struct Run {
    double seconds = -1;  // -1 when the program failed
    double work = -1;     // what pdfhost said it took, -1 when it said nothing
    long peakKb = 0;
};

// Runs argv with its output in `said` (dropped without one); its time, the
// work time it says and its peak resident memory.
Run Timed(std::vector<std::string> args, const std::string& said = "", const std::string& preload = "") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, said.empty() ? "/dev/null" : said.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    Run run;
    pid_t pid = -1;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) environment.push_back(*entry);
    if (!preload.empty()) environment.push_back("LD_PRELOAD=" + preload);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) run.seconds = seconds;
    run.peakKb = usage.ru_maxrss;
    std::string out;
    if (!said.empty() && orvo::files::ReadFile(said, &out)) {
        const size_t at = out.rfind("\ntime ");
        if (at != std::string::npos) run.work = std::strtod(out.c_str() + at + 6, nullptr);
    }
    return run;
}

// Writes the sample file from a child process: the benchmark's own memory
// stays small, so the children it starts do not inherit its high-water mark.
bool WriteSample(const std::string& path, size_t megabytes, size_t* size) {
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string pdf = pdfhost::SamplePdf(0, megabytes << 20);
        _exit(orvo::files::WriteFileAtomic(path, pdf) ? 0 : 1);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    *size = static_cast<size_t>(st.st_size);
    return true;
}

struct Series {
    std::vector<double> seconds;
    long peakKb = 0;
    bool failed = false;

    void Add(double value, long peak = 0) {
        if (value < 0) failed = true;
        seconds.push_back(value);
        peakKb = std::max(peakKb, peak);
    }
    std::string Text() const { return orvo::bench::Text(orvo::bench::SpreadOf(seconds), "%.4f") + " s"; }
};

// The rounds' ratios ours / theirs: median and spread (lowest-highest).
orvo::bench::Spread Ratio(const Series& ours, const Series& theirs) {
    return orvo::bench::SpreadOf(orvo::bench::RoundRatios(ours.seconds, theirs.seconds));
}

// True when the goal is met.
bool PrintRow(const char* what, const Series& work, const Series& process, const char* peer, const Series& theirs,
              double goal) {
    const bool met = !work.failed && !process.failed && !theirs.failed && Ratio(work, theirs).median <= goal;
    std::printf("  %-9s work %s, process %s; %s %s\n", what, work.Text().c_str(), process.Text().c_str(), peer,
                theirs.Text().c_str());
    std::printf("  %-9s ratio work %s, process %s; goal work <= %.1f x %s: %s\n", "",
                orvo::bench::Text(Ratio(work, theirs), "%.3f").c_str(),
                orvo::bench::Text(Ratio(process, theirs), "%.3f").c_str(), goal, peer,
                work.failed || process.failed || theirs.failed ? "FAILED RUNS" : met ? "met" : "missed");
    return met;
}

std::vector<size_t> ParseSizes(const std::string& text) {
    std::vector<size_t> sizes;
    std::stringstream list(text);
    for (std::string item; std::getline(list, item, ',');) sizes.push_back(std::strtoul(item.c_str(), nullptr, 10));
    return sizes;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<size_t> sizes = {1, 20, 100};
    int rounds = 5;
    std::string folder = "/tmp";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--sizes") {
            sizes = ParseSizes(argv[i + 1]);
        } else if (option == "--rounds") {
            rounds = std::max(1, std::atoi(argv[i + 1]));
        } else if (option == "--folder") {
            folder = argv[i + 1];
        } else {
            std::fprintf(stderr, "usage: pdfsign_bench [--sizes 1,20,100] [--rounds 5] [--folder DIR]\n");
            return 2;
        }
    }
    std::string root = folder + "/pdfsign-bench-XXXXXX";
    if (!mkdtemp(root.data())) return 1;
    setenv("ORVO_ROOT", root.c_str(), 1);
    setenv("HOME", root.c_str(), 1);
    orvo::files::WriteFileAtomic(root + "/register.script", "register " + Lib() + "/padcontrol.so\n");
    orvo::files::WriteFileAtomic(root + "/pad.script", "capture = accept\nstrokes = 100,100 400,500 800,100\n");
    setenv("ORVO_PAD_SCRIPT", (root + "/pad.script").c_str(), 1);
    if (Timed({Bin() + "/comhost", root + "/register.script"}).seconds < 0) return 1;
    const std::string plugin = Lib() + "/PenvossPlus.so";
    const std::string tables = Source() + "/tools/pdfhost/tables/full.tables";

    setenv("PDFHOST_TIMES", "1", 1);
    const std::string said = root + "/said.txt";
    const std::string controls = Lib() + "/padcontrol.so";
    std::printf("pdfsign_bench: %d rounds, medians with the lowest-highest in brackets\n", rounds);
    bool allMet = true;
    for (size_t megabytes : sizes) {
        const std::string in = root + "/in.pdf";
        size_t size = 0;
        if (!WriteSample(in, megabytes, &size)) return 1;
        const std::string signedPdf = root + "/signed.pdf";
        Series signWork, sign, qpdf, validateWork, validate, sha1sum;
        for (int round = 0; round < rounds; ++round) {
            const Run signed_ = Timed({Bin() + "/pdfhost", "sign", plugin, tables, in, signedPdf}, said, controls);
            sign.Add(signed_.seconds, signed_.peakKb);
            signWork.Add(signed_.work);
            const Run rewritten = Timed({"qpdf", in, root + "/rewritten.pdf"});
            qpdf.Add(rewritten.seconds, rewritten.peakKb);
            const Run validated = Timed({Bin() + "/pdfhost", "validate", plugin, tables, signedPdf}, said, controls);
            validate.Add(validated.seconds);
            validateWork.Add(validated.work);
            sha1sum.Add(Timed({"sha1sum", signedPdf}).seconds);
        }
        const double fileMb = static_cast<double>(size) / (1 << 20);
        const double peakMb = static_cast<double>(sign.peakKb) / 1024;
        std::printf("PDF of %.1f MB\n", fileMb);
        const bool signMet = PrintRow("sign", signWork, sign, "qpdf in out", qpdf, 0.3);
        const bool validateMet = PrintRow("validate", validateWork, validate, "sha1sum", sha1sum, 1.5);
        const bool memoryMet = peakMb < fileMb + 64;
        std::printf("  sign peak memory %.1f MB (qpdf in out %.1f MB); goal < file + 64 MB = %.1f MB: %s\n", peakMb,
                    static_cast<double>(qpdf.peakKb) / 1024, fileMb + 64, memoryMet ? "met" : "missed");
        allMet = allMet && signMet && validateMet && memoryMet;
        std::remove(in.c_str());
        std::remove(signedPdf.c_str());
        std::remove((root + "/rewritten.pdf").c_str());
    }
    Timed({"rm", "-rf", root});
    std::printf("%s\n", allMet ? "every goal met" : "some goal missed");
    return 0;
}
