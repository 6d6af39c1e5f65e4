/*
 * Supports end-to-end tests by starting a private Xvfb display, launching the test host on a
 * loopback address picked from the test's pid, starting and reaping kelvor, and driving windows
 * through the xdotool and import programs. WaitUntil's 100 ms polling is what host start-up and
 * the window searches rely on. The cipher key and IV are both written to the registry by
 * InstallCipherSetting and passed on the test host's command line, so both sides use one pair.
 * Each class's destructor terminates and reaps the child it still holds.
 */
#include "e2e_support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/winapi/process.h"
#include "platform/winapi/registry.h"
#include "platform/helpers/text.h"
#include "support/test_env.h"

// Passed to posix_spawnp so Xvfb gets this process's environment.
extern char** environ;

// Written to the registry by InstallCipherSetting and given to the test host as --cipher-key and
// --cipher-iv.
const char kE2eCipherKey[] = "E2eSiteKey-00016";
const char kE2eCipherIv[] = "E2eIV-08";

namespace {

// Runs a helper program to its end; its output in *out.
int Run(const std::vector<std::string>& argv, std::string* out = nullptr) {
    return orvo::test::RunProgram(argv, out);
}

}  // namespace

// done is tried before the deadline is checked, so even a zero timeout calls it once, and it runs
// one last time after the final sleep.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void InstallCipherSetting() {
    using orvo::reg::Hive;
    orvo::reg::SetString(Hive::LocalMachine, "Software\\Orvo\\Security", "ConfigCipherKey", kE2eCipherKey);
    orvo::reg::SetString(Hive::LocalMachine, "Software\\Orvo\\Security", "ConfigCipherIV", kE2eCipherIv);
}

// A file that cannot be opened yields no lines, so a missing record counts as zero events.
std::vector<std::string> LinesWith(const std::string& path, const std::string& part) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.find(part) != std::string::npos) lines.push_back(line);
    }
    return lines;
}

// ------------------------------------------------------------------ display

VirtualDisplay::~VirtualDisplay() {
    // SIGTERM and then waitpid, so the server stops and is reaped; nothing happens if it never
    // started.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

bool VirtualDisplay::Start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    // Xvfb writes the number of the display it found free to fd 3.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child closes the read end and gets the write end as fd 3, where -displayfd 3 makes Xvfb
    // report its display number; stderr goes to /dev/null.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // -noreset: a program that connects while the last client is leaving
    // would otherwise meet a server in the middle of its reset.
    std::vector<std::string> args = {"Xvfb",         "-displayfd", "3",         "-noreset", "-screen",
                                     "0",            "1024x768x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // posix_spawnp searches PATH for Xvfb; rc is the error number, not an exit code.
    const int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end so the read below sees end of file if Xvfb exits without
    // writing, instead of blocking.
    close(fds[1]);
    if (rc != 0) {
        pid_ = -1;
        close(fds[0]);
        return false;
    }
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    // Nothing read means Xvfb ended before reporting; pid_ stays set so the destructor still reaps
    // it.
    if (number.empty()) return false;
    name_ = ":" + number;
    // Overwrites DISPLAY so xdotool, import and every program started later use this server.
    setenv("DISPLAY", name_.c_str(), 1);
    return true;
}

// ------------------------------------------------------------------ host

TestHost::~TestHost() { Stop(); }

// Waits up to 5 s after terminating; resetting pid_ makes a later Stop, such as the destructor's,
// do nothing.
void TestHost::Stop() {
    if (pid_ > 0) {
        orvo::process::Terminate(pid_);
        orvo::process::Wait(pid_, 5000);
    }
    pid_ = -1;
}

bool TestHost::Start(const std::string& folder, const std::string& scenario) {
    const std::string scenarioPath = folder + "/scenario.conf";
    const std::string portFile = folder + "/host.port";
    // Set before starting so CountEvents and RecordText read this run's record.
    record_ = folder + "/host-record.jsonl";
    orvo::test::WriteFile(scenarioPath, scenario);
    // Parallel tests each take an address of their own; a taken one fails
    // to bind and the next is tried.
    const int first = 10 + static_cast<int>(getpid() % 200);
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Addresses stay in 127.0.0.10..249; with pid 12345, first is 155, so the attempts try
        // .155, .162, .169 and onward.
        address_ = "127.0.0." + std::to_string(10 + (first - 10 + attempt * 7) % 240);
        // A port file left by an earlier attempt would otherwise pass for success.
        unlink(portFile.c_str());
        orvo::process::StartOptions start;
        start.argv = {std::string(ORVO_BIN_DIR) + "/testhost", "--scenario", scenarioPath, "--files", folder + "/site",
                      "--address", address_, "--port", "4000", "--cipher-key", kE2eCipherKey, "--cipher-iv",
                      kE2eCipherIv, "--record", record_, "--port-file", portFile};
        const orvo::process::StartResult started = orvo::process::Start(start);
        // A host that cannot be started at all is not retried.
        if (!started.ok()) return false;
        pid_ = started.pid;
        const bool listening = WaitUntil(
            [&] { return orvo::test::FileExists(portFile) || !orvo::process::IsRunning(pid_); }, 10000);
        // Success only when the port file exists; otherwise the host is waited on for up to 1 s
        // and the next address is tried.
        if (listening && orvo::test::FileExists(portFile)) return true;
        orvo::process::Wait(pid_, 1000);
        pid_ = -1;
    }
    return false;
}

int TestHost::CountEvents(const std::string& kind) const {
    // Counts lines containing "event":"kind" written exactly so, with no spaces.
    return static_cast<int>(LinesWith(record_, "\"event\":\"" + kind + "\"").size());
}

std::string TestHost::RecordText() const { return orvo::test::ReadFile(record_); }

// ------------------------------------------------------------------ kelvor

Kelvor::~Kelvor() { Kill(); }

bool Kelvor::Start(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::pair<std::string, std::string>>& environment) {
    orvo::process::StartOptions start;
    start.argv.push_back(program);
    start.argv.insert(start.argv.end(), args.begin(), args.end());
    start.environment = environment;
    const orvo::process::StartResult started = orvo::process::Start(start);
    // pid_ is taken even on failure, and ended_ is reset so a reused object can be waited on
    // again.
    pid_ = started.pid;
    ended_ = false;
    return started.ok();
}

bool Kelvor::Running() const { return pid_ > 0 && !ended_ && orvo::process::IsRunning(pid_); }

// After the first end the saved status is returned without waiting again; a time-out returns false
// and leaves *status untouched; a process never started gives false with -1.
bool Kelvor::WaitForExit(int timeoutMs, int* status) {
    if (!ended_ && pid_ > 0) {
        const orvo::process::WaitResult result = orvo::process::Wait(pid_, timeoutMs);
        if (result.status == orvo::process::WaitStatus::TimedOut) return false;
        ended_ = true;
        status_ = orvo::process::WindowsExitCode(result.exitCode);
    }
    if (status) *status = status_;
    return ended_;
}

// Marks the process ended without recording a status, so status_ keeps its previous value.
void Kelvor::Kill() {
    if (pid_ > 0 && !ended_) {
        orvo::process::Terminate(pid_);
        orvo::process::Wait(pid_, 5000);
        ended_ = true;
    }
}

// ------------------------------------------------------------------ xdotool

namespace xdo {

std::string FindWindow(int pid, int timeoutMs) {
    std::string window;
    WaitUntil(
        [&] {
            std::string out;
            Run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid), "--name", "^Solvane"}, &out);
            // Only the first line of output is kept; with no newline the whole output is used.
            window = orvo::text::TrimRight(out.substr(0, out.find('\n')));
            return !window.empty();
        },
        timeoutMs);
    return window;
}

// A single check without waiting.
bool IsVisible(int pid) {
    std::string out;
    Run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid), "--name", "^Solvane"}, &out);
    return !orvo::text::TrimRight(out).empty();
}

std::string FindAnyWindow(int timeoutMs, int* pid) {
    std::string window;
    WaitUntil(
        [&] {
            std::string out;
            Run({"xdotool", "search", "--onlyvisible", "--name", "^Solvane"}, &out);
            window = orvo::text::TrimRight(out.substr(0, out.find('\n')));
            return !window.empty();
        },
        timeoutMs);
    std::string out;
    // *pid is written only when a window was found and getwindowpid succeeded.
    if (!window.empty() && Run({"xdotool", "getwindowpid", window}, &out) == 0) *pid = std::atoi(out.c_str());
    return window;
}

void PressKeys(const std::string& window, const std::vector<std::string>& keys) {
    // --sync waits until the window has the focus before any key is sent; --clearmodifiers
    // releases held modifiers during the keys.
    Run({"xdotool", "windowfocus", "--sync", window});
    std::vector<std::string> argv = {"xdotool", "key", "--clearmodifiers"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    Run(argv);
}

void Type(const std::string& window, const std::string& text) {
    Run({"xdotool", "windowfocus", "--sync", window});
    // Types with 20 ms between characters.
    Run({"xdotool", "type", "--delay", "20", text});
}

bool Screenshot(const std::string& path) {
    // Succeeds only when import exits with 0 and the file exists.
    return Run({"import", "-window", "root", path}) == 0 && orvo::test::FileExists(path);
}

}  // namespace xdo
