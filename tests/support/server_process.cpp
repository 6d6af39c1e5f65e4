/*
 * Starts a server as a child process, polls it on loopback until it sends an expected greeting,
 * and stops it with SIGTERM. StartServer builds the child's environment from the inherited one,
 * with caller entries overriding by name, and sends its output to a log. It then alternates
 * between checking whether the child exited and trying a connection. StopServer and the failure
 * paths set the pid to -1, so a second stop does nothing.
 */
#include "server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string_view>
#include <thread>

#include "test_env.h"

extern char** environ;

namespace orvo::test {

bool LoopbackGreets(int port, const std::string& greeting) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool seen = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        pollfd p{fd, POLLIN, 0};
        std::string first(greeting.size(), '\0');
        // MSG_WAITALL waits for the greeting's full length, so a greeting split across packets
        // still compares whole; 2 s without data counts as no greeting.
        seen = ::poll(&p, 1, 2000) > 0 &&
               ::recv(fd, first.data(), first.size(), MSG_WAITALL) == static_cast<ssize_t>(first.size()) &&
               first == greeting;
    }
    ::close(fd);
    return seen;
}

int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    // Binding to port 0 lets the kernel choose a port; 0 is returned when the socket cannot be
    // made or bound.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

bool StartServer(const std::vector<std::string>& args, const std::string& outputLog, int port,
                 const std::string& greeting, const std::string& logToShow, pid_t* pid, std::string* error,
                 const std::vector<std::string>& environment) {
    std::vector<char*> argv;
    // argv and envp point into the caller's strings and into environ, which must stay alive until
    // posix_spawn below has run.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view inherited(*entry);
        const bool replaced = std::any_of(environment.begin(), environment.end(), [&](const std::string& set) {
            const size_t name = set.find('=');
            // Names compare with their '=' included, so HOME=x replaces HOME but not HOMEDIR; an
            // entry without '=' replaces nothing.
            return name != std::string::npos &&
                   inherited.substr(0, name + 1) == std::string_view(set).substr(0, name + 1);
        });
        if (!replaced) envp.push_back(*entry);
    }
    for (const std::string& set : environment) envp.push_back(const_cast<char*>(set.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int logFd = -1;
    if (!outputLog.empty()) {
        // O_APPEND keeps text already in the log; stdout and stderr share one descriptor, so their
        // lines interleave in the order written.
        logFd = ::open(outputLog.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (logFd >= 0) {
            posix_spawn_file_actions_adddup2(&actions, logFd, 1);
            posix_spawn_file_actions_adddup2(&actions, logFd, 2);
        }
    }
    // posix_spawn, not posix_spawnp: args[0] must be a path, because PATH is not searched.
    const int spawned = ::posix_spawn(pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (logFd >= 0) ::close(logFd);
    if (spawned != 0) {
        *pid = -1;
        *error = "cannot start " + args[0];
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // Checking for an early exit first gives an error with the log's text instead of waiting
        // out the 20 s.
        if (::waitpid(*pid, &status, WNOHANG) == *pid) {
            *pid = -1;
            *error = args[0] + " ended: " + ReadFile(logToShow);
            return false;
        }
        if (LoopbackGreets(port, greeting)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    *error = args[0] + " did not answer on port " + std::to_string(port);
    StopServer(pid);
    return false;
}

void StopServer(pid_t* pid) {
    if (*pid <= 0) return;
    ::kill(*pid, SIGTERM);
    int status = 0;
    ::waitpid(*pid, &status, 0);
    *pid = -1;
}

}  // namespace orvo::test
