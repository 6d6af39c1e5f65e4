// Figures of a benchmark: several samples a side, the sides taken in turn
// so that each round's pair saw the same machine, reported as the median
// and the spread (lowest-highest).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace orvo::bench {

struct Spread {
    double median = 0;
    double low = 0;
    double high = 0;
};

Spread SpreadOf(std::vector<double> samples);

// ours[i] / theirs[i] of every round whose peer figure is above zero.
std::vector<double> RoundRatios(const std::vector<double>& ours, const std::vector<double>& theirs);

// "median (low-high)", each figure printed with `format` (printf, one double).
std::string Text(const Spread& spread, const char* format = "%.2f");

// The words of the benchmarks that move one file: [--mb M] [--samples N].
// `options` holds the defaults; false, with the usage of `program` printed,
// when the words are off or a number is not above 0.
struct SizeAndSamples {
    long long megabytes = 0;
    int samples = 0;
};
bool ParseSizeAndSamples(int argc, char** argv, const char* program, SizeAndSamples* options);

// The seconds `work` took, or -1 when it failed.
double SecondsOf(const std::function<bool()>& work);

// The machine's load when the figures were taken: "1-min 5-min 15-min".
std::string LoadAverage();

}  // namespace orvo::bench
