// Starting and watching other programs.
//
// Always an argv vector and posix_spawn, never a shell. Where the system
// builds a Windows-style command line for a peer, SplitCommandLine turns it
// back into argv by the Windows rules.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orvo::process {

// Windows command-line rules (backslashes before quotes, "" inside quotes).
// The first word is the program name and follows the simpler rules of a
// program path: a quote runs to the next quote, backslashes are literal.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// One argument quoted by the Windows rules so that SplitCommandLine gives
// it back whole: only when it holds a blank, tab, line break or quote (or is
// empty), or always.
std::string QuoteArgument(const std::string& arg, bool always = false);

// The reverse: quotes each argument so SplitCommandLine gives it back.
std::string JoinCommandLine(const std::vector<std::string>& argv);

struct StartOptions {
    std::vector<std::string> argv;       // argv[0] is the program path
    std::string workingDirectory;        // empty: inherit
    std::vector<std::pair<std::string, std::string>> environment;  // added to or replacing ours
    bool makeExecutable = true;          // a regular file the user owns gets u+x first
    std::string stdoutPath;              // empty: ours; else this file, created or truncated (0600)
    std::string stderrPath;              // likewise for stderr
    int stdinFd = -1;                    // >= 0: the child's stdin is this descriptor of ours
    int stdoutFd = -1;                   // likewise for stdout (a pipe or socket to the child)
};

struct StartResult {
    int pid = -1;           // > 0 on success
    std::string error;      // why it failed (strerror text), empty on success
    bool ok() const { return pid > 0; }
};

// Returns once exec has succeeded in the child (the "idle for input" point):
// a failed exec is a failed start, never a started process. The child gets
// only stdin, stdout and stderr of ours, and default signal handling. A
// program name without "/" is looked up in PATH.
StartResult Start(const StartOptions& options);

enum class WaitStatus { Exited, TimedOut, NoSuchProcess };

struct WaitResult {
    WaitStatus status = WaitStatus::NoSuchProcess;
    int exitCode = -1;      // exit status (0..255), or 128+signal when killed
};

// timeoutMs < 0 waits without limit. Reaps our own children; for a process
// that is not our child, polls /proc until it is gone (exit code then -1).
WaitResult Wait(int pid, int timeoutMs);

// An exit status has 8 bits: 230 (998 mod 256) reads as 998.
int WindowsExitCode(int exitStatus);

struct ProcessInfo {
    int pid = 0;
    int parentPid = 0;
    uint32_t uid = 0;
    std::string name;        // comm
    std::string executable;  // /proc/PID/exe target, empty when unreadable
};

std::vector<ProcessInfo> Snapshot();

// SIGKILL, only for processes of the same user; false otherwise, and
// always false for ids below 2 and for the calling process itself.
bool Terminate(int pid);

bool IsRunning(int pid);

}  // namespace orvo::process
