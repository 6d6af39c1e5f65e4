// What imbrel's benchmarks share: documents of scan-like colour A4 pages at
// 200 dpi, and the figures of work run in child processes (wall time and
// peak resident memory of each), sampled several times.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bench/support/child.h"

namespace imbrel_bench {

constexpr int kA4Width = 1654;   // 8.27 inches at 200 dpi
constexpr int kA4Height = 2339;  // 11.69 inches

// A fresh folder under TMPDIR (or /tmp), removed by RemoveFolder.
std::string MakeFolder(const char* hint);
void RemoveFolder(const std::string& folder);

// A flat ".ibd" of `pages` colour A4 pages (four different scan-like
// pages in turn) stored as the program stores them. Each page's stored
// JPEG is also left as its own file (pageJpegs, in page order) for the
// tools that are measured beside the program.
bool MakeDocument(const std::string& folder, int pages, std::string* document, std::vector<std::string>* pageJpegs);

// Wall and CPU seconds (user and system, of every thread and child), peak
// memory, and whether it exited with 0.
using Figures = orvo::bench::ChildRun;
using orvo::bench::InChild;

// A program as a whole process of its own (no shell between).
Figures Run(const std::vector<std::string>& argv);
// This program's own file, to run one side's work as a whole process
// the way the peer's program runs.
std::string SelfPath();

// True, with the usage printed, when the words ask for it (--help, -h)
// or are not `[pages] [samples]` (numbers above 0): the caller ends then.
bool HelpAsked(int argc, char** argv, const char* usage, int* pages, int* samples);

// Several samples of one side: the median and the spread.
struct Side {
    std::string name;
    std::vector<Figures> samples;
    std::vector<double> Seconds() const;
    std::vector<double> CpuSeconds() const;
    double Median() const;
    double Min() const;
    double Max() const;
    long PeakKiB() const;  // the largest of the samples
    bool Ok() const;
};
Side Sample(const std::string& name, int samples, const std::function<Figures()>& once);

// One side's work: `samples` runs of `once`.
struct Work {
    std::string name;
    int samples = 0;
    std::function<Figures()> once;
};
// The sides take turns, one sample each a round, so that each round's
// figures saw the same machine; a side with fewer samples drops out early.
std::vector<Side> SampleInTurn(const std::vector<Work>& work);

// ours / theirs of every round both took part in: "median (low-high)",
// of wall time or of CPU time.
std::string RatioText(const Side& ours, const Side& theirs);
std::string CpuRatioText(const Side& ours, const Side& theirs);

// One line per side: median wall and CPU seconds with their min-max, peak
// memory, and the first side's wall and CPU seconds over this one's,
// round by round: median (low-high); then the machine's load.
void PrintSides(const std::vector<Side>& sides);

// "NAME / PEER: wall R (lo-hi), CPU R (lo-hi) (goal: at most GOAL)"
void PrintGoal(const Side& ours, const Side& peer, double goal);

}  // namespace imbrel_bench
