// One update as kelvor runs it, in a process of its own so that its whole
// wall time and peak memory can be measured from outside.
#pragma once

#include <chrono>
#include <string>

struct UpdateRunOptions {
    std::string manifestFile;  // the manifest the host serves (what arrives must equal it)
    std::string cache;         // the cache folder (manifest directory)
    std::string programPath;   // stands in for the running kelvor
    std::string address;
    int port = 0;
    int connections = 16;
    // Warm: the cache is expected to be current (only the configuration
    // is fetched).
    bool warm = false;
    // Where the process's own peak resident set (KiB) and the update's own
    // time (seconds from the manifest's arrival to the update's end, without
    // the process's start and end) are written at its end
    // (the figure its parent gets from the kernel also counts the parent's
    // memory: a spawned child shares it until it starts its program),
    // followed by the moments its steps ended (see Phases).
    std::string peakFile;
    // When main began, on the clock every process shares.
    std::chrono::steady_clock::time_point mainEntered;
};

// The steps of one run, in order, each ending at a moment the child writes
// down as nanoseconds of the shared monotonic clock; the parent adds the
// start (from its spawn to main) and the exit (to the end of its wait).
inline constexpr const char* kPhases[] = {"set-up", "login + manifest", "parse + digests", "configuration",
                                          "verification", "report"};
inline constexpr size_t kPhaseCount = sizeof kPhases / sizeof kPhases[0];

// Logs in and fetches the manifest as kelvor does, parses it, fetches the
// runner configuration, then updates the cache. 0: done as expected; 1: the
// manifest did not arrive as served, the update did not finish, or it
// fetched when it should not have.
int RunUpdate(const UpdateRunOptions& options);
