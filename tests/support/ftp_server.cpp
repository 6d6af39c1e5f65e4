/*
 * Start stops any earlier server and makes a fresh temp folder holding a served subfolder and a
 * log file. It then tries up to five launches of pyftpdlib, each on a newly chosen loopback port.
 * Stop ends the server by its pid.
 */
#include "ftp_server.h"

#include <sys/stat.h>

#include "server_process.h"
#include "test_env.h"

namespace orvo::test {

bool FtpServer::Launch(const std::string& user, const std::string& password) {
    port_ = FreeLoopbackPort();
    // "220" is the FTP reply code for a server ready for a new user.
    return StartServer({"/usr/bin/python3", "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", std::to_string(port_), "-w",
                        "-d", folder_, "-u", user, "-P", password, "-D"},
                       log_, port_, "220", log_, &pid_, &error_);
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

void FtpServer::Stop() { StopServer(&pid_); }

}  // namespace orvo::test
