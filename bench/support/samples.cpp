/*
 * Turns a benchmark's per-round samples into a median with its lowest and highest figures, pairs
 * two sides' rounds into ratios, and prints a spread as text. It also parses the size and
 * sample-count words, times one piece of work, and reads the machine's load average. The functions
 * share no state, and RoundRatios' output can be passed to SpreadOf.
 */
#include "bench/support/samples.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace orvo::bench {

// Sorts its own copy, and empty input gives all zeros. An even count averages the two middle
// values: {4,1,3,2} gives median 2.5, low 1, high 4.
Spread SpreadOf(std::vector<double> samples) {
    Spread spread;
    if (samples.empty()) return spread;
    std::sort(samples.begin(), samples.end());
    const size_t mid = samples.size() / 2;
    spread.median = samples.size() % 2 ? samples[mid] : (samples[mid - 1] + samples[mid]) / 2;
    spread.low = samples.front();
    spread.high = samples.back();
    return spread;
}

std::vector<double> RoundRatios(const std::vector<double>& ours, const std::vector<double>& theirs) {
    std::vector<double> ratios;
    // Stops at the shorter vector and skips rounds whose peer figure is zero or below, so a
    // ratio's index need not match its round.
    for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i) {
        if (theirs[i] > 0) ratios.push_back(ours[i] / theirs[i]);
    }
    return ratios;
}

std::string Text(const Spread& spread, const char* format) {
    char median[32], low[32], high[32];
    std::snprintf(median, sizeof median, format, spread.median);
    std::snprintf(low, sizeof low, format, spread.low);
    std::snprintf(high, sizeof high, format, spread.high);
    return std::string(median) + " (" + low + "-" + high + ")";
}

bool ParseSizeAndSamples(int argc, char** argv, const char* program, SizeAndSamples* options) {
    bool ok = true;
    // An unknown word, or --mb or --samples with no value after it, ends the loop. A value that is
    // not a number parses as 0 and is then rejected.
    for (int i = 1; i < argc && ok; ++i) {
        if (std::strcmp(argv[i], "--mb") == 0 && i + 1 < argc) {
            options->megabytes = std::atoll(argv[++i]);
        } else if (std::strcmp(argv[i], "--samples") == 0 && i + 1 < argc) {
            options->samples = std::atoi(argv[++i]);
        } else {
            ok = false;
        }
    }
    if (ok && options->megabytes > 0 && options->samples > 0) return true;
    std::fprintf(stderr, "usage: %s [--mb M] [--samples N] (numbers above 0)\n", program);
    return false;
}

double SecondsOf(const std::function<bool()>& work) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = work();
    // A failed run reports -1 whatever time it took.
    return ok ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() : -1;
}

std::string LoadAverage() {
    // Fields that cannot be read stay empty.
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

}  // namespace orvo::bench
