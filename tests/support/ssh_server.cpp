#include "ssh_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>
#include <vector>

#include "test_env.h"

extern char** environ;

namespace orvo::test {

namespace {

bool RunQuiet(const std::vector<std::string>& argv, std::string* out = nullptr) {
    std::string collected;
    const int status = RunProgram(argv, &collected);
    if (out) *out = collected;
    return status == 0;
}

// True once the server's banner arrives on the port.
bool SeesBanner(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool seen = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        pollfd p{fd, POLLIN, 0};
        char banner[4] = {};
        seen = ::poll(&p, 1, 2000) > 0 && ::recv(fd, banner, sizeof banner, MSG_WAITALL) == 4 &&
               std::string(banner, 4) == "SSH-";
    }
    ::close(fd);
    return seen;
}

}  // namespace

int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

bool SshServer::MakeKeys() {
    const std::string hostKey = folder_ + "/host_key";
    const std::string userKey = folder_ + "/user_key";
    ppk_ = userKey + ".ppk";
    if (!RunQuiet({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "orvo-test-host", "-f", hostKey}) ||
        !RunQuiet({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "orvo-test-user", "-f", userKey}) ||
        !RunQuiet({"puttygen", userKey, "-O", "private", "-o", ppk_})) {
        error_ = "cannot make the keys";
        return false;
    }
    WriteFile(folder_ + "/authorized_keys", ReadFile(userKey + ".pub"));
    // "256 SHA256:... comment (ED25519)"
    std::string listing;
    if (!RunQuiet({"ssh-keygen", "-l", "-E", "sha256", "-f", hostKey + ".pub"}, &listing)) {
        error_ = "cannot read the host key's fingerprint";
        return false;
    }
    std::istringstream words(listing);
    std::string bits;
    words >> bits >> fingerprint_;
    return fingerprint_.rfind("SHA256:", 0) == 0;
}

bool SshServer::Launch() {
    port_ = FreeLoopbackPort();
    const std::string config = folder_ + "/sshd_config";
    WriteFile(config, "Port " + std::to_string(port_) +
                          "\n"
                          "ListenAddress 127.0.0.1\n"
                          "HostKey " + folder_ + "/host_key\n"
                          "PidFile " + folder_ + "/sshd.pid\n"
                          "AuthorizedKeysFile " + folder_ + "/authorized_keys\n"
                          "AllowUsers " + user_ + "\n"
                          "UsePAM no\n"
                          "PubkeyAuthentication yes\n"
                          "PasswordAuthentication no\n"
                          "KbdInteractiveAuthentication no\n"
                          "PermitRootLogin prohibit-password\n"
                          "StrictModes no\n"
                          "X11Forwarding no\n"
                          "AllowTcpForwarding no\n"
                          "PrintMotd no\n"
                          "LogLevel VERBOSE\n"
                          "Subsystem sftp internal-sftp -d " + remote_ + "\n");
    std::vector<std::string> args = {"/usr/sbin/sshd", "-D", "-e", "-f", config, "-E", log_};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
        error_ = "cannot start /usr/sbin/sshd";
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = "sshd ended: " + ReadFile(log_);
            return false;
        }
        if (SeesBanner(port_)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    error_ = "sshd did not answer on port " + std::to_string(port_);
    Stop();
    return false;
}

bool SshServer::Start() {
    Stop();
    error_.clear();
    folder_ = MakeTempFolder("sshd");
    remote_ = folder_ + "/remote";
    log_ = folder_ + "/sshd.log";
    ::mkdir(remote_.c_str(), 0755);
    const passwd* entry = ::getpwuid(::geteuid());
    user_ = entry ? entry->pw_name : "";
    // sshd refuses to start without its privilege-separation folder.
    if (::geteuid() == 0) ::mkdir("/run/sshd", 0755);
    if (user_.empty() || !MakeKeys()) return false;
    // Another process may take the free port before sshd binds it: try again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (Launch()) return true;
    }
    return false;
}

void SshServer::Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

bool SshServer::InstallStandIn(const std::string& folder, const std::string& hostKey) const {
    const std::string link = folder + "/pscp.exe";
    ::unlink(link.c_str());
    if (::symlink((std::string(ORVO_BIN_DIR) + "/pscp.exe").c_str(), link.c_str()) != 0) return false;
    WriteFile(folder + "/pscp.conf", "user = " + user_ + "\nkeyfile = " + ppk_ + "\nhostkey = " +
                                         (hostKey.empty() ? fingerprint_ : hostKey) + "\nprogram = /usr/bin/pscp\n");
    return true;
}

}  // namespace orvo::test
