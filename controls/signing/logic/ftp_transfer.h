// FTP copies of one file between a local path and a host, in process
// through libcurl: passive or active, ASCII or binary. The password goes
// to libcurl as its own option and never into a URL, command or text.
#pragma once

#include <string>

namespace nimbrex {

// How long a transfer waits before it gives up: for the connection and the
// login, for any one reply of the server, and for a data connection that
// moves no byte.
struct FtpTimeouts {
    int connectSeconds = 30;
    int replySeconds = 60;
    int idleSeconds = 60;
};

struct FtpOptions {
    std::string host;
    int port = 21;
    std::string user;
    std::string password;
    bool passive = true;
    bool ascii = false;  // text: CR LF on the wire, LF here
    FtpTimeouts timeouts;
};

enum class FtpOutcome {
    Done,
    TransferFailed,  // connected and logged in; the copy itself failed
    ConnectFailed,   // no connection or no login
};

struct FtpResult {
    FtpOutcome outcome = FtpOutcome::TransferFailed;
    std::string error;          // what went wrong, in words
    bool loginRefused = false;  // connected, but the user or password was refused
    bool timedOut = false;      // one of the time-outs ended it
};

// The remote name goes to the server as given (one RETR/STOR of the whole
// name, no change of folder). A fetch lands under a private temporary name
// ".ftp-XXXXXX" beside `localPath`, synced and renamed over it only when
// the transfer is whole, so a failed fetch never leaves half a file; such
// names (that exact shape only) that a killed fetch left behind are swept
// by the next fetch into the same folder that gets through. `localPath` must not be a symbolic link.
extern const char kFtpTempPrefix[];  // ".ftp-"

FtpResult FtpGet(const FtpOptions& options, const std::string& remoteName, const std::string& localPath);
FtpResult FtpPut(const FtpOptions& options, const std::string& localPath, const std::string& remoteName);

}  // namespace nimbrex
