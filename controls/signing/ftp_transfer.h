// FTP copies of one file between a local path and a host, in process
// through libcurl: passive or active, ASCII or binary. The password goes
// to libcurl as its own option and never into a URL, command or text.
#pragma once

#include <string>

namespace nimbrex {

struct FtpOptions {
    std::string host;
    int port = 21;
    std::string user;
    std::string password;
    bool passive = true;
    bool ascii = false;  // text: CR LF on the wire, LF here
};

enum class FtpOutcome {
    Done,
    TransferFailed,  // connected and logged in; the copy itself failed
    ConnectFailed,   // no connection or no login
};

struct FtpResult {
    FtpOutcome outcome = FtpOutcome::TransferFailed;
    std::string error;         // libcurl's text, for traces
    bool loginRefused = false;  // connected, but the user or password was refused
};

// The remote name goes to the server as given (one RETR/STOR of the whole
// name, no change of folder). A fetch lands under a temporary name beside
// `localPath`, synced and renamed over it only when the transfer is whole,
// so a failed fetch never leaves half a file.
FtpResult FtpGet(const FtpOptions& options, const std::string& remoteName, const std::string& localPath);
FtpResult FtpPut(const FtpOptions& options, const std::string& localPath, const std::string& remoteName);

}  // namespace nimbrex
