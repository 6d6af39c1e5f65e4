#include "ssh_server.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <vector>

#include "server_process.h"
#include "test_env.h"

namespace orvo::test {

namespace {

bool RunQuiet(const std::vector<std::string>& argv, std::string* out = nullptr) {
    std::string collected;
    const int status = RunProgram(argv, &collected);
    if (out) *out = collected;
    return status == 0;
}

}  // namespace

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
                          // The subsystem runs through the login shell; as a
                          // nested shell bash does not read ~/.bashrc, which
                          // may be slow or print into the SFTP stream.
                          "SetEnv SHLVL=1\n"
                          "Subsystem sftp " ORVO_BIN_DIR "/orvo_sftp_relay /usr/lib/openssh/sftp-server -d " +
                          remote_ + "\n");
    // sshd grows a channel's buffer by each packet into a new block
    // (allocate, copy, wipe, free). pscp uploads in 4 KB packets and keeps
    // the 2 MB window full, so each packet moves a buffer of several MB, and
    // glibc maps every such block afresh (its adaptive threshold stays one
    // packet behind the growing size): the page faults held uploads to about
    // 1 MB/s. Large blocks from a heap that is not trimmed reuse their pages.
    const std::vector<std::string> environment = {
        "GLIBC_TUNABLES=glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=33554432"};
    return StartServer({"/usr/sbin/sshd", "-D", "-e", "-f", config, "-E", log_}, std::string(), port_, "SSH-", log_,
                       &pid_, &error_, environment);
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

void SshServer::Stop() { StopServer(&pid_); }

bool SshServer::InstallStandIn(const std::string& folder, const std::string& hostKey) const {
    const std::string link = folder + "/pscp.exe";
    ::unlink(link.c_str());
    if (::symlink((std::string(ORVO_BIN_DIR) + "/pscp.exe").c_str(), link.c_str()) != 0) return false;
    WriteFile(folder + "/pscp.conf", "user = " + user_ + "\nkeyfile = " + ppk_ + "\nhostkey = " +
                                         (hostKey.empty() ? fingerprint_ : hostKey) + "\nprogram = /usr/bin/pscp\n");
    return true;
}

}  // namespace orvo::test
