// A private SSH server on loopback for tests and benchmarks of host copies:
// host and user keys made with ssh-keygen (the user key also as a .ppk for
// pscp), an sshd_config listening on 127.0.0.1 at a free port, key login
// only, everything in a folder of its own. The server runs as `sshd -D`,
// a child of the test, and is stopped by its pid; its SFTP server sits
// behind `orvo_sftp_relay` (sftp_relay.cpp says why).
#pragma once

#include <sys/types.h>

#include <string>

#include "server_process.h"

namespace orvo::test {

class SshServer {
public:
    SshServer() = default;
    ~SshServer() { Stop(); }
    SshServer(const SshServer&) = delete;
    SshServer& operator=(const SshServer&) = delete;

    // Makes the keys and configuration in a fresh folder and starts the
    // server; false (with `Error()`) when it did not come up.
    bool Start();
    void Stop();

    int Port() const { return port_; }
    const std::string& Folder() const { return folder_; }
    // Where relative remote names land (the SFTP start folder).
    const std::string& RemoteFolder() const { return remote_; }
    const std::string& User() const { return user_; }
    const std::string& UserKeyPpk() const { return ppk_; }
    // "SHA256:..." of the host key, as pscp's -hostkey takes it.
    const std::string& HostKeyFingerprint() const { return fingerprint_; }
    const std::string& LogPath() const { return log_; }
    const std::string& Error() const { return error_; }

    // Puts the "pscp.exe" stand-in into `folder` with a settings file that
    // logs in to this server; its log goes to `folder`/pscp.log. A
    // different `hostKey` makes every copy meet a host key that does not
    // match.
    bool InstallStandIn(const std::string& folder, const std::string& hostKey = std::string()) const;

private:
    bool MakeKeys();
    bool Launch();

    pid_t pid_ = -1;
    int port_ = 0;
    std::string folder_;
    std::string remote_;
    std::string user_;
    std::string ppk_;
    std::string fingerprint_;
    std::string log_;
    std::string error_;
};

}  // namespace orvo::test
