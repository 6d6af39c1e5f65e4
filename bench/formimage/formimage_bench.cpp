// formimage_bench [--samples N] [--markers M]
//
// The form image control's page work against the image libraries' own
// programs, both sides as whole processes on the same 300 dpi Letter page
// (2550 x 3300, a JPEG of quality 90):
//   ours    this program started again as a child: the page loaded, M
//           markers (default 500) set from their text, the canvas saved as
//           JPEG of quality 90 (the file and its folder synced)
//   theirs  djpeg PAGE | cjpeg -quality 90, then `sync` of the file and its
//           folder
// Each side runs N times (default 5), the sides taking turns. Printed: the
// CPU time (user + system of every process of the side) and the wall time,
// as median with minimum and maximum; the peak memory (the largest resident
// size; the two programs of the pipe count together); and the ratios ours /
// theirs of each round, median with lowest-highest, with the peak against
// the decoded page (3 bytes a pixel); each process's own peak, read while
// it runs (see Watch in bench/support/child.h). Goal: CPU ratio at most
// 1.5, peak at most 3 x the decoded page. Last, SetMarkers with 250 000 and
// 1 000 000 empty pieces N times each, whose times must grow as the pieces
// do (4 x), not as their square; and 100 labels of 100 distinct large sizes
// (2037 to 5700, each letter of its own) set on a blank A4 page at 300 dpi
// in a process of their own, N times: CPU, wall and peak memory, goal at
// most 2 s and 300 MiB.
// `formimage_bench --run PAGE OUT MARKERS phases` runs our side alone and
// prints the time of each of its steps; `formimage_bench --labels` the
// labels' work alone.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/child.h"
#include "bench/support/samples.h"
#include "controls/formimage/logic/jpeg_writer.h"
#include "controls/formimage/logic/markers.h"
#include "controls/formimage/logic/picture_io.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 2550, kHeight = 3300;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

class QuietHost : public plenvo::MarkerHost {
public:
    void MarkerChanged() override {}
    void Repaint() override {}
    bool PictureLoading() override { return false; }
    void YieldToEvents() override {}
    bool AskClearMarks() override { return false; }
};

std::string MarkerText(int markers) {
    std::string text;
    for (int i = 0; i < markers; ++i) {
        const int x = 300 + (i * 733) % (kWidth * 15 - 600), y = 300 + (i * 977) % (kHeight * 15 - 600);
        const int shape = 1 + i % 3;
        text += std::to_string(x) + "," + std::to_string(y) + ":" +
                (shape == 3 ? std::to_string(x + 900) + "," + std::to_string(y + 300) : std::string("-1,-1")) +
                ":4:" + std::to_string(shape) + ":255:True:AZ|";
    }
    return text;
}

// The child's work: what the control does for a page, markers and a save;
// with `phases` each step's time goes to the standard error.
int RunOurSide(const std::string& page, const std::string& out, int markers, bool phases) {
    auto start = Clock::now();
    auto phase = [&](const char* name) {
        if (phases) std::fprintf(stderr, "%-14s %8.3f s\n", name, Seconds(start));
        start = Clock::now();
    };
    std::string reason;
    auto picture = plenvo::LoadPictureFile(page, &reason);
    phase("load");
    if (!picture) {
        std::fprintf(stderr, "%s\n", reason.c_str());
        return 1;
    }
    plenvo::MarkerSettings settings;
    plenvo::PageCanvas canvas;
    QuietHost host;
    plenvo::Markers engine(&settings, &canvas, &host);
    canvas.SetPicture(std::move(*picture));
    canvas.SaveCleanCopy();
    phase("clean copy");
    engine.SetMarkers(MarkerText(markers));
    phase("markers");
    plenvo::ControlError error;
    if (!plenvo::SaveJpegFile(canvas.Image(), out, 90, &error)) {
        std::fprintf(stderr, "%s\n", error.description.c_str());
        return 1;
    }
    phase("save");
    return 0;
}

// Labels as large as a page script may ask for, each size once: the font
// of each is twice its size in points.
std::string LabelText() {
    std::string text;
    for (int i = 0; i < 100; ++i) {
        const int size = 2037 + i * 37;  // 2037 .. 5700
        text += std::to_string(1000 + i * 350) + "," + std::to_string(2000 + i * 480) + ":-1,-1:" +
                std::to_string(size) + ":0:0:False:AZ|";
    }
    return text;
}

int RunLabels() {
    constexpr int kA4Width = 2480, kA4Height = 3508;
    plenvo::MarkerSettings settings;
    plenvo::PageCanvas canvas;
    QuietHost host;
    plenvo::Markers engine(&settings, &canvas, &host);
    canvas.SetPicture(plenvo::Picture(kA4Width, kA4Height));
    canvas.SaveCleanCopy();
    engine.SetMarkers(LabelText());
    return settings.MarkerString.empty() ? 1 : 0;
}

struct Run {
    double cpu = 0, wall = 0;
    long peakKiB = 0;
    bool ok = true;
};

Run FromChild(const orvo::bench::ChildRun& child) { return Run{child.cpuSeconds, child.seconds, child.peakKiB, child.ok}; }

Run Ours(const std::string& self, const std::string& page, const std::string& out, int markers) {
    std::filesystem::remove(out);
    const auto start = Clock::now();
    return FromChild(orvo::bench::Watch(
        {orvo::bench::Start(orvo::bench::Program({self, "--run", page, out, std::to_string(markers)}))}, start));
}

Run Theirs(const std::string& page, const std::string& out, const std::string& folder) {
    std::filesystem::remove(out);
    Run run;
    const auto start = Clock::now();
    const Run pair = FromChild(orvo::bench::Watch(
        orvo::bench::StartPipeline({{"djpeg", page}, {"cjpeg", "-quality", "90", "-outfile", out}}, ""), start));
    // The same durability as ours: the file and its folder synced.
    const Run synced = FromChild(
        orvo::bench::Watch({orvo::bench::Start(orvo::bench::Program({"sync", out, folder}))}, Clock::now()));
    run.wall = Seconds(start);
    run.cpu = pair.cpu + synced.cpu;
    run.peakKiB = pair.peakKiB;
    run.ok = pair.ok && synced.ok;
    return run;
}

// Each side runs from a helper, this program started afresh with `--side`,
// so the sides do not run beside this program's own page and markers; the
// helper prints its side's figures for this process to read.
Run Side(const std::string& self, const std::vector<std::string>& args) {
    std::vector<std::string> command{self, "--side"};
    command.insert(command.end(), args.begin(), args.end());
    const std::string line = orvo::bench::OutputOf(orvo::bench::Program(command));
    Run run;
    int ok = 0;
    if (std::sscanf(line.c_str(), "%lf %lf %ld %d", &run.cpu, &run.wall, &run.peakKiB, &ok) != 4) ok = 0;
    run.ok = ok == 1;
    return run;
}

// The helper's side: "ours PAGE OUT MARKERS" or "theirs PAGE OUT FOLDER".
int RunSide(const std::string& self, char** args) {
    const std::string side = args[0];
    const Run run = side == "ours" ? Ours(self, args[1], args[2], std::atoi(args[3])) : Theirs(args[1], args[2], args[3]);
    std::printf("%.6f %.6f %ld %d\n", run.cpu, run.wall, run.peakKiB, run.ok ? 1 : 0);
    return 0;
}

using orvo::bench::Spread;
using orvo::bench::SpreadOf;

void Print(const char* name, const char* unit, Spread f) {
    std::printf("  %-22s %9.3f %s  (%.3f .. %.3f)\n", name, f.median, unit, f.low, f.high);
}

// The spread of the per-round ratios ours / theirs of one figure.
Spread RatioSpread(const std::vector<Run>& ours, const std::vector<Run>& theirs, double Run::*member) {
    std::vector<double> a, b;
    for (const Run& r : ours) a.push_back(r.*member);
    for (const Run& r : theirs) b.push_back(r.*member);
    return SpreadOf(orvo::bench::RoundRatios(a, b));
}

double TimeSetMarkers(size_t pieces) {
    plenvo::MarkerSettings settings;
    plenvo::PageCanvas canvas;
    QuietHost host;
    plenvo::Markers engine(&settings, &canvas, &host);
    const std::string text(pieces, '|');
    const auto start = Clock::now();
    engine.SetMarkers(text);
    return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "--run") == 0) {
        return RunOurSide(argv[2], argv[3], std::atoi(argv[4]), argc == 6);
    }
    if (argc == 2 && std::strcmp(argv[1], "--labels") == 0) return RunLabels();
    if (argc == 6 && std::strcmp(argv[1], "--side") == 0) {
        return RunSide(std::filesystem::read_symlink("/proc/self/exe"), argv + 2);
    }
    int samples = 5, markers = 500;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--samples") == 0 && i + 1 < argc) {
            samples = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--markers") == 0 && i + 1 < argc) {
            markers = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: formimage_bench [--samples N] [--markers M]\n");
            return 2;
        }
    }
    char folderTemplate[] = "/tmp/formimage-bench-XXXXXX";
    const std::string folder = mkdtemp(folderTemplate);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");

    // The page: white with grey form lines and some text-like speckle, made
    // a JPEG of quality 90 by cjpeg.
    std::string ppm = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
    ppm.reserve(ppm.size() + static_cast<size_t>(kWidth) * kHeight * 3);
    uint32_t seed = 1;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            seed = seed * 1103515245 + 12345;
            const bool ink = (y % 100 < 3 || x % 400 < 2) || ((y / 40) % 3 == 1 && (seed >> 16) % 9 == 0);
            ppm.append(3, ink ? '\x30' : '\xff');
        }
    }
    const std::string ppmFile = folder + "/page.ppm", page = folder + "/page.jpg";
    std::ofstream(ppmFile, std::ios::binary) << ppm;
    ppm = std::string();
    orvo::process::StartOptions making = orvo::bench::Program({"cjpeg", "-quality", "90", ppmFile});
    making.stdoutPath = page;
    const orvo::bench::ChildRun made = orvo::bench::Run(making);
    std::filesystem::remove(ppmFile);
    if (!made.ok) {
        std::fprintf(stderr, "cjpeg could not make the page\n");
        return 1;
    }

    std::vector<Run> ours, theirs;
    for (int i = 0; i < samples; ++i) {
        ours.push_back(Side(self, {"ours", page, folder + "/ours.jpg", std::to_string(markers)}));
        theirs.push_back(Side(self, {"theirs", page, folder + "/theirs.jpg", folder}));
        if (!ours.back().ok || !theirs.back().ok) {
            std::fprintf(stderr, "a run failed (%s)\n", ours.back().ok ? "theirs" : "ours");
            return 1;
        }
    }
    auto field = [](const std::vector<Run>& runs, double Run::*member) {
        std::vector<double> values;
        for (const Run& r : runs) values.push_back(r.*member);
        return SpreadOf(values);
    };
    const double decodedMiB = static_cast<double>(kWidth) * kHeight * 3 / (1024 * 1024);
    auto peak = [](const std::vector<Run>& runs, double scale) {
        std::vector<double> values;
        for (const Run& r : runs) values.push_back(r.peakKiB / 1024.0 / scale);
        return SpreadOf(values);
    };
    std::printf("page %dx%d JPEG of %.1f MiB (decoded %.1f MiB), %d markers, %d samples a side, load %s\n", kWidth,
                kHeight, std::filesystem::file_size(page) / (1024.0 * 1024), decodedMiB, markers, samples,
                orvo::bench::LoadAverage().c_str());
    std::printf("ours: load + markers + save\n");
    Print("CPU", "s", field(ours, &Run::cpu));
    Print("wall", "s", field(ours, &Run::wall));
    Print("peak memory", "MiB", peak(ours, 1));
    std::printf("theirs: djpeg | cjpeg + sync\n");
    Print("CPU", "s", field(theirs, &Run::cpu));
    Print("wall", "s", field(theirs, &Run::wall));
    Print("peak memory", "MiB", peak(theirs, 1));
    // Ratios: the median of the rounds' ratios with their spread.
    const Spread cpuRatio = RatioSpread(ours, theirs, &Run::cpu);
    const Spread peakRatio = peak(ours, decodedMiB);
    std::printf("CPU ours / theirs       %s  (goal <= 1.5: %s)\n", orvo::bench::Text(cpuRatio).c_str(),
                cpuRatio.median <= 1.5 ? "met" : "missed");
    std::printf("wall ours / theirs      %s\n", orvo::bench::Text(RatioSpread(ours, theirs, &Run::wall)).c_str());
    std::printf("peak / decoded page     %s  (goal <= 3: %s)\n", orvo::bench::Text(peakRatio).c_str(),
                peakRatio.median <= 3 ? "met" : "missed");

    // Linear work grows 4 times from a quarter to the whole, quadratic 16.
    std::vector<double> quarter, whole;
    for (int i = 0; i < samples; ++i) {
        quarter.push_back(TimeSetMarkers(250000));
        whole.push_back(TimeSetMarkers(1000000));
    }
    std::printf("SetMarkers, empty pieces: 250000 in %s s, 1000000 in %s s (x %s; linear 4, quadratic 16)\n",
                orvo::bench::Text(SpreadOf(quarter), "%.3f").c_str(), orvo::bench::Text(SpreadOf(whole), "%.3f").c_str(),
                orvo::bench::Text(SpreadOf(orvo::bench::RoundRatios(whole, quarter)), "%.1f").c_str());

    std::vector<Run> labels;
    for (int i = 0; i < samples; ++i) {
        labels.push_back(
            FromChild(orvo::bench::Watch({orvo::bench::Start(orvo::bench::Program({self, "--labels"}))}, Clock::now())));
        if (!labels.back().ok) {
            std::fprintf(stderr, "the labels' run failed\n");
            return 1;
        }
    }
    const Spread labelCpu = field(labels, &Run::cpu), labelWall = field(labels, &Run::wall);
    const Spread labelPeak = peak(labels, 1);
    std::printf("100 labels of distinct sizes 2037..5700 on an A4 page (2480x3508)\n");
    Print("CPU", "s", labelCpu);
    Print("wall", "s", labelWall);
    Print("peak memory", "MiB", labelPeak);
    std::printf("labels goal: every run within 2 s wall and 300 MiB peak: %s\n",
                labelWall.high <= 2 && labelPeak.high <= 300 ? "met" : "missed");
    std::filesystem::remove_all(folder);
    return 0;
}
