// The programs a benchmark starts, and work it runs in a process of its own
// so that the benchmark's memory does not count: through the platform's
// process seam (an argv, never a shell), with the wall time, CPU time and
// peak resident memory of each.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/winapi/process.h"

namespace orvo::bench {

struct ChildRun {
    bool ok = false;         // started, and exited with 0
    int exitCode = -1;       // 128 + the signal when one ended it
    double seconds = 0;      // from the start to the exit
    double cpuSeconds = 0;   // user + system, with the children it waited for
    long peakKiB = 0;        // peak resident memory
};

// A program as it is (nothing made executable), with our standard streams.
process::StartOptions Program(std::vector<std::string> argv);
// A program whose output is not wanted: its standard output and (unless
// `keepErrors`) its errors go to /dev/null.
process::StartOptions Quietly(std::vector<std::string> argv, bool keepErrors = false);

// Starts `options`: the child's pid, or -1 when it could not be started.
int Start(const process::StartOptions& options);
// Waits for a child of Start, started at `started`, and gives its figures.
ChildRun Finish(int pid, std::chrono::steady_clock::time_point started);
// Start and Finish.
ChildRun Run(const process::StartOptions& options);

// Starts programs joined by pipes, each one's output the next one's input,
// the last one's output written to `outputPath` (empty: ours): their pids,
// -1 for one that could not be started.
std::vector<int> StartPipeline(const std::vector<std::vector<std::string>>& programs, const std::string& outputPath);
// StartPipeline and Finish, as one run (CPU times added, peaks added: they
// run at the same time; ok when every one exited with 0).
ChildRun RunPipeline(const std::vector<std::vector<std::string>>& programs, const std::string& outputPath);
// Waits for children of Start like Finish, as one run, but reads each one's
// peak from the process while it runs (every millisecond): the rusage
// figure also counts the pages it shared with this program until its exec,
// which matters where this program holds much. One gone before it was read
// falls back to that figure.
ChildRun Watch(const std::vector<int>& pids, std::chrono::steady_clock::time_point started);
// `count` jobs, `atOnce` of them running at a time; true when every
// job(i) answered true.
bool RunJobs(int count, int atOnce, const std::function<bool(int)>& job);
// Runs one(i) for i below `count`, one after another (stopping at the first
// that fails) or `atOnce` at a time, as one run: the wall time of them all,
// their CPU times added, the largest peak of one.
ChildRun InSeries(int count, const std::function<ChildRun(int)>& one);
ChildRun AtOnce(int count, int atOnce, const std::function<ChildRun(int)>& one);

// Starts a program with its standard output on a pipe and reads up to the
// end of its first line (at most `timeoutMs`); the program goes on running
// (Stop ends it). -1 when it could not be started.
int StartForFirstLine(process::StartOptions options, std::string* line, int timeoutMs = 10000);
// Runs a program to its end and gives its standard output.
std::string OutputOf(process::StartOptions options);
// Ends a child of Start (SIGTERM) and reaps it.
void Stop(int pid);

// `work` in a forked child, its answer the exit code (0 = ok).
ChildRun InChild(const std::function<int()>& work);

}  // namespace orvo::bench
