// What imbrel's benchmarks share: documents of scan-like colour A4 pages at
// 200 dpi, and the figures of work run in child processes (wall time and
// peak resident memory of each), sampled several times.
#pragma once

#include <functional>
#include <string>
#include <vector>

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

struct Figures {
    double seconds = 0;
    long peakKiB = 0;
    bool ok = false;
};

// `work` in a child process (its exit code 0 = ok).
Figures InChild(const std::function<int()>& work);
// A shell command line as a child.
Figures Shell(const std::string& command);

// Several samples of one side: the median and the spread.
struct Side {
    std::string name;
    std::vector<Figures> samples;
    std::vector<double> Seconds() const;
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

// ours / theirs of every round both took part in: "median (low-high)".
std::string RatioText(const Side& ours, const Side& theirs);

// One line per side: median seconds with min..max, peak memory, and the
// first side's seconds over this one's, round by round: median (low-high).
void PrintSides(const std::vector<Side>& sides);

// Single-quoted for the shell.
std::string Quote(const std::string& text);

}  // namespace imbrel_bench
