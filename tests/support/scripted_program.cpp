/*
 * Spawns a child with its standard input and output on two pipes, and lets the test write lines to
 * it and read its output line by line with deadlines. Output read from the pipe gathers in
 * pending_. WaitFor moves everything up to a matching line into taken_, so Output still returns
 * the whole stream. Finish and the destructor close the input and then reap the child, killing it
 * when it has not exited in time.
 */
#include "scripted_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

extern char** environ;

namespace orvo::test {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left to the deadline, clamped at 0 so that poll never gets a negative timeout,
// which would mean no limit.
int MsLeft(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

ScriptedProgram::ScriptedProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    int in[2], out[2];
    // O_CLOEXEC keeps the parent's pipe ends out of the child; the dup2 actions give it copies on
    // descriptors 0 and 1 that survive exec.
    if (argv.empty() || ::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> args = argv;
    std::vector<char*> pointers;
    for (std::string& arg : args) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    std::vector<std::string> variables = environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // name keeps its '=' so that PATH does not also match PATHS; an entry of environment that
        // starts with it replaces the inherited variable.
        const std::string name = text.substr(0, text.find('=') + 1);
        bool replaced = false;
        for (const std::string& set : environment) replaced |= set.rfind(name, 0) == 0;
        if (!replaced) variables.push_back(text);
    }
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    // posix_spawnp looks argv[0] up in PATH; on failure pid_ becomes -1, which Pid() reports.
    if (::posix_spawnp(&pid_, pointers[0], &actions, nullptr, pointers.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
    // A program that ended early must not end the test with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
}

ScriptedProgram::~ScriptedProgram() {
    EndInput();
    if (output_ >= 0) ::close(output_);
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

bool ScriptedProgram::Send(const std::string& line) {
    if (input_ < 0) return false;
    const std::string text = line + "\n";
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(input_, text.data() + written, text.size() - written);
        if (n <= 0) return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

bool ScriptedProgram::ReadMore(int timeoutMs) {
    if (output_ < 0) return false;
    pollfd ready{output_, POLLIN, 0};
    // A timeout or poll error changes nothing; a hung-up pipe reads 0 below and closes output_,
    // which tells WaitFor and Finish that the output ended.
    if (::poll(&ready, 1, timeoutMs) <= 0) return false;
    char buffer[4096];
    const ssize_t got = ::read(output_, buffer, sizeof buffer);
    if (got <= 0) {
        ::close(output_);
        output_ = -1;
        return false;
    }
    pending_.append(buffer, static_cast<size_t>(got));
    return true;
}

std::optional<std::string> ScriptedProgram::WaitFor(const std::string& prefix, int timeoutMs) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // start only moves forward within one call, so lines already checked are not scanned again
    // after each read.
    size_t start = 0;
    for (;;) {
        for (size_t lineEnd; (lineEnd = pending_.find('\n', start)) != std::string::npos; start = lineEnd + 1) {
            // An empty prefix matches any line, which is how NextLine gets the next one.
            if (pending_.compare(start, prefix.size(), prefix) == 0) {
                std::string line = pending_.substr(start, lineEnd - start);
                taken_ += pending_.substr(0, lineEnd + 1);
                pending_.erase(0, lineEnd + 1);
                return line;
            }
        }
        if (output_ < 0 || MsLeft(end) == 0) return std::nullopt;
        ReadMore(MsLeft(end));
    }
}

void ScriptedProgram::EndInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
}

int ScriptedProgram::Finish(int timeoutMs) {
    EndInput();
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (output_ >= 0 && MsLeft(end) > 0) ReadMore(MsLeft(end));
    if (pid_ <= 0) return -1;
    int status = 0;
    pid_t done = 0;
    while ((done = ::waitpid(pid_, &status, WNOHANG)) == 0 && MsLeft(end) > 0) ::usleep(10000);
    // A child still running at the deadline is killed and reaped, and the result is -1, as for a
    // child that died by a signal.
    if (done != pid_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return -1;
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace orvo::test
