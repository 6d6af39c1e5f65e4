#include "ftp_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "ssh_server.h"
#include "test_env.h"

extern char** environ;

namespace orvo::test {

namespace {

// True once the server's greeting "220" arrives on the port.
bool SeesGreeting(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool seen = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        pollfd p{fd, POLLIN, 0};
        char code[3] = {};
        seen = ::poll(&p, 1, 2000) > 0 && ::recv(fd, code, sizeof code, MSG_WAITALL) == 3 &&
               std::string(code, 3) == "220";
        const char quit[] = "QUIT\r\n";
        const ssize_t ignored = ::send(fd, quit, sizeof quit - 1, MSG_NOSIGNAL);
        (void)ignored;
    }
    ::close(fd);
    return seen;
}

}  // namespace

bool FtpServer::Launch(const std::string& user, const std::string& password) {
    port_ = FreeLoopbackPort();
    std::vector<std::string> args = {"/usr/bin/python3", "-m", "pyftpdlib", "-i", "127.0.0.1",
                                     "-p", std::to_string(port_), "-w", "-d", folder_,
                                     "-u", user, "-P", password, "-D"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int logFd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (logFd < 0) {
        error_ = "cannot write " + log_;
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, logFd, 1);
    posix_spawn_file_actions_adddup2(&actions, logFd, 2);
    const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(logFd);
    if (spawned != 0) {
        pid_ = -1;
        error_ = "cannot start /usr/bin/python3 -m pyftpdlib";
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = "pyftpdlib ended: " + ReadFile(log_);
            return false;
        }
        if (SeesGreeting(port_)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    error_ = "pyftpdlib did not answer on port " + std::to_string(port_);
    Stop();
    return false;
}

bool FtpServer::Start(const std::string& user, const std::string& password) {
    Stop();
    error_.clear();
    const std::string base = MakeTempFolder("ftpd");
    folder_ = base + "/served";
    log_ = base + "/ftpd.log";
    ::mkdir(folder_.c_str(), 0755);
    // Another process may take the free port before the server binds it.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (Launch(user, password)) return true;
    }
    return false;
}

void FtpServer::Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

}  // namespace orvo::test
