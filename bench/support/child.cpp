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
#include <thread>

namespace orvo::bench {

namespace {

using Clock = std::chrono::steady_clock;

double SecondsOf(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

}  // namespace

process::StartOptions Program(std::vector<std::string> argv) {
    process::StartOptions options;
    options.argv = std::move(argv);
    options.makeExecutable = false;
    return options;
}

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

ChildRun RunPipeline(const std::vector<std::vector<std::string>>& programs, const std::string& outputPath) {
    ChildRun run;
    if (programs.empty()) return run;
    const auto started = Clock::now();
    std::vector<int> pids;
    int input = -1;
    for (size_t i = 0; i < programs.size(); ++i) {
        process::StartOptions options = Program(programs[i]);
        options.stdinFd = input;
        int pipeEnds[2] = {-1, -1};
        if (i + 1 < programs.size()) {
            if (pipe2(pipeEnds, O_CLOEXEC) != 0) break;
            options.stdoutFd = pipeEnds[1];
        } else {
            options.stdoutPath = outputPath;
        }
        pids.push_back(bench::Start(options));
        if (input >= 0) close(input);
        if (pipeEnds[1] >= 0) close(pipeEnds[1]);
        input = pipeEnds[0];
    }
    if (input >= 0) close(input);
    run.ok = pids.size() == programs.size();
    for (int pid : pids) {
        const ChildRun one = Finish(pid, started);
        run.ok = run.ok && one.ok;
        run.cpuSeconds += one.cpuSeconds;
        run.peakKiB += one.peakKiB;
    }
    run.exitCode = run.ok ? 0 : 1;
    run.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    return run;
}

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
    Finish(pid, started);
    return text;
}

void Stop(int pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

ChildRun InChild(const std::function<int()>& work) {
    std::fflush(nullptr);  // nothing buffered is written twice
    const auto started = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) _exit(work());
    return Finish(pid, started);
}

}  // namespace orvo::bench
