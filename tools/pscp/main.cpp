// "pscp.exe": the SSH copy program that the form image and signing controls
// start. It accepts only the command shape those controls pass (see
// pscp_call.h), logs the call with its customer number, and runs Debian's
// `pscp` as an argv vector with the login user, key file and host key of
// the settings file beside it. A fetch lands under a temporary name beside
// the destination and is renamed only when the copy succeeded, so a failed
// fetch never leaves a file that looks whole. Exit status: pscp's own, 2
// for a refused call, 3 for missing settings, 127 when pscp cannot start.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/helpers/files.h"
#include "tools/pscp/pscp_call.h"
#include "tools/pscp/pscp_settings.h"

extern char** environ;

namespace {

std::string OwnFolder(const char* argv0) {
    std::string path = argv0 ? argv0 : "";
    if (path.find('/') == std::string::npos) {
        char buffer[4096];
        const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        path = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    }
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Printable(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f || c == '\\') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

class Log {
public:
    explicit Log(const std::string& path) : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600)) {}
    ~Log() {
        if (fd_ >= 0) ::close(fd_);
    }
    void Line(const std::string& text) {
        if (fd_ < 0) return;
        const std::string line = text + "\n";
        const ssize_t ignored = ::write(fd_, line.data(), line.size());
        (void)ignored;
    }

private:
    int fd_;
};

std::string Arguments(const std::vector<std::string>& args) {
    std::string out;
    for (const std::string& arg : args) out += (out.empty() ? "[" : " [") + Printable(arg) + "]";
    return out;
}

int Run(const std::vector<std::string>& args, Log& log) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (spawned != 0) {
        log.Line("cannot start " + Printable(args[0]) + ": " + std::strerror(spawned));
        std::fprintf(stderr, "pscp.exe: cannot start %s: %s\n", args[0].c_str(), std::strerror(spawned));
        return 127;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

// Where a fetch ends: the destination, or the remote file's name inside it
// when it names a folder.
std::string FetchTarget(const pscp::Call& call) {
    if (!orvo::files::IsFolder(call.destination)) return call.destination;
    const std::string remote = pscp::RemotePath(call.source);
    const size_t slash = remote.find_last_of('/');
    return call.destination + "/" + (slash == std::string::npos ? remote : remote.substr(slash + 1));
}

bool SyncFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = OwnFolder(argv[0]);
    const std::string settingsPath = folder + "/pscp.conf";
    pscp::Settings settings;
    std::string settingsError;
    const bool haveSettings = pscp::LoadSettings(settingsPath, &settings, &settingsError);
    Log log(settings.log.empty() ? folder + "/pscp.log" : settings.log);

    const std::vector<std::string> args(argv + 1, argv + argc);
    pscp::Call call;
    std::string why;
    if (!pscp::ParseCall(args, &call, &why)) {
        log.Line("refused: " + Printable(why) + ": " + Arguments(args));
        std::fprintf(stderr, "pscp.exe: refused: %s\n", why.c_str());
        return 2;
    }
    if (!haveSettings) {
        log.Line("no settings: " + Printable(settingsError));
        std::fprintf(stderr, "pscp.exe: %s\n", settingsError.c_str());
        return 3;
    }

    std::vector<std::string> command = {settings.program, "-batch", "-q", "-P", call.port, "-l", settings.user,
                                        "-i", settings.keyFile, "-hostkey", settings.hostKey};
    log.Line("customer " + Printable(call.customer) + (call.fetch ? ": fetch [" : ": send [") + Printable(call.source) +
             "] to [" + Printable(call.destination) + "]");
    if (!call.fetch) {
        command.push_back(call.source);
        command.push_back(call.destination);
        const int status = Run(command, log);
        log.Line("exit " + std::to_string(status));
        return status;
    }

    const std::string target = FetchTarget(call);
    std::string temporary = orvo::files::FolderOf(target) + "/.pscp-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        log.Line("cannot make a temporary file beside " + Printable(target) + ": " + std::strerror(errno));
        std::fprintf(stderr, "pscp.exe: cannot write beside %s: %s\n", target.c_str(), std::strerror(errno));
        return 1;
    }
    // The name pscp would have made: the usual mode, not mkstemp's 0600.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    command.push_back(call.source);
    command.push_back(temporary);
    int status = Run(command, log);
    if (status == 0 && (!SyncFile(temporary) || ::rename(temporary.c_str(), target.c_str()) != 0)) {
        log.Line("cannot put the fetched file in place: " + std::string(std::strerror(errno)));
        status = 1;
    }
    if (status != 0) ::unlink(temporary.c_str());
    log.Line("exit " + std::to_string(status));
    return status;
}
