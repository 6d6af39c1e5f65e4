/*
 * Splits and joins Windows-style command lines, starts programs with posix_spawn, and waits for,
 * lists, kills and checks processes through waitpid, pidfd and /proc. Start turns StartOptions
 * into spawn file actions and attributes and returns a pid once exec has run. Wait reaps the
 * processes Start created and falls back to watching /proc through IsRunning for any other pid.
 * The /proc readers (ReadStat, OwnerOf) serve Snapshot, Terminate and IsRunning. SplitCommandLine
 * and JoinCommandLine share the rule that the first word is a program name whose backslashes stay
 * literal.
 */
#include "platform/winapi/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace orvo::process {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The program name follows simpler rules than the arguments: a quote runs
// to the next quote, and backslashes are always literal.
size_t SplitProgramName(const std::string& line, size_t pos, std::vector<std::string>* argv) {
    std::string name;
    // An opening quote runs to the next quote, or to the end of the line when none follows, and
    // characters right after the closing quote up to the next blank join the name: "a b"c gives "a
    // bc", and "C:\x\y.exe" arg gives C:\x\y.exe.
    if (line[pos] == '"') {
        size_t close = line.find('"', pos + 1);
        if (close == std::string::npos) close = line.size();
        name = line.substr(pos + 1, close - pos - 1);
        pos = close < line.size() ? close + 1 : close;
    }
    while (pos < line.size() && !IsBlank(line[pos])) name += line[pos++];
    argv->push_back(name);
    return pos;
}

bool ReadText(const std::string& path, std::string* text) {
    // Reads the whole file as bytes; false only when it cannot be opened.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    return true;
}

// Fields of /proc/PID/stat after the command name, which may itself hold
// blanks and parentheses.
bool ReadStat(int pid, std::string* comm, char* state, int* parentPid) {
    std::string text;
    if (!ReadText("/proc/" + std::to_string(pid) + "/stat", &text)) return false;
    size_t open = text.find('(');
    // The first "(" and the last ")" bound the name, so "12 (a) b) S 1 ..." gives comm "a) b",
    // state 'S' and parent 1.
    size_t close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    if (comm) *comm = text.substr(open + 1, close - open - 1);
    std::istringstream rest(text.substr(close + 1));
    char st = '?';
    int ppid = 0;
    rest >> st >> ppid;
    if (state) *state = st;
    if (parentPid) *parentPid = ppid;
    return true;
}

bool OwnerOf(int pid, uint32_t* uid) {
    // The owner of the /proc/PID directory is taken as the process's user.
    struct stat st {};
    if (stat(("/proc/" + std::to_string(pid)).c_str(), &st) != 0) return false;
    *uid = st.st_uid;
    return true;
}

int DecodeStatus(int status) {
    // A normal exit gives its 8-bit status; death by a signal gives 128 plus the signal (SIGKILL,
    // 9, gives 137); anything else gives -1.
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

std::vector<std::string> BuildEnvironment(const std::vector<std::pair<std::string, std::string>>& additions) {
    // Starts from a copy of our own environment; each addition replaces every entry that starts
    // with "name=", or is appended when there is none, so a later addition of the same name
    // overrides an earlier one.
    std::vector<std::string> entries;
    for (char** e = environ; e && *e; ++e) entries.emplace_back(*e);
    for (const auto& [name, value] : additions) {
        std::string prefix = name + "=";
        bool replaced = false;
        for (std::string& entry : entries) {
            if (entry.compare(0, prefix.size(), prefix) == 0) {
                entry = prefix + value;
                replaced = true;
            }
        }
        if (!replaced) entries.push_back(prefix + value);
    }
    return entries;
}

void MakeExecutableIfOwned(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) return;
    // Only the owner's execute bit is added and all other mode bits are kept: 0644 becomes 0744.
    if ((st.st_mode & S_IXUSR) == 0) chmod(path.c_str(), (st.st_mode & 07777) | S_IXUSR);
}

// Waits for our own child by polling its pidfd; false on a time-out.
bool WaitChildReadable(int pid, int timeoutMs) {
#ifdef SYS_pidfd_open
    // A pidfd turns readable when the child exits but does not reap it, so Wait can still collect
    // the status with waitpid afterwards.
    int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
        pollfd p{fd, POLLIN, 0};
        int rc;
        do {
            rc = poll(&p, 1, timeoutMs);
        } while (rc < 0 && errno == EINTR);
        close(fd);
        // A poll result of 0 is the time-out; an error other than EINTR also gives false.
        return rc > 0;
    }
#endif
    // Without a pidfd, polls every 5 ms; WNOWAIT leaves the exited child unreaped for Wait's
    // blocking waitpid.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG | WNOWAIT) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
    std::vector<std::string> argv;
    size_t pos = 0;
    const size_t size = commandLine.size();
    while (pos < size && IsBlank(commandLine[pos])) ++pos;
    // An empty or all-blank line gives an empty argv.
    if (pos == size) return argv;
    pos = SplitProgramName(commandLine, pos, &argv);

    // Quotes may open and close within one argument, so `prog "" x` gives {prog, "", x}: the pair
    // toggles quoting on and off and leaves an empty argument.
    bool inQuotes = false;
    for (;;) {
        while (pos < size && IsBlank(commandLine[pos]) && !inQuotes) ++pos;
        if (pos >= size) break;
        std::string arg;
        while (pos < size && (inQuotes || !IsBlank(commandLine[pos]))) {
            size_t backslashes = 0;
            // Counts a run of backslashes, since what they mean depends on whether a quote
            // follows: a\\"b c" gives a\b c, two backslashes becoming one and the quote opening a
            // quoted part.
            while (pos < size && commandLine[pos] == '\\') {
                ++backslashes;
                ++pos;
            }
            if (pos < size && commandLine[pos] == '"') {
                arg.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1) {
                    arg += '"';  // 2n+1 backslashes: n of them and a literal quote
                    ++pos;
                } else if (inQuotes && pos + 1 < size && commandLine[pos + 1] == '"') {
                    arg += '"';  // "" inside quotes: a literal quote, still quoted
                    pos += 2;
                } else {
                    inQuotes = !inQuotes;
                    ++pos;
                }
            } else {
                // Backslashes not followed by a quote are literal, so C:\dir\x stays as it is; a
                // blank after them ends the argument unless quoted.
                arg.append(backslashes, '\\');
                if (pos < size && (inQuotes || !IsBlank(commandLine[pos]))) arg += commandLine[pos++];
            }
        }
        argv.push_back(arg);
    }
    return argv;
}

std::string QuoteArgument(const std::string& arg, bool always) {
    // Left as it is when non-empty and free of blank, tab, line feed, vertical tab and quote; an
    // empty argument becomes "" so it still counts as one.
    if (!always && !arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes double only where a quote follows them.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    quoted += '"';
    return quoted;
}

std::string JoinCommandLine(const std::vector<std::string>& argv) {
    std::string line;
    for (size_t i = 0; i < argv.size(); ++i) {
        if (i > 0) line += ' ';
        const std::string& arg = argv[i];
        // The program name is split with literal backslashes, so it is only wrapped in plain
        // quotes (when empty or holding a blank or tab), never escaped; a name holding a quote
        // takes the argument rules instead.
        if (i == 0 && arg.find('"') == std::string::npos) {
            bool plain = !arg.empty() && arg.find_first_of(" \t") == std::string::npos;
            line += plain ? arg : "\"" + arg + "\"";
        } else {
            line += QuoteArgument(arg);
        }
    }
    return line;
}

StartResult Start(const StartOptions& options) {
    StartResult result;
    if (options.argv.empty() || options.argv[0].empty()) {
        result.error = "no program given";
        return result;
    }
    const std::string& program = options.argv[0];
    if (options.makeExecutable) MakeExecutableIfOwned(program);

    // envp and argp point into envEntries and args, which must stay alive until the spawn call
    // returns.
    std::vector<std::string> envEntries = BuildEnvironment(options.environment);
    std::vector<char*> envp;
    for (std::string& e : envEntries) envp.push_back(e.data());
    envp.push_back(nullptr);
    // Copied because the spawn calls take non-const char* and options is const.
    std::vector<std::string> args = options.argv;
    std::vector<char*> argp;
    for (std::string& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Given descriptors are put in place before the rest are closed.
    if (options.stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, options.stdinFd, 0);
    if (options.stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, options.stdoutFd, 1);
    // Like a Windows start without inherited handles: only stdin/out/err pass.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // These opens run after the closefrom, so they survive it, and after the stdoutFd dup2, so a
    // stdoutPath replaces a given stdoutFd on descriptor 1.
    if (!options.stdoutPath.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, options.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    if (!options.stderrPath.empty()) {
        posix_spawn_file_actions_addopen(&actions, 2, options.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    if (!options.workingDirectory.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
    }
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    // The child starts with no blocked signals and every signal at its default action, whatever we
    // block or ignore.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // glibc's posix_spawn returns only after the child's exec has either
    // succeeded or failed, and reports a failed exec (or chdir) as its
    // result: a zero result is a program that is running.
    pid_t pid = -1;
    // Without a "/" the program is looked up in PATH; with one it is taken as a path.
    bool search = program.find('/') == std::string::npos;
    int rc = search ? posix_spawnp(&pid, program.c_str(), &actions, &attr, argp.data(), envp.data())
                    : posix_spawn(&pid, program.c_str(), &actions, &attr, argp.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // The spawn functions return an error number rather than setting errno.
    if (rc != 0) {
        result.error = std::strerror(rc);
        return result;
    }
    result.pid = pid;
    return result;
}

WaitResult Wait(int pid, int timeoutMs) {
    WaitResult result;
    // A pid of 0 or below would mean a process group to waitpid, so it is answered as
    // NoSuchProcess.
    if (pid <= 0) return result;
    int status = 0;
    // WNOHANG gives the pid once our child has already exited (and reaps it), 0 while our child
    // runs, and -1 for a process that is not our child.
    pid_t reaped = waitpid(pid, &status, WNOHANG);
    if (reaped == pid) {
        result.status = WaitStatus::Exited;
        result.exitCode = DecodeStatus(status);
        return result;
    }
    if (reaped == 0) {
        // Our own child, still running.
        if (timeoutMs >= 0 && !WaitChildReadable(pid, timeoutMs)) {
            result.status = WaitStatus::TimedOut;
            return result;
        }
        // Retries only on EINTR; any other failure leaves the result as NoSuchProcess.
        while ((reaped = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        if (reaped != pid) return result;
        result.status = WaitStatus::Exited;
        result.exitCode = DecodeStatus(status);
        return result;
    }
    // Not our child: its exit status is not ours to read, so watch /proc.
    if (!IsRunning(pid)) return result;
    // With a negative timeout this deadline is never consulted.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (IsRunning(pid)) {
        if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline) {
            result.status = WaitStatus::TimedOut;
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    result.status = WaitStatus::Exited;
    // The status of a process we did not start cannot be read, so -1 stands for unknown.
    result.exitCode = -1;
    return result;
}

// Exit statuses are 8 bits, so 998 arrives as 998 % 256 = 230 and is turned back into 998; every
// other value passes unchanged.
int WindowsExitCode(int exitStatus) { return exitStatus == 998 % 256 ? 998 : exitStatus; }

std::vector<ProcessInfo> Snapshot() {
    std::vector<ProcessInfo> list;
    DIR* dir = opendir("/proc");
    if (!dir) return list;
    while (dirent* entry = readdir(dir)) {
        char* end = nullptr;
        // Names that are not wholly a positive decimal number, such as "self", are skipped.
        long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0') continue;
        ProcessInfo info;
        info.pid = static_cast<int>(pid);
        if (!ReadStat(info.pid, &info.name, nullptr, &info.parentPid)) continue;  // gone meanwhile
        if (!OwnerOf(info.pid, &info.uid)) continue;
        char target[4096];
        // readlink does not add a NUL, so exactly n bytes are taken, at most 4095; when the link
        // cannot be read (another user's process, for example) executable stays empty.
        ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), target, sizeof target - 1);
        if (n > 0) info.executable.assign(target, static_cast<size_t>(n));
        list.push_back(std::move(info));
    }
    closedir(dir);
    return list;
}

bool Terminate(int pid) {
    // kill() with 0 or a negative id reaches whole groups: never pass one on.
    if (pid <= 1 || pid == getpid()) return false;
    uint32_t uid = 0;
    // Only processes whose /proc owner equals our effective uid may be killed.
    if (!OwnerOf(pid, &uid) || uid != geteuid()) return false;
    return kill(pid, SIGKILL) == 0;
}

bool IsRunning(int pid) {
    if (pid <= 0) return false;
    char state = '?';
    // A process whose entry cannot be read (another user's, with /proc
    // mounted hidepid) still runs unless the system says there is none.
    if (!ReadStat(pid, nullptr, &state, nullptr)) return kill(pid, 0) == 0 || errno != ESRCH;
    // A zombie ('Z') or dead ('X') process has ended even though its /proc entry remains.
    return state != 'Z' && state != 'X';
}

}  // namespace orvo::process
