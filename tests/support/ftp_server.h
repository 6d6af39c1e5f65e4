// A private FTP server on loopback for tests and benchmarks: pyftpdlib
// serving one folder with write access for one user, on 127.0.0.1 at a
// free port, logging every command to a file. Stopped by its pid.
#pragma once

#include <sys/types.h>

#include <string>

#include "server_process.h"

namespace orvo::test {

class FtpServer {
public:
    FtpServer() = default;
    ~FtpServer() { Stop(); }
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    // False (with `Error()`) when the server did not come up.
    bool Start(const std::string& user, const std::string& password);
    void Stop();

    int Port() const { return port_; }
    const std::string& Folder() const { return folder_; }  // what the server serves
    const std::string& LogPath() const { return log_; }     // every command it received
    const std::string& Error() const { return error_; }

private:
    bool Launch(const std::string& user, const std::string& password);

    pid_t pid_ = -1;
    int port_ = 0;
    std::string folder_;
    std::string log_;
    std::string error_;
};

}  // namespace orvo::test
