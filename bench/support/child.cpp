/*
 * Starts benchmark child processes and measures each one: wall time from a steady clock, and CPU
 * time and peak memory from the resource usage that wait4 reports. Start launches a program and
 * gives -1 when it cannot, and Finish reaps one pid into a ChildRun; Run, the pipeline helpers,
 * Watch, InSeries and AtOnce all build on these two. A pid of -1 is passed along and reported as a
 * failed run. The helpers that read a child's output give it a close-on-exec pipe and close the
 * parent's write end, so reading ends when the child exits.
 */
#include "bench/support/child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

namespace orvo::bench {

namespace {

using Clock = std::chrono::steady_clock;

// Joins seconds and microseconds: {2, 500000} gives 2.5.
double SecondsOf(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

// The peak resident size of the program a process runs now (its exec'd
// image, not what it held before); 0 once it is gone.
long OwnPeakKiB(int pid) {
    // The kernel writes lines such as "VmHWM:   1234 kB", and atol skips the blanks to give 1234.
    // Once the process is gone the file does not open, no line is read, and the result is 0.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

}  // namespace

process::StartOptions Program(std::vector<std::string> argv) {
    process::StartOptions options;
    options.argv = std::move(argv);
    options.makeExecutable = false;
    return options;
}

// Output is always thrown away; error output is kept only when keepErrors is set.
process::StartOptions Quietly(std::vector<std::string> argv, bool keepErrors) {
    process::StartOptions options = Program(std::move(argv));
    options.stdoutPath = "/dev/null";
    if (!keepErrors) options.stderrPath = "/dev/null";
    return options;
}

int Start(const process::StartOptions& options) {
    const process::StartResult started = process::Start(options);
    return started.ok() ? started.pid : -1;
}

// Blocks until the child ends. The wall time runs from `started`, so it includes starting the
// program. A child killed by signal 9 gets exit code 137, and ok is true only for exit status 0.
// On Linux, ru_maxrss is in kilobytes.
ChildRun Finish(int pid, Clock::time_point started) {
    ChildRun run;
    if (pid <= 0) return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    run.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    run.cpuSeconds = SecondsOf(usage.ru_utime) + SecondsOf(usage.ru_stime);
    run.peakKiB = usage.ru_maxrss;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

ChildRun Run(const process::StartOptions& options) {
    const auto started = Clock::now();
    return Finish(bench::Start(options), started);
}

std::vector<int> StartPipeline(const std::vector<std::vector<std::string>>& programs,
                               const std::string& outputPath) {
    std::vector<int> pids;
    int input = -1;
    for (size_t i = 0; i < programs.size(); ++i) {
        process::StartOptions options = Program(programs[i]);
        options.stdinFd = input;
        int pipeEnds[2] = {-1, -1};
        if (i + 1 < programs.size()) {
            // If the pipe cannot be made, this stage is not started and gets pid -1, and the next
            // stage gets stdin -1.
            if (pipe2(pipeEnds, O_CLOEXEC) != 0) pipeEnds[0] = pipeEnds[1] = -1;
            options.stdoutFd = pipeEnds[1];
        } else {
            options.stdoutPath = outputPath;
        }
        pids.push_back(i + 1 < programs.size() && pipeEnds[1] < 0 ? -1 : bench::Start(options));
        // The parent closes its copies of the pipe ends, so each reader sees end of file when its
        // writer exits.
        if (input >= 0) close(input);
        if (pipeEnds[1] >= 0) close(pipeEnds[1]);
        input = pipeEnds[0];
    }
    if (input >= 0) close(input);
    return pids;
}

// The stages run at the same time, so their peaks are added together, not maxed. The wall time
// covers every stage, from the first start to the last reap.
ChildRun RunPipeline(const std::vector<std::vector<std::string>>& programs, const std::string& outputPath) {
    ChildRun run;
    if (programs.empty()) return run;
    const auto started = Clock::now();
    run.ok = true;
    for (int pid : StartPipeline(programs, outputPath)) {
        const ChildRun one = Finish(pid, started);
        run.ok = run.ok && one.ok;
        run.cpuSeconds += one.cpuSeconds;
        run.peakKiB += one.peakKiB;
    }
    run.exitCode = run.ok ? 0 : 1;
    run.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    return run;
}

// Polls with WNOHANG about once a millisecond. Each live process's VmHWM is read before it is
// reaped, because /proc no longer has it after the reap. A pid of -1 is counted as finished and
// failed.
ChildRun Watch(const std::vector<int>& pids, Clock::time_point started) {
    ChildRun run;
    run.ok = !pids.empty();
    std::vector<long> peaks(pids.size(), 0);
    std::vector<bool> done(pids.size(), false);
    for (size_t left = pids.size(); left > 0;) {
        for (size_t i = 0; i < pids.size(); ++i) {
            if (done[i]) continue;
            if (pids[i] > 0) peaks[i] = std::max(peaks[i], OwnPeakKiB(pids[i]));
            int status = 0;
            rusage usage{};
            const pid_t waited = pids[i] > 0 ? wait4(pids[i], &status, WNOHANG, &usage) : -1;
            if (waited == 0) continue;
            done[i] = true;
            --left;
            if (waited != pids[i] || !WIFEXITED(status) || WEXITSTATUS(status) != 0) run.ok = false;
            run.cpuSeconds += SecondsOf(usage.ru_utime) + SecondsOf(usage.ru_stime);
            // The sampled peak covers only the exec'd program. ru_maxrss is used only when no
            // sample was taken.
            run.peakKiB += peaks[i] > 0 ? peaks[i] : usage.ru_maxrss;
        }
        if (left > 0) usleep(1000);
    }
    run.exitCode = run.ok ? 0 : 1;
    run.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    return run;
}

// Starts at least one thread. The threads take indexes from a shared counter, so each index runs
// once. Jobs keep running after one fails. A count of zero or less gives true.
bool RunJobs(int count, int atOnce, const std::function<bool(int)>& job) {
    std::atomic<int> next{0};
    std::atomic<bool> ok{true};
    std::vector<std::thread> workers;
    for (int w = 0; w < std::max(atOnce, 1); ++w) {
        workers.emplace_back([&] {
            for (int i = next++; i < count; i = next++) {
                if (!job(i)) ok = false;
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    return ok;
}

ChildRun InSeries(int count, const std::function<ChildRun(int)>& one) {
    ChildRun all;
    all.ok = true;
    const auto started = Clock::now();
    // Stops at the first failed run. The runs never overlap, so the peak is the largest single
    // run.
    for (int i = 0; i < count && all.ok; ++i) {
        const ChildRun run = one(i);
        all.ok = run.ok;
        all.cpuSeconds += run.cpuSeconds;
        all.peakKiB = std::max(all.peakKiB, run.peakKiB);
    }
    all.exitCode = all.ok ? 0 : 1;
    all.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    return all;
}

ChildRun AtOnce(int count, int atOnce, const std::function<ChildRun(int)>& one) {
    ChildRun all;
    std::mutex lock;
    const auto started = Clock::now();
    all.ok = RunJobs(count, atOnce, [&](int i) {
        const ChildRun run = one(i);
        // Jobs finish on several threads, so the totals are only changed while holding the lock.
        const std::lock_guard<std::mutex> hold(lock);
        all.cpuSeconds += run.cpuSeconds;
        all.peakKiB = std::max(all.peakKiB, run.peakKiB);
        return run.ok;
    });
    all.exitCode = all.ok ? 0 : 1;
    all.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    return all;
}

// Reads one byte at a time so nothing past the first newline is taken, and the newline is kept.
// Reading stops on end of file or when a byte does not arrive within timeoutMs. The child is not
// waited for: the caller must Stop it.
int StartForFirstLine(process::StartOptions options, std::string* line, int timeoutMs) {
    line->clear();
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return -1;
    options.stdoutFd = out[1];
    options.stdoutPath.clear();
    const int pid = bench::Start(options);
    close(out[1]);
    char c;
    pollfd ready{out[0], POLLIN, 0};
    while (pid > 0 && line->find('\n') == std::string::npos && poll(&ready, 1, timeoutMs) > 0 &&
           read(out[0], &c, 1) == 1) {
        *line += c;
    }
    close(out[0]);
    return pid;
}

std::string OutputOf(process::StartOptions options) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return std::string();
    options.stdoutFd = out[1];
    options.stdoutPath.clear();
    const auto started = Clock::now();
    const int pid = bench::Start(options);
    close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; pid > 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    // Reaps the child so no zombie is left; its exit status is thrown away. Failed starts and
    // failed pipes both give an empty string.
    Finish(pid, started);
    return text;
}

void Stop(int pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// The child leaves through _exit with work's return value, so exit handlers and the copied
// destructors do not run. Only the low 8 bits of that value reach wait, so 256 reads as 0, which
// counts as ok. If fork fails, Finish gets -1 and reports a failed run.
ChildRun InChild(const std::function<int()>& work) {
    std::fflush(nullptr);  // nothing buffered is written twice
    const auto started = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) _exit(work());
    return Finish(pid, started);
}

}  // namespace orvo::bench
